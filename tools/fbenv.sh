# fbenv.sh - a private Firebird 3.0 engine root, for the demo, the tests and
# the benchmarks.  Source it from bash; it changes nothing outside the root.
#
#   fb_make_root ROOT MODULE_DIR   root whose engine loads external function
#                                  modules from MODULE_DIR only
#   fb_isql ROOT ARGS...           isql-fb on that engine (embedded for a
#                                  plain file path)
#   fb_run ROOT CMD...             CMD with that root's engine (FIREBIRD=ROOT),
#                                  e.g. a program embedding it
#   fb_server_config ROOT PORT     adds what a private SuperServer needs:
#                                  loopback PORT, its own security database
#   fb_security_db ROOT            root with a security database of its own,
#                                  a fresh copy of the template, for the
#                                  server and embedded user management alike
#   fb_udr_dir ROOT DIR            root whose UDR engine loads its modules
#                                  (lib<name>.so) from DIR only
#   fb_shared_mode ROOT            embedded engines of several processes may
#                                  attach to one database at once (they share
#                                  the lock files in $FIREBIRD_LOCK)
#   fb_server ROOT                 execs that root's SuperServer, which dies
#                                  with its parent (run it as fb_server ROOT &)
#   fb_free_port                   a loopback port for a private server: no
#                                  one listens on it, and no other test of
#                                  this machine has it; fb_release_port PORT
#                                  gives it back
#   fb_probe NAME                  a result of cmake/FindFirebird.cmake, the
#                                  probe of the installed server
#   fb_scripts_dir                 the directory of the DBA's scripts
#                                  (tavUDF.sql, ...): the source tree's sql/,
#                                  or $TAVUDF_SCRIPTS_DIR
#
# The engine reads firebird.conf, plugins.conf and databases.conf from the
# directory in $FIREBIRD; everything else is linked from the installed server.
#
# Which engine, decided here once, when this file is sourced:
#   - this machine's Firebird 3.0 packages (FB_PACKAGES), by default;
#   - with FB_DEBROOT naming a root made by debroot.sh (test/engine.sh
#     ensure), the Firebird packages of another Debian release in it
#     (Firebird 4.0 of Debian 13, 3.0.7 of Debian 11; with
#     FB_DEBROOT_EMULATOR, the root's qemu-ARCH-static, Debian 12's 3.0 of
#     another processor), every program run inside the root;
#   - with FB_HOME naming the unpacked /opt/firebird tree of Firebird's own
#     release tarball (tools/fbtarball.sh), that engine (inside the root
#     FB_DEBROOT where one is named too: a 6.0 snapshot needs Debian 13's
#     glibc).
# Inside a root, on debroot.sh's throwaway overlay, the directory holding
# ROOT and the source tree (and FB_HOME) are mounted at their own paths, so
# every path means the same inside and out.  A Debian root's engine reads
# its configuration only from /etc/firebird/SERIES (its command wrappers set
# FIREBIRD to the install directory): ROOT's firebird.conf, databases.conf
# and plugins.conf are mounted over those, and with FB_LOG_DIR set, that
# directory is the server's log directory /var/log/firebird.  A tarball's
# engine reads them from $FIREBIRD; unless the caller set FIREBIRD_LOCK, its
# lock files go to ROOT/lock (the default /tmp/firebird is Debian's).

# This machine's Firebird: what ./run installs for the engine, and the
# server whose absence makes the tests that start one skip
# (test/lib/server.sh server_or_skip).
FB_PACKAGES=(firebird3.0-server-core firebird3.0-utils firebird-dev)
FB_SERVER_PACKAGES=(firebird3.0-server)

_fb_src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ -n "${FB_HOME:-}" ]; then
    _fb_kind=tarball
elif [ -n "${FB_DEBROOT:-}" ]; then
    _fb_kind=debroot
else
    _fb_kind=host
fi
# shellcheck source=debroot.sh
[ -z "${FB_DEBROOT:-}" ] || . "$_fb_src/tools/debroot.sh"
# isql: Debian's isql-fb (of the root, inside it), or the tree's bin/isql.
_fb_isql=isql-fb
[ "$_fb_kind" != tarball ] || _fb_isql=$FB_HOME/bin/isql
case $_fb_kind in
    host)
        FB_SECURITY_FILE=security3.fdb
        FB_SECURITY_TEMPLATE=/var/lib/firebird/3.0/system/$FB_SECURITY_FILE
        ;;
    debroot)
        # The root's Firebird series (4.0, 3.0) and the directory of its
        # packages, as seen inside the root.
        _fb_series=$(basename "$(find "$FB_DEBROOT/etc/firebird" -mindepth 1 -maxdepth 1 -type d 2>/dev/null |
                                  sort | tail -n 1)")
        _fb_install=$(find "$FB_DEBROOT/usr/lib" -mindepth 3 -maxdepth 3 -path "*/firebird/$_fb_series" \
                           -type d 2>/dev/null | head -n 1)
        _fb_install=${_fb_install#"$FB_DEBROOT"}
        FB_SECURITY_FILE=security${_fb_series%%.*}.fdb
        FB_SECURITY_TEMPLATE=/var/lib/firebird/$_fb_series/system/$FB_SECURITY_FILE
        ;;
    tarball)
        FB_SECURITY_TEMPLATE=$(find "$FB_HOME" -maxdepth 1 -name 'security*.fdb' | head -n 1)
        FB_SECURITY_FILE=$(basename "${FB_SECURITY_TEMPLATE:-security.fdb}")
        ;;
