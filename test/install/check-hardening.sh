#!/usr/bin/env bash
# check-hardening.sh MODULE... - hardening-check (Debian's devscripts) on the
# built modules: stack protector, FORTIFY, full RELRO with BIND_NOW, and on
# x86-64 CET; every check must pass.  A 32-bit x86 module is built without
# CET, as Debian builds its i386 packages.  An aarch64 module's branch
# protection, which hardening-check does not know, is checked by
# test/arm64/check-branch-protection.sh.
set -euo pipefail
if ! command -v hardening-check >/dev/null; then
    echo "SKIPPED: hardening check: needs hardening-check (apt-get install devscripts)"
    exit 77
fi
rc=0
for module in "$@"; do
    options=()
    if readelf -h "$module" | grep -q 'Class:.*ELF32\|Machine:.*AArch64'; then
        options+=(--nocfprotection)
    fi
    hardening-check "${options[@]}" "$module" || rc=1
done
exit $rc
