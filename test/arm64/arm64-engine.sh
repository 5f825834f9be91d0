#!/usr/bin/env bash
# arm64-engine.sh - Debian's Firebird for arm64 as an engine for the aarch64
# build's SQL tests (Debian 12's 3.0, or Debian 13's 4.0 where the root's
# name holds "trixie"): a root made by tools/debroot.sh --arch arm64
# (qemu registered with binfmt_misc only while it is made), whose programs
# the tests then start through the root's qemu-aarch64-static explicitly.
#
#   arm64-engine.sh ensure ROOT      makes ROOT once (on the build machine:
#                                    debootstrap, binfmt_misc), later brings
#                                    it up to date
#   arm64-engine.sh run ROOT CMD...  CMD with tools/fbenv.sh's functions on
#                                    that engine (tools/fbenv4.sh)
#
# Without the root, both print "SKIPPED: <reason>" and exit with 77.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../tools/debroot.sh
. "$src/tools/debroot.sh"

case $(basename "${2:-}") in
    *trixie*) suite=trixie series=4.0 expected=fb4
              packages=(firebird4.0-server-core firebird4.0-utils libib-util) ;;
    *) suite=bookworm series=3.0 expected=arm64  # the arm64 engine's own answers (none differ)
       packages=(firebird3.0-server-core firebird3.0-utils) ;;
esac
EMULATOR=/usr/bin/qemu-aarch64-static

skip() {
    echo "SKIPPED: arm64 Firebird $series tests: $*"
    exit 77
}

cmd=${1:?usage: arm64-engine.sh ensure ROOT | arm64-engine.sh run ROOT CMD...}
root=${2:?usage: arm64-engine.sh ensure ROOT | arm64-engine.sh run ROOT CMD...}
shift 2
reason=$(debroot_skip_reason)
[ -z "$reason" ] || skip "$reason"

case $cmd in
    ensure)
        [ -x "$EMULATOR" ] || skip "needs qemu-user-static"
        debroot_ensure --arch arm64 "$suite" "$root" "${packages[@]}" ||
            [ -e "$root/.debroot-complete" ] || skip "no arm64 root could be made in $root"
        # The emulator the tests start the root's programs with.
        cmp -s "$EMULATOR" "$root$EMULATOR" || install -m 755 "$EMULATOR" "$root$EMULATOR"
        ;;
    run)
        [ -e "$root/.debroot-complete" ] && [ -x "$root$EMULATOR" ] ||
            skip "no arm64 root in $root (test/arm64/arm64-engine.sh ensure $root)"
        FB_DEBROOT=$(cd "$root" && pwd)
        FB_DEBROOT_EMULATOR=$EMULATOR
        FB_EXPECTED_DIRS=$expected
        export FB_DEBROOT FB_DEBROOT_EMULATOR FB_EXPECTED_DIRS
        exec "$@"
        ;;
    *) echo "arm64-engine.sh: unknown command $cmd" >&2; exit 2 ;;
esac
