#!/usr/bin/env bash
# tarball-test.sh - the Linux tarball for a server's install directory
# (tavudf-VERSION-linux-ARCH.tar.gz, unpacked into /opt/firebird).
#
#   tarball-test.sh make BUILD_DIR PKG_DIR PRESET   configures and builds BUILD_DIR
#                                                   from PRESET, CPack makes the
#                                                   tarball into PKG_DIR
#   tarball-test.sh contents PKG_DIR VERSION ARCH   its name, entries, owners, modes,
#                                                   and what its modules need of the
#                                                   system (test/unit/check_floor.cmake)
#   tarball-test.sh installed PKG_DIR VERSION ROOT_DIR FIREBIRD_TARBALL
#                                                   Firebird installed from its release
#                                                   tarball FIREBIRD_TARBALL with its
#                                                   own install.sh in a fresh Debian 12
#                                                   root (made once in ROOT_DIR), the
#                                                   tarball unpacked and the server set
#                                                   up as README.md says, both check
#                                                   scripts run over TCP
#
# Exits 77 after "SKIPPED: <reason>" when the machine cannot run a step.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }


the_tarball() {
    local pkg_dir=$1 version=$2 arch=$3
    tarball=$pkg_dir/tavudf-$version-linux-$arch.tar.gz
    [ -f "$tarball" ] || skip "no tarball $tarball (package.tarball.make did not make it)"
}

# The files of the tarball, as they go into the server's install directory.
expected_entries() {
    local f
    echo UDF/tavUDF.so
    echo plugins/udr/libtavUDR.so
    for f in README.md LICENSE tavUDF.sql tavUDF-drop.sql tavUDF-power-builtin.sql \
             tavUDF-verify.sql tavUDR.sql tavUDR-drop.sql tavUDR-move.sql tavUDR-move-check.sql \
             tavUDR-verify.sql; do
        echo "doc/tavUDF/$f"
    done
}

cmd_make() {
    local build=$1 pkg_dir=$2 preset=$3
    (cd "$src" && cmake --preset "$preset" -B "$build" >/dev/null && cmake --build "$build")
    rm -rf "$pkg_dir"
    cpack -G TGZ --config "$build/CPackConfig.cmake" -B "$pkg_dir"
}

cmd_contents() {
    local version=$2 arch=$3 got want
    the_tarball "$1" "$version" "$arch"
    echo "tarball: $(basename "$tarball")"
    # Regular files only (an entry for a directory would reset the owner and
    # mode of the server's own plugins or doc directory), root's, 0644.
    got=$(tar -tvzf "$tarball" --numeric-owner | awk '{ print $1, $2, $6 }' | sort)
    want=$(expected_entries | sed 's|^|-rw-r--r-- 0/0 |' | sort)
    diff <(echo "$want") <(echo "$got") || fail "entries of the tarball (< expected, > packed)"
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    tar -xzf "$tarball" -C "$dir"
    local class machine header
    case $arch in
        x86_64) class=ELF64 machine="Advanced Micro Devices X86-64" ;;
        i686) class=ELF32 machine="Intel 80386" ;;
        aarch64) class=ELF64 machine="AArch64" ;;
        *) fail "unknown architecture $arch" ;;
    esac
    for f in UDF/tavUDF.so plugins/udr/libtavUDR.so; do
        header=$(readelf -h "$dir/$f")
        grep -q "Class: *$class" <<<"$header" && grep -q "Machine: *$machine" <<<"$header" ||
            fail "$f is not a $arch module"
        cmake -DOBJDUMP=objdump "-DMODULE=$dir/$f" -P "$src/test/unit/check_floor.cmake"
    done
}

cmd_installed() {
    local version=$2 root=$3 firebird=$4 reason
    the_tarball "$1" "$version" x86_64
    # The Debian 12 root that Firebird 5's tarball runs in, shared with the
    # fb5 tests: made once, then reused on a throwaway overlay.
    # shellcheck source=../../tools/fb5root.sh
    . "$src/tools/fb5root.sh"
    reason=$(debroot_skip_reason)
    [ -z "$reason" ] || skip "$reason"
    command -v ip >/dev/null || skip "needs ip (apt-get install iproute2) for the server's own network"
    [ -f "$firebird" ] || skip "no Firebird release tarball $firebird"
    if ! fb5root_ensure "$root"; then
        [ -e "$root/.debroot-complete" ] || skip "no Debian 12 root in $root (is the archive reachable?)"
        echo "the archive could not be reached; $root is used as it was"
    fi
    # The server that install.sh starts listens on Firebird's port 3050 and
    # looks for other running servers: in a network and process namespace of
    # its own it sees neither this machine's ports nor its processes.
    unshare --net --pid --fork --kill-child -- bash -c 'ip link set lo up && exec "$@"' bash \
        "$src/tools/debroot.sh" run "$root" \
        --bind "$(dirname "$tarball"):/srv/tavudf-pkg" --bind "$here:/srv/tavudf-test" \
        --bind "$src/test/lib:/srv/tavudf-lib" --bind "$(dirname "$firebird"):/srv/engines" -- \
        bash /srv/tavudf-test/tarball-in-root.sh "/srv/tavudf-pkg/$(basename "$tarball")" \
        "/srv/engines/$(basename "$firebird")"
}

cmd=${1:-}
shift || true
case $cmd in
    make|contents|installed) "cmd_$cmd" "$@" ;;
    *) fail "unknown step '$cmd'" ;;
esac
