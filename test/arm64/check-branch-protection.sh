#!/usr/bin/env bash
# check-branch-protection.sh OBJDUMP MODULE SYMBOL... - an aarch64 module's
# own code built with -mbranch-protection=standard: each exported entry
# point (SYMBOL) begins with a landing pad for the server's indirect call
# (bti c, or paciasp, which is one), and return addresses are signed
# (paciasp) and checked (autiasp) in it.
#
# The module's GNU property note cannot say BTI: the linker sets it only when
# every object linked in has it, and Debian 12's crtbeginS.o, crtendS.o and
# libgcc.a (GCC 12) do not.
set -euo pipefail
objdump=$1 module=$2
shift 2
rc=0
for sym in "$@"; do
    listing=$("$objdump" -d --disassemble="$sym" "$module")
    first=$(sed -n "/<$sym>:/{n;p;q}" <<<"$listing" | cut -f3- | tr '\t' ' ')
    case $first in
        "bti c"*|paciasp*) echo "$sym: starts with $first" ;;
        *) echo "FAIL: $module: $sym starts with '$first', not a landing pad"; rc=1 ;;
    esac
done
code=$("$objdump" -d "$module")
signs=$(grep -c $'\tpaciasp' <<<"$code" || true)
checks=$(grep -c $'\tautiasp' <<<"$code" || true)
echo "$module: $signs paciasp, $checks autiasp"
if [ "$signs" -eq 0 ] || [ "$checks" -eq 0 ]; then
    echo "FAIL: $module: no signed return addresses"
    rc=1
fi
exit $rc
