# fbenv5.sh - fbenv.sh's private engine roots on an engine of Firebird's
# own release tarball (5.0, or a 6.0 snapshot), unpacked under build/ by
# tools/fbtarball.sh.  Sourced by fbenv.sh when FB_HOME names the unpacked
# /opt/firebird tree; the functions keep their meaning:
#
#   fb_isql ROOT ARGS...   the tree's bin/isql
#   fb_run ROOT CMD...     CMD with the tree's bin first in PATH (gbak, gfix)
#                          and its lib first for the dynamic loader, so that a
#                          program of this machine that embeds the engine
#                          loads the tree's libfbclient
#   fb_server ROOT         the tree's bin/firebird (exec'd; dies with its
#                          parent)
#
# The tarball's engine reads firebird.conf, plugins.conf and databases.conf
# from $FIREBIRD, as Debian's 3.0 does.  Unless the caller set
# FIREBIRD_LOCK, its lock files go to ROOT/lock: the default /tmp/firebird
# is the one Debian's engines use.
#
# With FB_DEBROOT set as well (a 6.0 snapshot needs Debian 13's glibc), every
# command runs inside that root on debroot.sh's throwaway overlay, with the
# directory holding ROOT, the source tree and FB_HOME mounted at their own
# paths.

# shellcheck source=debroot.sh
[ -z "${FB_DEBROOT:-}" ] || . "$(dirname "${BASH_SOURCE[0]}")/debroot.sh"

_fb5_src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FB_SECURITY_TEMPLATE=$(find "$FB_HOME" -maxdepth 1 -name 'security*.fdb' | head -n 1)
# shellcheck disable=SC2034  # used by fbenv.sh and the scripts that source it
FB_SECURITY_FILE=$(basename "${FB_SECURITY_TEMPLATE:-security.fdb}")

fb_probe() {
    local p
    case $1 in
        FIREBIRD_INSTALL_DIR) p=$FB_HOME ;;
        FIREBIRD_SERVER) p=$FB_HOME/bin/firebird ;;
        FIREBIRD_ISQL) p=$FB_HOME/bin/isql ;;
        *) return 0 ;;
    esac
    [ -e "$p" ] && echo "$p"
    return 0
}

fb_install_dir() {
    [ -d "$FB_HOME/plugins" ] && { echo "$FB_HOME"; return 0; }
    echo "fbenv5: no Firebird tree in $FB_HOME" >&2
    return 1
}

fb_installed_file() { echo "$1"; }

# _fb5_env ROOT: the environment of ROOT's engine, exported.
_fb5_env() {
    export FIREBIRD=$1 FIREBIRD_LOCK=${FIREBIRD_LOCK:-$1/lock} PATH=$FB_HOME/bin:$PATH \
        LD_LIBRARY_PATH=$FB_HOME/lib
    mkdir -p "$FIREBIRD_LOCK"
}

# _fb5_binds ROOT: the --bind options of debroot_run for ROOT (and for
# FB_HOME, which may lie outside the source tree).
_fb5_binds() {
    _fb5_bind=(--bind "$(dirname "$1"):$(dirname "$1")" --bind "$_fb5_src:$_fb5_src")
    case $FB_HOME/ in
        "$_fb5_src"/*) ;;
        *) _fb5_bind+=(--bind "$FB_HOME:$FB_HOME") ;;
    esac
}

fb_run() {
    local root=$1 _fb5_bind
    shift
    _fb5_binds "$root"
    (
        _fb5_env "$root"
        if [ -n "${FB_DEBROOT:-}" ]; then
            debroot_run "$FB_DEBROOT" "${_fb5_bind[@]}" -- "$@"
        else
            "$@"
        fi
    )
}

fb_isql() {
    local root=$1
    shift
    fb_run "$root" "$FB_HOME/bin/isql" "$@"
}

fb_server() {
    local root=$1 _fb5_bind
    _fb5_binds "$root"
    _fb5_env "$root"
    if [ -n "${FB_DEBROOT:-}" ]; then
        exec setpriv --pdeathsig KILL "$_fb5_src/tools/debroot.sh" run "$FB_DEBROOT" \
            "${_fb5_bind[@]}" -- setpriv --pdeathsig KILL "$FB_HOME/bin/firebird"
    fi
    exec setpriv --pdeathsig KILL "$FB_HOME/bin/firebird"
}
