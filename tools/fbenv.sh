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

FB_PACKAGES=(firebird3.0-server-core firebird3.0-utils firebird-dev)
FB_SECURITY_TEMPLATE=/var/lib/firebird/3.0/system/security3.fdb
FB_SECURITY_FILE=security3.fdb

# The path on this machine of a file of the installation.
fb_installed_file() { echo "$1"; }

# fb_probe NAME: one result of the build's probe of the installed server
# (cmake/FindFirebird.cmake: FIREBIRD_INSTALL_DIR, FIREBIRD_UDF_DIR,
# FIREBIRD_UDR_DIR, FIREBIRD_SERVER, FIREBIRD_ISQL, ...); empty when absent.
fb_probe() {
    local here
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    cmake -P "$here/cmake/FindFirebird.cmake" | sed -n "s/^$1=//p"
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
    [ -n "$d" ] && { echo "$d"; return 0; }
    echo "fbenv: no Firebird 3.0 installation found" >&2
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

fb_isql() {
    local root=$1
    shift
    FIREBIRD=$root isql-fb "$@"
}

fb_run() {
    local root=$1
    shift
    FIREBIRD=$root "$@"
}

fb_server() {
    FIREBIRD=$1 exec setpriv --pdeathsig KILL "$(fb_probe FIREBIRD_SERVER)"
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

# The Firebird packages of another Debian release instead (4.0 of Debian
# 13, 3.0.7 of Debian 11), when FB_DEBROOT names a root that holds them.
# shellcheck source=fbenv4.sh
[ -z "${FB_DEBROOT:-}" ] || . "$(dirname "${BASH_SOURCE[0]}")/fbenv4.sh"
# A release tarball's engine instead, when FB_HOME names its unpacked
# /opt/firebird tree (inside the FB_DEBROOT root where one is named too).
# shellcheck source=fbenv5.sh
[ -z "${FB_HOME:-}" ] || . "$(dirname "${BASH_SOURCE[0]}")/fbenv5.sh"
