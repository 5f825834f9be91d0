# fbenv4.sh - fbenv.sh's private engine roots on the Firebird packages of
# another Debian release, in a root made by debroot.sh (test/engine.sh
# ensure): Firebird 4.0 of Debian 13, Firebird 3.0.7 of Debian 11.  Sourced
# by fbenv.sh when FB_DEBROOT names that root; the functions keep their
# meaning, and the engine and its tools run inside the root:
#
#   fb_isql ROOT ARGS...   isql-fb of the Debian root
#   fb_run ROOT CMD...     CMD inside the root (a program of this machine
#                          that embeds the engine loads the root's libfbclient)
#   fb_server ROOT         its /usr/sbin/firebird (exec'd; dies with its parent)
#
# Inside, on debroot.sh's throwaway overlay, the directory holding ROOT and
# the source tree are mounted at their own paths, so every path means the
# same inside and out; ROOT's firebird.conf, databases.conf and plugins.conf
# are mounted over /etc/firebird/SERIES's (4.0, 3.0: the one directory
# there), the only place where Debian's Firebird 4.0 reads them (its command
# wrappers set FIREBIRD to the install directory, whose configuration files
# link there); and with FB_LOG_DIR set,
# that directory is the server's log directory /var/log/firebird.  The
# cached root itself never changes.
#
# The same serves Debian 12's Firebird 3.0 in an arm64 root (test/arm64):
# with FB_DEBROOT_EMULATOR (the root's /usr/bin/qemu-aarch64-static) every
# program runs through it.

# shellcheck source=debroot.sh
. "$(dirname "${BASH_SOURCE[0]}")/debroot.sh"

# The root's Firebird series (4.0, 3.0) and the directory of its packages.
_fb4_series=$(basename "$(find "$FB_DEBROOT/etc/firebird" -mindepth 1 -maxdepth 1 -type d 2>/dev/null |
                           sort | tail -n 1)")
_fb4_install=$(find "$FB_DEBROOT/usr/lib" -mindepth 3 -maxdepth 3 -path "*/firebird/$_fb4_series" \
                    -type d 2>/dev/null | head -n 1)
_fb4_install=${_fb4_install#"$FB_DEBROOT"}
FB_SECURITY_FILE=security${_fb4_series%%.*}.fdb
FB_SECURITY_TEMPLATE=/var/lib/firebird/$_fb4_series/system/$FB_SECURITY_FILE
_fb4_src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The probe's results that concern the engine, as seen inside the root.
fb_probe() {
    local p
    case $1 in
        FIREBIRD_INSTALL_DIR) p=$_fb4_install ;;
        FIREBIRD_SERVER) p=/usr/sbin/firebird ;;
        FIREBIRD_ISQL) p=/usr/bin/isql-fb ;;
        *) return 0 ;;
    esac
    [ -n "$p" ] && [ -e "$FB_DEBROOT$p" ] && echo "$p"
    return 0
}

fb_install_dir() {
    local d
    d=$(fb_probe FIREBIRD_INSTALL_DIR)
    [ -n "$d" ] && [ -d "$FB_DEBROOT$d/plugins" ] && { echo "$d"; return 0; }
    echo "fbenv4: no Firebird ${_fb4_series:-} installation in $FB_DEBROOT" >&2
    return 1
}

# The path on this machine of a file of the root's installation: symbolic
# links are followed inside the root.
fb_installed_file() {
    local p=$FB_DEBROOT$1 t n
    for n in 1 2 3 4 5 6 7 8; do
        [ -L "$p" ] || break
        t=$(readlink "$p")
        case $t in
            /*) p=$FB_DEBROOT$t ;;
            *) p=$(dirname "$p")/$t ;;
        esac
    done
    echo "$p"
}

# The --bind options of debroot_run for ROOT.
_fb4_binds() {
    local root=$1 f
    _fb4_bind=(--bind "$(dirname "$root"):$(dirname "$root")" --bind "$_fb4_src:$_fb4_src")
    for f in firebird.conf databases.conf plugins.conf; do
        if [ -f "$root/$f" ] && [ ! -L "$root/$f" ]; then
            _fb4_bind+=(--bind "$root/$f:/etc/firebird/$_fb4_series/$f")
        fi
    done
    [ -z "${FB_LOG_DIR:-}" ] || _fb4_bind+=(--bind "$FB_LOG_DIR:/var/log/firebird")
}

# Debian 13's wrappers of isql-fb and the server set FIREBIRD to the install
# directory whatever the caller says (which is why only /etc/firebird/4.0 is
# read); a program started directly, and every program of Debian 11, gets
# the same.
fb_run() {
    local root=$1 _fb4_bind
    shift
    _fb4_binds "$root"
    if [ -n "${FB_DEBROOT_EMULATOR:-}" ]; then
        # The emulator takes a path, not a name to look up.
        local program=$1 d
        shift
        case $program in
            */*) ;;
            *) for d in /usr/bin /usr/sbin /bin; do
                   [ -e "$FB_DEBROOT$d/$program" ] && { program=$d/$program; break; }
               done ;;
        esac
        # A script (Debian 13's wrappers of isql-fb and gbak) through its
        # shell; what it starts then goes through binfmt_misc, registered
        # for such a run (./run, tools/debroot.sh debroot_binfmt).
        if [ "$(head -c 4 "$FB_DEBROOT$program" 2>/dev/null | tr -d '\177')" = ELF ]; then
            set -- "$FB_DEBROOT_EMULATOR" "$program" "$@"
        else
            set -- "$FB_DEBROOT_EMULATOR" /bin/sh "$program" "$@"
        fi
    fi
    FIREBIRD=$(fb_install_dir) debroot_run "$FB_DEBROOT" "${_fb4_bind[@]}" -- "$@"
}

fb_isql() {
    local root=$1
    shift
    fb_run "$root" isql-fb "$@"
}

fb_server() {
    local root=$1 _fb4_bind
    _fb4_binds "$root"
    FIREBIRD=$root exec setpriv --pdeathsig KILL "$_fb4_src/tools/debroot.sh" run "$FB_DEBROOT" \
        "${_fb4_bind[@]}" -- setpriv --pdeathsig KILL "$(fb_probe FIREBIRD_SERVER)"
}
