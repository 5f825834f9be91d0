#!/usr/bin/env bash
# engine.sh - an engine of test/engines.txt for the tests.  It does not read
# the table: test/engines.cmake does, once, and hands each row's fields to
# this script in the wrapper it writes for the row, ENGINES/NAME in the
# build tree (build/release/test/engines/fb4 ...), whose arguments are:
#
#   --name NAME --version X.Y     the row (the tests' label, the messages)
#   --debian SUITE[:ARCH] --packages P,Q...
#                                 a Debian root of SUITE holding those
#                                 packages (ARCH: of another processor, made
#                                 with qemu through binfmt_misc, registered
#                                 only meanwhile, and given the host's
#                                 qemu-ARCH-static to start its programs)
#   --tarball FILE                Firebird's release tarball FILE, checked
#                                 against the SHA256SUMS beside it
#   --dir DIR                     where the root is made or the tarball
#                                 unpacked
#   --in-root DIR --made-by TEST  its programs run inside the Debian root DIR
#                                 (its own, or another row's), made by TEST
#   --emulator ARCH               each program started through the root's
#                                 qemu-ARCH-static
#   --expected "D..."             its folders of test/expected/, its own first
#   --legacy yes|no               whether a legacy function may be called
#
# and then one of
#
#   ensure      makes the engine once: the Debian root (debootstrap, then its
#               packages installed inside; later runs bring it up to date
#               with the archive, a no-op while the package versions stay the
#               same), or the tarball unpacked once
#   run CMD...  CMD with the environment that makes tools/fbenv.sh run that
#               engine: FB_DEBROOT for a program in a Debian root (and
#               FB_DEBROOT_EMULATOR through qemu), FB_HOME for a tarball's
#               tree; FB_EXPECTED_DIRS (test/lib/expected.sh),
#               TAVUDF_ENGINE (the row's name) and TAVUDF_ENGINE_LEGACY
#
# Where the engine cannot be had (not root, no debootstrap, no archive and
# no root made earlier, no tarball, libraries missing) both print
# "SKIPPED: <reason>" and exit with 77, which CTest counts as skipped.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../tools/debroot.sh
. "$src/tools/debroot.sh"
# shellcheck source=../tools/fbtarball.sh
. "$src/tools/fbtarball.sh"

usage="usage: engine.sh --name NAME [row options] ensure | run CMD..."
name= version= debian= packages= tarball= engine_dir= in_root= made_by= arch= expected= legacy=yes
while [ $# -gt 0 ]; do
    case $1 in
        --name) name=$2 ;;
        --version) version=$2 ;;
        --debian) debian=$2 ;;
        --packages) packages=$2 ;;
        --tarball) tarball=$2 ;;
        --dir) engine_dir=$2 ;;
        --in-root) in_root=$2 ;;
        --made-by) made_by=$2 ;;
        --emulator) arch=$2 ;;
        --expected) expected=$2 ;;
        --legacy) legacy=$2 ;;
        *) break ;;
    esac
    shift 2
done
cmd=${1:?$usage}
shift
[ -n "$name" ] || { echo "$usage" >&2; exit 2; }
what="Firebird $version ($name)"

skip() {
    echo "SKIPPED: $what tests: $*"
    exit 77
}

