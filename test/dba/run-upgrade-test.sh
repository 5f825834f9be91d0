#!/usr/bin/env bash
# run-upgrade-test.sh MODULE UDR_MODULE
#
# The README's Upgrading (upgrade-steps.sh), from release 1.4.0 (its
# tavUDR.sql, in test/dba/1.4.0/) to this one, on a private SuperServer
# with the default garbage collector: this build's modules are loaded from
# the start, so step 2 is the restart alone.
set -euo pipefail
module=$1 udr_module=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../tools/fbenv.sh
. "$src/tools/fbenv.sh"
# shellcheck source=../lib/server.sh
. "$src/test/lib/server.sh"
# shellcheck source=upgrade-steps.sh
. "$src/test/dba/upgrade-steps.sh"

server_or_skip
scripts_dir=$(fb_scripts_dir)
old_script=$src/test/dba/1.4.0/tavUDR.sql
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-upgrade.XXXXXX")
server_pid=
trap 'stop_server; rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM HUP

module_root
sysdba_pw=$(server_password) owner_pw=$(server_password) app_pw=$(server_password)
private_server SYSDBA "$sysdba_pw" OWNER "$owner_pw" APP "$app_pw" || upgrade_fail "the server did not start"
db=$tmp/upgrade.fdb
databases_conf=$root/databases.conf
dsn() { echo "127.0.0.1/$port:$db"; }

as() {
    local who=$1 pass rc=0
    shift
    case $who in SYSDBA) pass=$sysdba_pw ;; OWNER) pass=$owner_pw ;; APP) pass=$app_pw ;; esac
    fb_isql "$root" -q -user "$who" -password "$pass" "$@" "$(dsn)" 2>&1 || rc=$?
    echo "(exit status $rc)"
}
create_database() {
    fb_isql "$root" -q -user SYSDBA > "$tmp/create.out" 2>&1 <<SQL || { cat "$tmp/create.out"; upgrade_fail "database"; }
SET BAIL ON;
CREATE DATABASE '$db' USER 'OWNER' DEFAULT CHARACTER SET UTF8;
SQL
}
reopen() {
    fb_run "$root" gfix -shut single -force 0 -user SYSDBA -password "$sysdba_pw" "$(dsn)"
    fb_run "$root" gfix -online normal -user SYSDBA -password "$sysdba_pw" "$(dsn)"
}
replace_modules() { echo "(this build's modules are in place since the server started)"; }
restart_server() {
    local kept_port=$port
    server_stop "$server_pid" 10
    fb_server "$root" >> "$tmp/server.out" 2>&1 &
    server_pid=$!
    server_wait_listen "$kept_port" "$server_pid" || { cat "$tmp/server.out"; upgrade_fail "the server did not start again"; }
}
server_alive() { kill -0 "$server_pid" 2>/dev/null; }

upgrade_steps
server_log_check "$tmp/server.out" "the server's output"
