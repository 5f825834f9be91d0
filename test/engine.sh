#!/usr/bin/env bash
# engine.sh - an engine of test/engines.txt for the tests.
#
#   engine.sh [--tarballs DIR] ensure NAME
#       makes the engine once: the Debian root of a debian:SUITE row
#       (debian:SUITE:ARCH: a root of another processor, made with qemu
#       through binfmt_misc, which is registered only meanwhile, and given
#       the host's qemu-ARCH-static to start its programs with)
#       (debootstrap, then its packages installed inside; later runs bring
#       it up to date with the archive, a no-op while the package versions
#       stay the same), or the tarball of a tarball:FILE row (in DIR, by
#       default ../shared/engines beside the source tree) checked against
#       the SHA256SUMS beside it and unpacked once
#   engine.sh [--tarballs DIR] run NAME CMD...
#       CMD with the environment that makes tools/fbenv.sh run that engine:
#       FB_DEBROOT for an engine in a Debian root (tools/fbenv4.sh; and
#       FB_DEBROOT_EMULATOR for another processor's), FB_HOME
#       for a tarball's tree (tools/fbenv5.sh), both for a tree run inside
#       another row's root; FB_EXPECTED_DIRS from the row's expected
#       folders (test/run-sql-test.sh, test/migrate/lib.sh); TAVUDF_ENGINE
#       the row's name
#
# Where the engine cannot be had (not root, no debootstrap, no archive and
# no root made earlier, no tarball, libraries missing) both print
# "SKIPPED: <reason>" and exit with 77, which CTest counts as skipped.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib/engines.sh
. "$src/test/lib/engines.sh"
# shellcheck source=../tools/debroot.sh
. "$src/tools/debroot.sh"
# shellcheck source=../tools/fbtarball.sh
. "$src/tools/fbtarball.sh"

usage="usage: engine.sh [--tarballs DIR] ensure NAME | run NAME CMD..."
tarballs=$src/../shared/engines
if [ "${1:-}" = --tarballs ]; then tarballs=${2:?$usage}; shift 2; fi
cmd=${1:?$usage} name=${2:?$usage}
shift 2
engine_row "$name" || exit 2
what="Firebird $engine_version ($name)"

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
    [ -e "$1/.debroot-complete" ] || skip "no Debian root in $1 (made by the $2.root test)"
    (cd "$1" && pwd)
}

case $engine_obtain in
    installed) kind=installed ;;
    debian:*:*) kind=debian suite=${engine_obtain#debian:} arch=${suite#*:} suite=${suite%%:*} ;;
    debian:*) kind=debian suite=${engine_obtain#debian:} arch= ;;
    tarball:*) kind=tarball tarball=$tarballs/${engine_obtain#tarball:} ;;
    *) echo "engine.sh: $name: unknown way to obtain it: $engine_obtain" >&2; exit 2 ;;
esac

case $cmd in
    ensure)
        case $kind in
            installed) echo "$what: this machine's packages" ;;
            debian)
                reason=$(debroot_skip_reason)
                [ -z "$reason" ] || skip "$reason"
                if [ -n "$arch" ]; then
                    [ -x "$(qemu_of "$arch")" ] || skip "needs qemu-user-static"
                fi
                if debroot_ensure ${arch:+--arch "$arch"} "$suite" "$engine_dir" "${engine_packages[@]}"; then
                    if [ -n "$arch" ]; then
                        emulator=$(qemu_of "$arch")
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
                ;;
            tarball)
                [ -f "$tarball" ] || skip "no tarball $tarball"
                fbtarball_ensure "$tarball" "$engine_dir" || exit 1
                echo "$(basename "$tarball"): $(fbtarball_home "$engine_dir")"
                ;;
        esac
        ;;
    run)
        [ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
        unset FB_DEBROOT FB_HOME FB_DEBROOT_EMULATOR
        export TAVUDF_ENGINE=$name FB_EXPECTED_DIRS=$engine_expected
        host_root=
        case $engine_runs_in in
            host) ;;
            root) host_root=$(debian_root "$engine_dir" "$name") ;;
            qemu)
                host_root=$(debian_root "$engine_dir" "$name")
                FB_DEBROOT_EMULATOR=$(qemu_of "$arch")
                [ -x "$host_root$FB_DEBROOT_EMULATOR" ] ||
                    skip "no $FB_DEBROOT_EMULATOR in $host_root (made by the $name.root test)"
                export FB_DEBROOT_EMULATOR
                ;;
            *)
                engine_row "$engine_runs_in" || exit 2
                host_root=$(debian_root "$engine_dir" "$engine_name")
                engine_row "$name"
                ;;
        esac
        case $kind in
            installed|debian) ;;
            tarball)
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
                ;;
        esac
        [ -z "$host_root" ] || export FB_DEBROOT=$host_root
        exec "$@"
        ;;
    *) echo "engine.sh: unknown command $cmd" >&2; exit 2 ;;
esac
