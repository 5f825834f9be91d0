#!/usr/bin/env bash
# aarch64-cross.sh - the aarch64 build's own amd64 Debian 12 root: Debian's
# cross compiler (g++-aarch64-linux-gnu, which cannot be installed beside the
# host's gcc-multilib), the arm64 libraries the tests and benchmarks link,
# qemu-user-static to run them, and the host's g++ for the x86-64 answers
# the aarch64 build is compared with.  Root only.
#
#   aarch64-cross.sh ensure        make the root (build/roots, cached) or
#                                  bring it up to date
#   aarch64-cross.sh run CMD...    CMD in the root, in this source tree
#                                  (mounted at the same path), e.g.
#                                  run cmake --workflow --preset linux-aarch64
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/debroot.sh
. "$src/tools/debroot.sh"
root=${TAVUDF_AARCH64_CROSS_ROOT:-$src/build/roots/bookworm-aarch64-cross}
packages=(cmake make g++ g++-aarch64-linux-gnu googletest qemu-user-static file dpkg-dev
          libc6:arm64 libstdc++6:arm64 libbenchmark-dev:arm64 firebird-dev)

case ${1:-} in
    ensure) debroot_ensure --add-arch arm64 bookworm "$root" "${packages[@]}" ;;
    run)
        shift
        # The build tree's links to the shared roots and engines point
        # outside the root: the tests of this build need neither.
        _debroot_exec=1 debroot_run "$root" --bind "$src:$src" -- \
            sh -c 'cd "$1" && shift && exec "$@"' sh "$src" "$@" ;;
    *) echo "usage: $0 ensure | run CMD..." >&2; exit 2 ;;
esac
