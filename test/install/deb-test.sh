#!/usr/bin/env bash
# deb-test.sh - the Debian package, as a DBA gets it.
#
#   deb-test.sh make BUILD_DIR PKG_DIR [PRESET] CPack makes the .deb into PKG_DIR
#                                               (from BUILD_DIR, first configured
#                                               and built from PRESET if given)
#   deb-test.sh contents PKG_DIR VERSION        its name, files, modes, control fields
#   deb-test.sh lintian PKG_DIR VERSION         lintian finds no error
#   deb-test.sh root PKG_DIR VERSION ROOT_DIR   dpkg -i in a clean Debian 12 root
#                                               with the server (cached in ROOT_DIR),
#                                               both modules called through it, dpkg -r
#   deb-test.sh previous PREV_DIR               the previous release's .deb (the second
#                                               version of CHANGELOG.md), made from its
#                                               tag by its own build into PREV_DIR (cached)
#   deb-test.sh upgrade PKG_DIR VERSION ROOT_DIR PREV_DIR
#                                               README.md's Upgrading in that root, from
#                                               the previous release's package to this one
#
# With DEB_SUITE=bullseye the root of "root" is Debian 11 (glibc 2.31, Firebird
# 3.0.7): the package built here, on Debian 12, installed on the oldest
# Debian the archive serves.
#
# With DEB_ARCH=arm64 the package is the arm64 one of the aarch64 cross build
# (contents and lintian only; "make" then runs in its cross root,
# tools/aarch64-cross.sh).
#
# With DEB_FIREBIRD=4.0 the package is the Debian 13 one for its Firebird 4.0
# (tavudf_VERSION+deb13, preset package-deb13) and the root the Debian 13
# one of the Firebird 4.0 tests (made by that engine's root test).
#
# Exits 77 after "SKIPPED: <reason>" when the machine cannot run a step.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

host_arch=$(dpkg --print-architecture 2>/dev/null) || skip "not a Debian system (no dpkg)"
arch=${DEB_ARCH:-$host_arch}
multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)
series=${DEB_FIREBIRD:-3.0}
case $series in
    3.0) suffix= depends=(firebird3.0-server-core) ;;
    4.0) suffix=+deb13 depends=(firebird4.0-server-core libib-util) ;;
    *) fail "DEB_FIREBIRD=$series: 3.0 or 4.0" ;;
esac

the_deb() {
    local pkg_dir=$1 version=$2
    deb=$pkg_dir/tavudf_${version}${suffix}_${arch}.deb
    [ -f "$deb" ] || skip "no package $deb (package.deb.make did not make it)"
}

# The files of the package, as installed: the modules in Debian's Firebird
# directories, the SQL scripts in /usr/share/tavudf, the rest in the
# documentation directory.
expected_files() {
    local fb=/usr/lib/$multiarch/firebird/$series doc=/usr/share/doc/tavudf f
    echo "$fb/UDF/tavUDF.so"
    echo "$fb/plugins/udr/libtavUDR.so"
    for f in README.md LICENSE copyright changelog.gz; do
        echo "$doc/$f"
    done
    for f in tavUDF.sql tavUDF-drop.sql tavUDF-power-builtin.sql tavUDF-verify.sql tavUDR.sql \
             tavUDR-drop.sql tavUDR-move.sql tavUDR-move-check.sql tavUDR-verify.sql; do
        echo "/usr/share/tavudf/$f"
    done
}

cmd_make() {
    local build=$1 pkg_dir=$2 preset=${3:-}
    command -v dpkg-shlibdeps >/dev/null || skip "needs dpkg-dev (dpkg-shlibdeps)"
    if [ -n "$preset" ]; then
        (cd "$src" && cmake --preset "$preset" -B "$build" >/dev/null && cmake --build "$build")
    fi
    rm -rf "$pkg_dir"
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$pkg_dir"
}