esac

# The path on this machine of a file of the installation: inside a Debian
# root, its symbolic links followed there.
fb_installed_file() {
    [ "$_fb_kind" = debroot ] || { echo "$1"; return 0; }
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

# fb_probe NAME: one result of the build's probe of the installed server
# (cmake/FindFirebird.cmake: FIREBIRD_INSTALL_DIR, FIREBIRD_UDF_DIR,
# FIREBIRD_UDR_DIR, FIREBIRD_SERVER, FIREBIRD_ISQL, ...); empty when absent.
# Of another engine, the results that concern it, as its programs see them.
fb_probe() {
    local p=
    if [ "$_fb_kind" = host ]; then
        cmake -P "$_fb_src/cmake/FindFirebird.cmake" | sed -n "s/^$1=//p"
        return 0
    fi
    case $_fb_kind:$1 in
        debroot:FIREBIRD_INSTALL_DIR) p=$_fb_install ;;
        debroot:FIREBIRD_SERVER) p=/usr/sbin/firebird ;;
        debroot:FIREBIRD_ISQL) p=/usr/bin/isql-fb ;;
        tarball:FIREBIRD_INSTALL_DIR) p=$FB_HOME ;;
        tarball:FIREBIRD_SERVER) p=$FB_HOME/bin/firebird ;;
        tarball:FIREBIRD_ISQL) p=$FB_HOME/bin/isql ;;
    esac
    [ -n "$p" ] && [ -e "$(fb_installed_file "$p")" ] && echo "$p"
    return 0
}

fb_scripts_dir() {
    if [ -n "${TAVUDF_SCRIPTS_DIR:-}" ]; then
        echo "$TAVUDF_SCRIPTS_DIR"
        return 0
    fi
    (cd "$(dirname "${BASH_SOURCE[0]}")/../sql" && pwd)
}

fb_install_dir() {
    local d
    d=$(fb_probe FIREBIRD_INSTALL_DIR)
    [ -n "$d" ] && [ -d "$(fb_installed_file "$d")/plugins" ] && { echo "$d"; return 0; }
    echo "fbenv: no Firebird installation found${FB_HOME:+ in $FB_HOME}${FB_DEBROOT:+ in $FB_DEBROOT}" >&2
    return 1
}

fb_make_root() {
    local root=$1 modules=$2 fb f
    fb=$(fb_install_dir) || return 1
    mkdir -p "$root"
    for f in plugins lib include firebird.msg plugins.conf tzdata; do
        [ -e "$(fb_installed_file "$fb/$f")" ] && ln -sfn "$fb/$f" "$root/$f"
    done
    # The character-set module must be a real file inside the root: linked,
    # it finds its configuration beside its real path and the engine reports
    # connection character sets such as WIN1252 as undefined.
    # (libfbintl.so in Debian's packages, fbintl in Firebird's own tarballs.)
    mkdir -p "$root/intl"
    cp -L "$(fb_installed_file "$fb/intl/fbintl.conf")" "$root/intl/"
    for f in libfbintl.so fbintl; do
        [ ! -e "$(fb_installed_file "$fb/intl/$f")" ] || cp -L "$(fb_installed_file "$fb/intl/$f")" "$root/intl/"
    done
    # UdfAccess is resolved against the install directory, not $FIREBIRD:
    # the module directory must be absolute.
    modules=$(cd "$modules" && pwd)
    cat > "$root/firebird.conf" <<CONF
UdfAccess = Restrict $modules
ServerMode = Super
CONF
    : > "$root/databases.conf"
}

# SecurityDatabase is what the engine opens for users and passwords, the
# server and an embedded CREATE USER alike; without it both use the system's
# $FB_SECURITY_TEMPLATE.  The security.db alias lets
# clients reach the copy by that name.
fb_security_db() {
    local root=$1
    cp "$(fb_installed_file "$FB_SECURITY_TEMPLATE")" "$root/$FB_SECURITY_FILE"
    grep -q '^SecurityDatabase = ' "$root/firebird.conf" 2>/dev/null ||
        echo "SecurityDatabase = $root/$FB_SECURITY_FILE" >> "$root/firebird.conf"
    grep -q '^security\.db = ' "$root/databases.conf" 2>/dev/null ||
        echo "security.db = $root/$FB_SECURITY_FILE" >> "$root/databases.conf"
}

fb_server_config() {
    local root=$1 port=$2
    fb_security_db "$root"
    cat >> "$root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
CONF
}

