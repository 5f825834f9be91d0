#!/usr/bin/env bash
# fb4.sh - Firebird 4.0 as a second engine for the tests: Debian 13's
# packages in a root made by tools/debroot.sh under build/.
#
#   fb4.sh ensure ROOT       makes ROOT once (debootstrap, then the Firebird
#                            4.0 packages installed inside); later runs bring
#                            it up to date with the archive, a no-op while
#                            the package versions stay the same
#   fb4.sh run ROOT CMD...   CMD with FB_DEBROOT=ROOT: tools/fbenv.sh then
#                            runs Firebird 4.0 inside ROOT (tools/fbenv4.sh)
#
# Where no root can be had (not root, no debootstrap, no archive and no root
# made earlier) both print "SKIPPED: <reason>" and exit with 77, which CTest
# counts as skipped.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../tools/debroot.sh
. "$src/tools/debroot.sh"

FB4_PACKAGES=(firebird4.0-server-core firebird4.0-utils libib-util firebird4.0-server firebird-dev)

skip() {
    echo "SKIPPED: Firebird 4.0 tests: $*"
    exit 77
}

cmd=${1:?usage: fb4.sh ensure ROOT | fb4.sh run ROOT CMD...}
root=${2:?usage: fb4.sh ensure ROOT | fb4.sh run ROOT CMD...}
shift 2
reason=$(debroot_skip_reason)
[ -z "$reason" ] || skip "$reason"

case $cmd in
    ensure)
        if debroot_ensure trixie "$root" "${FB4_PACKAGES[@]}"; then
            chroot "$root" dpkg-query -W -f='${Package} ${Version}\n' "${FB4_PACKAGES[@]}"
        elif [ -e "$root/.debroot-complete" ]; then
            echo "fb4: the archive could not be reached; $root is used as it was"
        else
            skip "no Debian 13 root could be made in $root (is the Debian archive reachable?)"
        fi
        ;;
    run)
        [ -e "$root/.debroot-complete" ] || skip "no Debian 13 root in $root (made by the fb4.root test)"
        FB_DEBROOT=$(cd "$root" && pwd)
        export FB_DEBROOT
        exec "$@"
        ;;
    *) echo "fb4.sh: unknown command $cmd" >&2; exit 2 ;;
esac