cmd_contents() {
    the_deb "$@"
    local field got want
    echo "package: $(basename "$deb")"
    # Regular files: each expected one, nothing else, root's, mode 0644.
    got=$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { sub(/^\./, "", $6); print $1, $2, $6 }' | sort)
    want=$(expected_files | sed 's/^/-rw-r--r-- root\/root /' | sort)
    diff <(echo "$want") <(echo "$got") || fail "files of the package (< expected, > packaged)"
    # Directories and links: only the ones above the files.
    if dpkg-deb -c "$deb" | awk '$1 !~ /^[-d]/' | grep .; then fail "links or special files in the package"; fi
    for field in Package:tavudf "Version:$2$suffix" "Architecture:$arch"; do
        got=$(dpkg-deb -f "$deb" "${field%%:*}")
        [ "$got" = "${field#*:}" ] || fail "${field%%:*} is '$got', not '${field#*:}'"
    done
    got=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $got"
    local names
    names=" $(tr ',' '\n' <<<"$got" | sed 's/^ *//; s/[ (].*//' | tr '\n' ' ')"
    for want in "${depends[@]}" libc6; do
        case $names in *" $want "*) ;; *) fail "Depends lacks $want" ;; esac
    done
    # The modules carry the C++ runtime and need glibc 2.17 at most.
    for want in libstdc++6 libgcc-s1; do
        case $names in *" $want "*) fail "Depends has $want: the modules need no shared C++ runtime" ;; esac
    done
    local libc
    libc=$(grep -Eo 'libc6 \(>= [0-9.]+\)' <<<"$got" | sed 's/.*>= //; s/)//' || true)
    if [ -n "$libc" ] && dpkg --compare-versions "$libc" gt 2.17; then
        fail "Depends asks for libc6 >= $libc; the modules need 2.17 at most"
    fi
    got=$(dpkg-deb -f "$deb" Description)
    for want in "UdfAccess = Restrict UDF" "never edits firebird.conf" "tavUDR.sql" "License: MIT"; do
        grep -qF "$want" <<<"$got" || fail "the description does not say '$want'"
    done
    # No maintainer scripts: installing and removing only unpack and delete files.
    got=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's#^\./##' | grep -v '^$' | sort | tr '\n' ' ')
    [ "$got" = "control md5sums " ] || fail "control files: $got (expected only control md5sums)"
}

cmd_lintian() {
    the_deb "$@"
    local version=$2
    command -v lintian >/dev/null || skip "needs lintian (apt-get install lintian)"
    lintian --fail-on error,warning --info "$deb"
    echo "lintian: no errors, no warnings"
    # The changelog holds every version's entry of CHANGELOG.md, this one's
    # first.
    local entries want
    entries=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tavudf/changelog.gz | gunzip |
              sed -n 's/^tavudf (\([0-9.]*\)) .*/\1/p' | tr '\n' ' ')
    want=$(sed -n 's/^## \([0-9.]*\) - .*/\1/p' "$src/CHANGELOG.md" | tr '\n' ' ')
    [ "$entries" = "$want" ] || fail "changelog.gz has the entries '$entries', CHANGELOG.md '$want'"
    [[ $entries == "$version "* ]] || fail "changelog.gz does not begin with $version"
    echo "changelog: $entries"
}

# the_root ROOT SUITE: ROOT, a Debian SUITE root with the server, made here
# once (Debian 13's: made by its engine's root test, other tests may be
# running on it).
the_root() {
    local root=$1 suite=$2 reason
    # shellcheck source=../../tools/debroot.sh
    . "$src/tools/debroot.sh"
    reason=$(debroot_skip_reason)
    [ -z "$reason" ] || skip "$reason"
    if [ "$series" = 4.0 ]; then
        [ -e "$root/.debroot-complete" ] || skip "no Debian 13 root in $root (made by the root test of its engine)"
    else
        debroot_ensure "$suite" "$root" firebird3.0-server ||
            skip "no Debian root of $suite (debootstrap of $suite failed: no archive?)"
        chroot "$root" dpkg-query -W -f='${Package} ${Version}\n' libc6 firebird3.0-server-core
    fi
}

