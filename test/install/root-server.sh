# shellcheck shell=bash disable=SC2034  # shares variables with the scripts that source it
# root-server.sh - Debian's Firebird server in a throwaway root
# (tools/debroot.sh), for deb-in-root.sh and deb-upgrade-in-root.sh.  Source
# it from bash inside the root, with test/lib mounted at /srv/tavudf-lib.
#
#   series, conf, data, security, fbdir, udr_path, work
#                          the server's series (3.0 or 4.0), firebird.conf,
#                          data directory, security database, install
#                          directory, UDR module directory; a scratch one
#   root_server_setup PORT the SYSDBA password made up here (pw), the server
#                          set to listen on 127.0.0.1:PORT only
#   start_server, stop_server
#                          /usr/sbin/firebird, its output in $work/server.out
#   sql DATABASE ARGS...   isql-fb as SYSDBA through the server, stops at the
#                          first error
series=3.0
[ -d /etc/firebird/4.0 ] && series=4.0
conf=/etc/firebird/$series/firebird.conf
data=/var/lib/firebird/$series/data
security=/var/lib/firebird/$series/system/security${series%.0}.fdb
work=/tmp/tavudf-deb
mkdir -p "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { printf '+ %s\n' "$*"; "$@"; }

# shellcheck source=../lib/server.sh
. "${TAVUDF_TEST_LIB:-/srv/tavudf-lib}/server.sh"

# The server's directories, as its own package lays them out.
engine=$(dpkg -L "firebird$series-server-core" | grep -E '/plugins/libEngine[0-9]+\.so$')
fbdir=$(dirname "$(dirname "$engine")")
udr_path=$(sed -n '/UDR_config/,/}/s/^[[:space:]]*path[[:space:]]*=[[:space:]]*//p' "$fbdir/plugins.conf")
udr_path=${udr_path//\$(dir_plugins)/$fbdir/plugins}

server_pid=
stop_server() {
    [ -n "$server_pid" ] || return 0
    server_stop "$server_pid" 30
    server_pid=
}
trap stop_server EXIT

start_server() {
    /usr/sbin/firebird </dev/null >>"$work/server.out" 2>&1 &
    server_pid=$!
    server_wait_listen "$port" "$server_pid" && return 0
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.out" >&2; fail "the server exited"; }
    fail "the server does not listen on 127.0.0.1:$port"
}

sql() {
    local db=$1
    shift
    isql-fb -q -bail -user SYSDBA -password "$pw" "$@" "127.0.0.1/$port:$data/$db"
}

root_server_setup() {
    port=$1
    # A password of this run; the root's own security database (a copy on
    # the overlay) is the one changed.
    pw=$(server_password 24)
    echo "create or alter user SYSDBA password '$pw' using plugin Srp; commit;" |
        isql-fb -q -bail -user SYSDBA "$security"
    # Where this server listens: a free port of the machine, loopback only.
    # The server takes the first setting of a name: Debian's
    # RemoteBindAddress line is changed in place.
    sed -i 's/^RemoteBindAddress = .*/RemoteBindAddress = 127.0.0.1/' "$conf"
    grep -q '^RemoteBindAddress = 127.0.0.1$' "$conf" || echo 'RemoteBindAddress = 127.0.0.1' >> "$conf"
    grep -q '^RemoteServicePort' "$conf" && fail "$conf already sets RemoteServicePort"
    if grep -q '^include service-port.conf' "$conf"; then
        # Debian 13: the port comes from an included file, read before any
        # line appended here.
        echo "RemoteServicePort = $port" > "$(dirname "$conf")/service-port.conf"
    else
        echo "RemoteServicePort = $port" >> "$conf"
    fi
}
