#!/usr/bin/env bash
# run-load-test.sh [--udr] MODULE TAV_LOAD [SECONDS] [CLIENTS]
#
# Starts a private Firebird SuperServer on 127.0.0.1 and a free port, with
# its own root, lock directory and security database and a SYSDBA password
# made up for this run, loads MODULE (the built tavUDF.so, declared by
# tavUDF.sql; with --udr the built libtavUDR.so, loaded by the server's
# UDR engine and declared by tavUDR.sql: the scripts of sql/) into it, and
# runs
# TAV_LOAD (tav_load run) against it: CLIENTS client processes (default 16)
# for SECONDS (default 20, or $TAVUDF_LOAD_SECONDS), one more killed with
# SIGKILL mid-query and reconnected.  Then checks that the server is still
# running and that its firebird.log shows no fatal error, stops it and
# removes everything, also on failure.
#
# The server writes its log into the installation's fixed log directory
# (/var/log/firebird), whatever $FIREBIRD says.  As root the script runs in a
# mount namespace of its own in which a directory of this run is mounted
# there: the log is the run's alone and the system's log stays untouched.
# Elsewhere it reads what the run appended to the system's log.
#
# With FB_DEBROOT set, the server is the engine of that Debian root
# (tools/fbenv.sh), with the run's log directory mounted as its log
# directory; the clients stay this machine's.
set -euo pipefail
fb_log_dir=/var/log/firebird
if [ -z "${TAVUDF_LOAD_NAMESPACE:-}" ] && [ "$(id -u)" -eq 0 ] && [ -d "$fb_log_dir" ] &&
   unshare --mount --propagation private true 2>/dev/null; then
    TAVUDF_LOAD_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi
udr=
if [ "${1:-}" = --udr ]; then udr=1; shift; fi
module=$1 tav_load=$2
seconds=${3:-${TAVUDF_LOAD_SECONDS:-20}}
clients=${4:-16}
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../tools/fbenv.sh
. "$src/tools/fbenv.sh"

# shellcheck source=../lib/server.sh
. "$src/test/lib/server.sh"
server_or_skip

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-load.XXXXXX")
server_pid=
stop_server() {
    [ -n "$server_pid" ] || return 0
    if kill -0 "$server_pid" 2>/dev/null; then
        server_stop "$server_pid" 30
        echo "server: stopped on SIGTERM after ${server_stop_ms} ms" >&2
    fi
    wait "$server_pid" 2>/dev/null || true
    server_pid=
    fb_release_port "${candidate:-}"
}
load_pid=
cleanup() {
    if [ -n "$load_pid" ]; then
        kill -KILL "$load_pid" 2>/dev/null || true  # its clients die with it
        wait "$load_pid" 2>/dev/null || true
    fi
    stop_server
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

mkdir "$tmp/udf" "$tmp/udr" "$tmp/lock" "$tmp/log"
if [ -n "${FB_DEBROOT:-}" ]; then
    export FB_LOG_DIR=$tmp/log
    log_dir=$tmp/log
    log_offset=0
elif [ -n "${TAVUDF_LOAD_NAMESPACE:-}" ] && mount --bind "$tmp/log" "$fb_log_dir"; then
    log_dir=$tmp/log
    log_offset=0
else
    log_dir=$fb_log_dir
    log_offset=$(cat "$fb_log_dir"/*.log 2>/dev/null | wc -c)
fi
root=$tmp/root
# The root: the legacy module in the directory of UdfAccess, or the UDR
# module in the UDR engine's; a security database of its own, where the
# password of this run is set (never in the system's).
make_root() {
    fb_make_root "$root" "$tmp/udf" || return 1
    fb_security_db "$root" || return 1
    [ -z "$udr" ] || fb_udr_dir "$root" "$tmp/udr"
}
if [ -n "$udr" ]; then
    cp "$module" "$tmp/udr/"
    declarations=$(fb_scripts_dir)/tavUDR.sql
    load_options=(--udr)
else
    cp "$module" "$tmp/udf/"
    declarations=$(fb_scripts_dir)/tavUDF.sql
    load_options=()
fi
make_root
# Lock and sort files inside the run's directory, for the embedded engine,
# the server and the clients alike.
export FIREBIRD=$root FIREBIRD_LOCK=$tmp/lock FIREBIRD_TMP=$tmp
unset ISC_USER ISC_PASSWORD

# The database, embedded, before the server runs.
db=$tmp/load.fdb
fb_isql "$root" -q -user SYSDBA > "$tmp/create.out" 2>&1 <<SQL || { cat "$tmp/create.out" >&2; exit 1; }
SET BAIL ON;
CREATE DATABASE '$db' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
INPUT '$declarations';
SQL

# A password for this run only; it is never printed.
password=$(server_password 24) || exit 1

start_server() {
    local port=$1
    fb_server_config "$root" "$port"
    # The security database is a copy of the template: set SYSDBA's
    # password in it, embedded, before the server opens it.
    printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "$password" |
        fb_isql "$root" -q -user SYSDBA "$root/$FB_SECURITY_FILE" > "$tmp/security.out" 2>&1 ||
        { cat "$tmp/security.out" >&2; return 1; }
    # Dies with this script, whatever ends it.
    fb_server "$root" > "$tmp/server.out" 2>&1 &
    server_pid=$!
    server_wait_listen "$port" "$server_pid" && return 0
    stop_server
    return 1
}

port=
for attempt in 1 2 3; do
    # fbenv's configuration appends; start each attempt from the plain root.
    rm -f "$root/firebird.conf" "$root/databases.conf"
    make_root
    candidate=$(fb_free_port) || exit 1
    if start_server "$candidate"; then port=$candidate; break; fi
    echo "server did not start on port $candidate (attempt $attempt)" >&2
done
[ -n "$port" ] || { cat "$tmp/server.out" >&2; exit 1; }
echo "server: pid $server_pid, 127.0.0.1:$port, root $root"

# In the background so that a signal to this script stops the run at once.
ISC_USER=SYSDBA ISC_PASSWORD=$password "$tav_load" run "${load_options[@]}" "localhost/$port:$db" "$seconds" "$clients" \
    ${TAVUDF_LOAD_SEED:-} &
load_pid=$!
rc=0
wait "$load_pid" || rc=$?
load_pid=

if kill -0 "$server_pid" 2>/dev/null; then
    echo "server: still running after the load"
else
    echo "server: NOT RUNNING after the load"
    rc=1
fi
stop_server
echo "server: stopped"

# What the server logged during the run (its own log in the namespace).
cat "$log_dir"/*.log "$root"/firebird.log 2>/dev/null | tail -c +$((log_offset + 1)) > "$tmp/server.log" || true
server_log_check "$tmp/server.log" "$log_dir" || rc=1
exit $rc