# in_root ROOT [--bind FROM:TO]... -- SCRIPT ARGS...: SCRIPT of this folder
# run inside ROOT with the package's folder (/srv/tavudf-pkg), this folder
# and test/lib mounted, and as its last argument a loopback port of its own
# (the root shares this machine's network).
in_root() {
    local root=$1 binds=() port rc=0
    shift
    while [ "$1" != -- ]; do binds+=("$1" "$2"); shift 2; done
    shift
    # shellcheck source=../../tools/fbenv.sh
    . "$src/tools/fbenv.sh"
    port=$(fb_free_port) || fail "no free loopback port"
    debroot_run "$root" --bind "$(dirname "$deb"):/srv/tavudf-pkg" --bind "$here:/srv/tavudf-test" \
        --bind "$src/test/lib:/srv/tavudf-lib" "${binds[@]}" -- \
        bash "/srv/tavudf-test/$1" "${@:2}" "$port" || rc=$?
    fb_release_port "$port"
    return $rc
}

cmd_root() {
    the_deb "$1" "$2"
    the_root "$3" "${DEB_SUITE:-bookworm}"
    in_root "$3" -- deb-in-root.sh "/srv/tavudf-pkg/$(basename "$deb")"
}

# The previous release: the second "## X.Y.Z - DATE" of CHANGELOG.md.
previous_version() {
    sed -n 's/^## \([0-9][0-9.]*\) - .*/\1/p' "$src/CHANGELOG.md" | sed -n 2p
}

cmd_previous() {
    local prev_dir=$1 version work
    version=$(previous_version)
    [ -n "$version" ] || fail "CHANGELOG.md names no previous release"
    deb=$prev_dir/tavudf_${version}_${arch}.deb
    if [ -f "$deb" ]; then
        echo "the $version package, made before: $deb"
        return 0
    fi
    command -v git >/dev/null && git -C "$src" rev-parse --git-dir >/dev/null 2>&1 ||
        skip "not a git checkout: no tag $version to build the previous release from"
    git -C "$src" rev-parse -q --verify "refs/tags/$version^{commit}" >/dev/null ||
        skip "no tag $version in this clone (git fetch --tags)"
    command -v dpkg-shlibdeps >/dev/null || skip "needs dpkg-dev (dpkg-shlibdeps)"
    # Its own source, its own preset for the modules alone (no tests).
    work=$prev_dir/build-$version
    rm -rf "$work"
    mkdir -p "$work/src"
    git -C "$src" archive "$version" | tar -x -C "$work/src"
    (cd "$work/src" && cmake --preset modules >/dev/null && cmake --build build/modules >/dev/null &&
        cpack -G DEB --config build/modules/CPackConfig.cmake -B "$work/pkg" >/dev/null) ||
        fail "building $version's package from its tag"
    [ -f "$work/pkg/$(basename "$deb")" ] || fail "$version's build made no $(basename "$deb")"
    mv "$work/pkg/$(basename "$deb")" "$deb"
    rm -rf "$work"
    echo "the $version package, made from its tag: $deb"
}

cmd_upgrade() {
    the_deb "$1" "$2"
    local root=$3 prev_dir=$4 old
    old=$prev_dir/tavudf_$(previous_version)_${arch}.deb
    [ -f "$old" ] || skip "no package $old (package.deb.previous did not make it)"
    the_root "$root" bookworm
    in_root "$root" --bind "$prev_dir:/srv/tavudf-prev" --bind "$src/test/dba:/srv/tavudf-dba" -- \
        deb-upgrade-in-root.sh "/srv/tavudf-prev/$(basename "$old")" "/srv/tavudf-pkg/$(basename "$deb")"
}

cmd=$1
shift
case $cmd in
    make|contents|lintian|root|previous|upgrade) "cmd_$cmd" "$@" ;;
    *) fail "unknown step $cmd" ;;
esac
