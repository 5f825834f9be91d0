#!/usr/bin/env bash
# fb5.sh - the engines of Firebird's own release tarballs for the tests:
# Firebird 5.0 on this machine, a 6.0 snapshot inside test/fb4's Debian 13
# root (it needs Debian 13's glibc).  Each tarball is checked against the
# SHA256SUMS beside it and unpacked once under build/ (tools/fbtarball.sh).
#
#   fb5.sh ensure TARBALL DIR       checks and unpacks TARBALL into DIR, once;
#                                   later runs reuse DIR
#   fb5.sh run DIR CMD...           CMD with FB_HOME=DIR/opt/firebird:
#                                   tools/fbenv.sh then runs that engine here
#                                   (tools/fbenv5.sh); expected output in
#                                   test/expected/fb5, then fb4, then shared
#   fb5.sh run-in ROOT DIR CMD...   the same inside the Debian 13 root ROOT
#                                   (FB_DEBROOT=ROOT), for the 6.0 snapshot;
#                                   expected output in test/expected/fb6,
#                                   fb5, fb4, then shared
#
# Where the tarball, the unpacked tree, root or the root's libraries are
# missing, each prints "SKIPPED: <reason>" and exits with 77, which CTest
# counts as skipped.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../tools/fbtarball.sh
. "$src/tools/fbtarball.sh"

usage="usage: fb5.sh ensure TARBALL DIR | run DIR CMD... | run-in ROOT DIR CMD..."
skip() {
    echo "SKIPPED: Firebird release tarball tests: $*"
    exit 77
}

# missing_libraries TREE [ROOT]: the libraries the engine, isql and gbak
# cannot find (inside ROOT when given).  ICU is loaded with dlopen: it is
# looked for by name.
missing_libraries() {
    local home=$1 root=${2:-} check
    # shellcheck disable=SC2016  # expanded by the shell that runs it
    check='for f in "$0"/bin/isql "$0"/bin/gbak "$0"/plugins/libEngine*.so; do
               LD_LIBRARY_PATH="$0/lib" ldd "$f" 2>/dev/null || true
           done | sed -n "s/^[[:space:]]*\([^ ]*\) => not found.*/\1/p" | sort -u
           ls /usr/lib/x86_64-linux-gnu/libicuuc.so.* >/dev/null 2>&1 || echo "ICU (libicuuc)"'
    if [ -n "$root" ]; then
        debroot_run "$root" --bind "$src:$src" -- sh -c "$check" "$home"
    else
        sh -c "$check" "$home"
    fi
}

cmd=${1:?$usage}
shift
case $cmd in
    ensure)
        tarball=${1:?$usage} dir=${2:?$usage}
        [ -f "$tarball" ] || skip "no tarball $tarball"
        fbtarball_ensure "$tarball" "$dir" || exit 1
        home=$(fbtarball_home "$dir")
        echo "$(basename "$tarball"): $home"
        ;;
    run)
        dir=${1:?$usage}
        shift
        home=$(fbtarball_home "$dir") || skip "no engine unpacked in $dir (the tarball is missing?)"
        missing=$(missing_libraries "$home" | tr '\n' ' ')
        [ -z "$missing" ] || skip "$home needs ${missing}(apt-get install ${FBTARBALL_PACKAGES[*]})"
        export FB_HOME=$home FB_EXPECTED_DIRS="fb5 fb4"
        unset FB_DEBROOT
        exec "$@"
        ;;
    run-in)
        root=${1:?$usage} dir=${2:?$usage}
        shift 2
        # shellcheck source=../../tools/debroot.sh
        . "$src/tools/debroot.sh"
        reason=$(debroot_skip_reason)
        [ -z "$reason" ] || skip "$reason"
        home=$(fbtarball_home "$dir") || skip "no engine unpacked in $dir (the tarball is missing?)"
        [ -e "$root/.debroot-complete" ] || skip "no Debian 13 root in $root (made by the fb4.root test)"
        missing=$(missing_libraries "$home" "$root" | tr '\n' ' ')
        [ -z "$missing" ] || skip "$home needs ${missing}in $root"
        FB_DEBROOT=$(cd "$root" && pwd)
        export FB_HOME=$home FB_DEBROOT FB_EXPECTED_DIRS="fb6 fb5 fb4"
        exec "$@"
        ;;
    *) echo "fb5.sh: unknown command $cmd" >&2; exit 2 ;;
esac