# missing_libraries TREE [ROOT]: the libraries a tarball's engine, isql and
# gbak cannot find (inside ROOT when given).  ICU is loaded with dlopen: it
# is looked for by name.
missing_libraries() {
    local home=$1 root=${2:-} check
    # shellcheck disable=SC2016  # expanded by the shell that runs it
    check='for f in "$0"/bin/isql "$0"/bin/gbak "$0"/plugins/libEngine*.so; do
               LD_LIBRARY_PATH="$0/lib" ldd "$f" 2>/dev/null || true
           done | sed -n "s/^[[:space:]]*\([^ ]*\) => not found.*/\1/p" | sort -u
           ls /usr/lib/*-linux-gnu/libicuuc.so.* >/dev/null 2>&1 || echo "ICU (libicuuc)"'
    if [ -n "$root" ]; then
        debroot_run "$root" --bind "$src:$src" --bind "$home:$home" -- sh -c "$check" "$home"
    else
        sh -c "$check" "$home"
    fi
}

# qemu_of ARCH: the user-mode emulator of Debian's architecture ARCH.
qemu_of() {
    case $1 in
        arm64) echo /usr/bin/qemu-aarch64-static ;;
        *) echo "engine.sh: no emulator known for $1" >&2; echo /nonexistent ;;
    esac
}

# debian_root DIR: DIR when it is a complete root that may be entered here.
debian_root() {
    local reason
    reason=$(debroot_skip_reason)
    [ -z "$reason" ] || skip "$reason"
    [ -e "$1/.debroot-complete" ] || skip "no Debian root in $1 (made by the $made_by test)"
    (cd "$1" && pwd)
}

suite=${debian%%:*} root_arch=
[[ $debian != *:* ]] || root_arch=${debian#*:}
IFS=, read -r -a engine_packages <<< "$packages"

case $cmd in
    ensure)
        if [ -n "$debian" ]; then
            reason=$(debroot_skip_reason)
            [ -z "$reason" ] || skip "$reason"
            if [ -n "$root_arch" ]; then
                [ -x "$(qemu_of "$root_arch")" ] || skip "needs qemu-user-static"
            fi
            if debroot_ensure ${root_arch:+--arch "$root_arch"} "$suite" "$engine_dir" "${engine_packages[@]}"; then
                if [ -n "$root_arch" ]; then
                    emulator=$(qemu_of "$root_arch")
                    cmp -s "$emulator" "$engine_dir$emulator" || install -m 755 "$emulator" "$engine_dir$emulator"
                    awk -v RS= '/Package: firebird[0-9.]*-server-core\n/' "$engine_dir/var/lib/dpkg/status" | sed -n 's/^Version: /firebird server core /p'
                else
                    chroot "$engine_dir" dpkg-query -W -f='${Package} ${Version}\n' "${engine_packages[@]}"
                fi
            elif [ -e "$engine_dir/.debroot-complete" ]; then
                echo "$name: the archive could not be reached; $engine_dir is used as it was"
            else
                skip "no Debian $suite root could be made in $engine_dir (is the Debian archive reachable?)"
            fi
        elif [ -n "$tarball" ]; then
            [ -f "$tarball" ] || skip "no tarball $tarball"
            fbtarball_ensure "$tarball" "$engine_dir" || exit 1
            echo "$(basename "$tarball"): $(fbtarball_home "$engine_dir")"
        else
            echo "$what: this machine's packages"
        fi
        ;;
    run)
        [ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
        unset FB_DEBROOT FB_HOME FB_DEBROOT_EMULATOR
        export TAVUDF_ENGINE=$name FB_EXPECTED_DIRS=$expected TAVUDF_ENGINE_LEGACY=$legacy
        host_root=
        if [ -n "$in_root" ]; then
            host_root=$(debian_root "$in_root")
            if [ -n "$arch" ]; then
                FB_DEBROOT_EMULATOR=$(qemu_of "$arch")
                [ -x "$host_root$FB_DEBROOT_EMULATOR" ] ||
                    skip "no $FB_DEBROOT_EMULATOR in $host_root (made by the $made_by test)"
                export FB_DEBROOT_EMULATOR
            fi
        fi
        if [ -n "$tarball" ]; then
            home=$(fbtarball_home "$engine_dir") ||
                skip "no engine unpacked in $engine_dir (made by the $name.engine test; the tarball is missing?)"
            # Its real path: inside a root it is mounted there (build/engines
            # may be a link out of the source tree).
            home=$(cd "$home" && pwd -P)
            missing=$(missing_libraries "$home" "$host_root" | tr '\n' ' ')
            if [ -n "$missing" ] && [ -n "$host_root" ]; then
                skip "$home needs ${missing}in $host_root"
            fi
            [ -z "$missing" ] || skip "$home needs ${missing}(apt-get install ${FBTARBALL_PACKAGES[*]})"
            export FB_HOME=$home
        fi
        [ -z "$host_root" ] || export FB_DEBROOT=$host_root
        exec "$@"
        ;;
    *) echo "engine.sh: unknown command $cmd" >&2; exit 2 ;;
esac