fb_udr_dir() {
    local root=$1 dir fb
    fb=$(fb_install_dir) || return 1
    dir=$(cd "$2" && pwd) || return 1
    # A copy of the server's plugins.conf in place of the link, with the path
    # of UDR_config (the UDR engine's module directory) set to DIR.
    rm -f "$root/plugins.conf"
    sed -e '/^[[:space:]]*Config[[:space:]]*=[[:space:]]*UDR_config/,/}/s#^\([[:space:]]*path[[:space:]]*=\).*#\1 '"$dir"'#' \
        "$(fb_installed_file "$fb/plugins.conf")" > "$root/plugins.conf"
    if ! grep -q "path = $dir\$" "$root/plugins.conf"; then
        echo "fbenv: no UDR_config path in $fb/plugins.conf" >&2
        return 1
    fi
}

# SuperClassic: each process's embedded engine opens the database shared,
# where Super keeps it to the first process.
fb_shared_mode() {
    sed -i 's/^ServerMode = .*/ServerMode = SuperClassic/' "$1/firebird.conf"
}

# _fb_binds ROOT: the --bind options of debroot_run for ROOT, in _fb_bind.
_fb_binds() {
    local root=$1 f
    _fb_bind=(--bind "$(dirname "$root"):$(dirname "$root")" --bind "$_fb_src:$_fb_src")
    if [ "$_fb_kind" = debroot ]; then
        for f in firebird.conf databases.conf plugins.conf; do
            if [ -f "$root/$f" ] && [ ! -L "$root/$f" ]; then
                _fb_bind+=(--bind "$root/$f:/etc/firebird/$_fb_series/$f")
            fi
        done
        [ -z "${FB_LOG_DIR:-}" ] || _fb_bind+=(--bind "$FB_LOG_DIR:/var/log/firebird")
    else
        case $FB_HOME/ in
            "$_fb_src"/*) ;;
            *) _fb_bind+=(--bind "$FB_HOME:$FB_HOME") ;;
        esac
    fi
}

# _fb_env ROOT: the environment of ROOT's engine, exported: FIREBIRD (a
# Debian root's engine: its install directory, as its own wrappers set it),
# and a tarball's bin first in PATH (gbak, gfix), its lib first for the
# dynamic loader, so that a program of this machine that embeds the engine
# loads the tree's libfbclient.
_fb_env() {
    case $_fb_kind in
        host) export FIREBIRD=$1 ;;
        debroot) FIREBIRD=$(fb_install_dir) || return 1; export FIREBIRD ;;
        tarball)
            export FIREBIRD=$1 FIREBIRD_LOCK=${FIREBIRD_LOCK:-$1/lock} PATH=$FB_HOME/bin:$PATH \
                LD_LIBRARY_PATH=$FB_HOME/lib
            mkdir -p "$FIREBIRD_LOCK"
            ;;
    esac
}

# fb_run ROOT CMD...: CMD with ROOT's engine.
fb_run() {
    local root=$1 _fb_bind
    shift
    if [ "$_fb_kind" = debroot ] && [ -n "${FB_DEBROOT_EMULATOR:-}" ]; then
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
    (
        _fb_env "$root" || exit 1
        if [ -n "${FB_DEBROOT:-}" ]; then
            _fb_binds "$root"
            debroot_run "$FB_DEBROOT" "${_fb_bind[@]}" -- "$@"
        else
            "$@"
        fi
    )
}

# fb_isql ROOT ARGS...: the engine's isql.
fb_isql() {
    local root=$1
    shift
    fb_run "$root" "$_fb_isql" "$@"
}

# fb_server ROOT: execs ROOT's SuperServer, which dies with its parent.
fb_server() {
    local root=$1 server _fb_bind
    server=$(fb_probe FIREBIRD_SERVER)
    if [ "$_fb_kind" = tarball ]; then
        _fb_env "$root"
    else
        export FIREBIRD=$root
    fi
    if [ -n "${FB_DEBROOT:-}" ]; then
        _fb_binds "$root"
        exec setpriv --pdeathsig KILL "$_fb_src/tools/debroot.sh" run "$FB_DEBROOT" \
            "${_fb_bind[@]}" -- setpriv --pdeathsig KILL "$server"
    fi
    exec setpriv --pdeathsig KILL "$server"
}

# A second server started on a port that another one has just taken does
# not exit: it runs without listening, and its clients reach the other one.
# So the tests take their ports here: below the kernel's ephemeral ports
# (32768 and up, which clients' own connections use), each reserved by a
# directory made atomically in /tmp/tavudf-ports until fb_release_port (a
# reservation older than two hours is a killed run's, and lapses).
FB_PORTS_DIR=/tmp/tavudf-ports
fb_free_port() {
    local port
    mkdir -p "$FB_PORTS_DIR"
    find "$FB_PORTS_DIR" -mindepth 1 -maxdepth 1 -mmin +120 -exec rmdir {} + 2>/dev/null || true
    for port in $(shuf -i 20000-32767 -n 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue
        mkdir "$FB_PORTS_DIR/$port" 2>/dev/null || continue
        echo "$port"
        return 0
    done
    echo "fbenv: no free loopback port" >&2
    return 1
}
fb_release_port() { [ -z "${1:-}" ] || rmdir "$FB_PORTS_DIR/$1" 2>/dev/null || true; }
