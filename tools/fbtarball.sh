# fbtarball.sh - Firebird's own Linux release tarballs (install.sh,
# manifest.txt, buildroot.tar.gz), checked and unpacked once under build/.
# Source it from bash.
#
#   fbtarball_ensure TARBALL DIR   TARBALL checked against the SHA256SUMS
#                                  beside it, then unpacked into DIR: its
#                                  install.sh, manifest.txt and
#                                  buildroot.tar.gz as shipped, and the
#                                  engine's tree in DIR/opt/firebird.  Done
#                                  once: a DIR unpacked from a tarball of
#                                  the same checksum is reused as it is.
#   fbtarball_home DIR             DIR/opt/firebird, where fbtarball_ensure
#                                  left it complete (else fails)
#
#   FBTARBALL_PACKAGES             what Firebird 5.0's tarball engine needs
#                                  from Debian 12: its libraries and ICU (which
#                                  it loads with dlopen)
#
# Nothing outside DIR is written.

# shellcheck disable=SC2034  # used by the scripts that source this one
FBTARBALL_PACKAGES=(libtommath1 libtomcrypt1 libncurses6 libicu72)

fbtarball_ensure() {
    local tarball=$1 dir=$2 sums name want
    sums=$(dirname "$tarball")/SHA256SUMS
    name=$(basename "$tarball")
    [ -f "$tarball" ] || { echo "fbtarball: no $tarball" >&2; return 1; }
    want=$(awk -v n="$name" '$2 == n || $2 == "*" n { print $1 }' "$sums" 2>/dev/null)
    [ -n "$want" ] || { echo "fbtarball: $name is not listed in $sums" >&2; return 1; }
    if [ "$(cat "$dir/.unpacked" 2>/dev/null)" = "$want" ]; then
        return 0
    fi
    (cd "$(dirname "$tarball")" && echo "$want  $name" | sha256sum -c --quiet -) ||
        { echo "fbtarball: $tarball does not match its checksum in $sums" >&2; return 1; }
    echo "fbtarball: unpacking $name into $dir" >&2
    rm -rf "$dir" "$dir.new"
    mkdir -p "$dir.new"
    # The buildroot holds usr/include too; only the engine's tree is taken.
    if ! tar xzf "$tarball" -C "$dir.new" --strip-components=1 ||
       [ ! -f "$dir.new/install.sh" ] || [ ! -f "$dir.new/buildroot.tar.gz" ] ||
       ! tar xzf "$dir.new/buildroot.tar.gz" -C "$dir.new" ./opt/firebird ||
       [ ! -x "$dir.new/opt/firebird/bin/isql" ]; then
        echo "fbtarball: $name does not hold install.sh and buildroot.tar.gz with opt/firebird" >&2
        rm -rf "$dir.new"
        return 1
    fi
    echo "$want" > "$dir.new/.unpacked"
    mv "$dir.new" "$dir"
}

fbtarball_home() {
    [ -f "$1/.unpacked" ] && [ -x "$1/opt/firebird/bin/isql" ] || return 1
    echo "$(cd "$1/opt/firebird" && pwd)"
}
