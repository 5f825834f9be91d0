#!/usr/bin/env bash
# run-upgrade-test.sh MODULE UDR_MODULE
#
# The README's Upgrading, from release 1.4.0 (its tavUDR.sql, in
# test/dba/1.4.0/) to this one, on a private SuperServer with the default
# garbage collector, as a DBA who follows it line by line:
#   0. the database as 1.4.0 left it: the routines, EXECUTE for a role, and
#      an application's expression index over a routine (1.4.0 had no index
#      guard), with rows; the first step, the check script as the owner,
#      finds it exposed: a FAIL line names the index;
#   1. made safe: the databases.conf entry, the database reopened; the
#      check passes its index checks;
#   2. the server restarted (the module files replaced: this build's);
#   3. this version's tavUDR.sql: exit status 0, the guard installed, the
#      grants as they were;
#   4. the check script as the owner: every check passes.
# After each of steps 1 to 4, two clients update the indexed rows for 3 s:
# the server must still run (a step that left the database exposed would
# crash it).  The application's user then passes every check but the
# collector's, which it cannot see.
set -euo pipefail
module=$1 udr_module=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../tools/fbenv.sh
. "$src/tools/fbenv.sh"
# shellcheck source=../lib/server.sh
. "$src/test/lib/server.sh"

if ! server_installed; then
    echo "SKIPPED: no Firebird server (firebird3.0-server)"
    exit 77
fi
sql=$(fb_scripts_dir)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-upgrade.XXXXXX")
server_pid=
trap 'stop_server; rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
fail() { echo "FAILED: $*" >&2; exit 1; }
step() { printf '\n=== %s\n' "$*"; }

module_root
sysdba_pw=$(server_password) owner_pw=$(server_password) app_pw=$(server_password)
start() {
    private_server SYSDBA "$sysdba_pw" OWNER "$owner_pw" APP "$app_pw" || fail "the server did not start"
}
start
db=$tmp/upgrade.fdb
dsn() { echo "127.0.0.1/$port:$db"; }
as() {  # as USER [isql arguments...]: output and "(exit status N)"
    local who=$1 pass rc=0
    shift
    case $who in SYSDBA) pass=$sysdba_pw ;; OWNER) pass=$owner_pw ;; APP) pass=$app_pw ;; esac
    fb_isql "$root" -q -user "$who" -password "$pass" "$@" "$(dsn)" 2>&1 || rc=$?
    echo "(exit status $rc)"
}
grants_sql="SET HEADING OFF;
SELECT TRIM(RDB\$USER) || ' ' || RDB\$USER_TYPE || ' ' || TRIM(RDB\$RELATION_NAME)
FROM RDB\$USER_PRIVILEGES WHERE RDB\$OBJECT_TYPE = 15 AND RDB\$PRIVILEGE = 'X'
  AND RDB\$GRANTOR IS DISTINCT FROM RDB\$USER ORDER BY 1;"
# load WHAT: two clients of the application update the indexed rows for
# 3 s; the server must still run and answer.
load() {
    local pids=() i end=$((SECONDS + 3))
    for i in 1 2; do
        (
            while [ $SECONDS -lt $end ]; do
                printf 'UPDATE PRICES SET X = X + 1 WHERE ID <= 50;\nCOMMIT;\n%.0s' $(seq 1 20) |
                    fb_isql "$root" -q -user APP -password "$app_pw" -role APP_ROLE "$(dsn)" \
                        > /dev/null 2>&1 || true
            done
        ) &
        pids+=($!)
    done
    wait "${pids[@]}" || true
    kill -0 "$server_pid" 2>/dev/null || fail "$1: the server died under the updates"
    as APP -role APP_ROLE <<< "SELECT 'rows ' || COUNT(*) FROM PRICES;" > "$tmp/answer.out"
    grep -q 'rows  *100' "$tmp/answer.out" || { cat "$tmp/answer.out"; fail "$1: no answer after the updates"; }
    echo "$1: the server ran through 3 s of updates"
}

step "0. the database as 1.4.0 left it; the first step finds it exposed"
fb_isql "$root" -q -user SYSDBA > "$tmp/create.out" 2>&1 <<SQL || { cat "$tmp/create.out"; fail "database"; }
SET BAIL ON;
CREATE DATABASE '$db' USER 'OWNER' DEFAULT CHARACTER SET UTF8;
SQL
sed "s/^    'PUBLIC';  -- GRANTEE:/    'APP_ROLE';  -- GRANTEE:/" "$src/test/dba/1.4.0/tavUDR.sql" > "$tmp/old.sql"
as OWNER > "$tmp/old.out" <<SQL
SET BAIL ON;
CREATE ROLE APP_ROLE;
GRANT APP_ROLE TO USER APP;
COMMIT;
INPUT '$tmp/old.sql';
SET BAIL ON;
CREATE TABLE PRICES (ID INTEGER NOT NULL PRIMARY KEY, X DOUBLE PRECISION);
COMMIT;
INSERT INTO PRICES SELECT FIRST 100 ROW_NUMBER() OVER (), 2
FROM RDB\$FIELDS A CROSS JOIN RDB\$FIELDS B;
COMMIT;
CREATE INDEX PRICES_SQUARE ON PRICES COMPUTED BY (TAV_POWER(X, 2));
GRANT SELECT, UPDATE ON PRICES TO ROLE APP_ROLE;
COMMIT;
SQL
grep -q '^(exit status 0)$' "$tmp/old.out" || { cat "$tmp/old.out"; fail "the 1.4.0 database"; }
as SYSDBA <<< "$grants_sql" > "$tmp/grants.before"
as OWNER -i "$sql/tavUDR-verify.sql" > "$tmp/check0.out"
grep -q '^FAIL  index PRICES_SQUARE may call routines under a background garbage collector' "$tmp/check0.out" &&
    grep -q '^(exit status 1)$' "$tmp/check0.out" ||
    { cat "$tmp/check0.out"; fail "the first step did not find the exposed index"; }
echo "the check as the owner: FAIL  index PRICES_SQUARE ..."

step "1. the databases.conf entry, the database reopened"
printf 'upgrade = %s\n{\n  GCPolicy = cooperative\n}\n' "$db" >> "$root/databases.conf"
# (the server reads the file again when its time has changed, to the second)
touch -d "@$(( $(date +%s) + 1 ))" "$root/databases.conf"
fb_run "$root" gfix -shut single -force 0 -user SYSDBA -password "$sysdba_pw" "$(dsn)"
fb_run "$root" gfix -online normal -user SYSDBA -password "$sysdba_pw" "$(dsn)"
as OWNER -i "$sql/tavUDR-verify.sql" > "$tmp/check1.out"
! grep -q '^FAIL  index .* may call routines' "$tmp/check1.out" || { cat "$tmp/check1.out"; fail "still exposed after step 1"; }
echo "the check as the owner: no index fails"
load "after step 1"

step "2. the server restarted"
kept_port=$port
server_stop "$server_pid" 10
fb_server "$root" >> "$tmp/server.out" 2>&1 &
server_pid=$!
server_wait_listen "$kept_port" "$server_pid" || { cat "$tmp/server.out"; fail "the server did not start again"; }
load "after step 2"

step "3. this version's tavUDR.sql"
sed "s/^    'PUBLIC';  -- GRANTEE:/    'APP_ROLE';  -- GRANTEE:/" "$sql/tavUDR.sql" > "$tmp/new.sql"
as OWNER -i "$tmp/new.sql" > "$tmp/install.out"
grep -q '^(exit status 0)$' "$tmp/install.out" && ! grep -q 'Statement failed\|WARNING' "$tmp/install.out" ||
    { cat "$tmp/install.out"; fail "the install script"; }
as SYSDBA <<< "$grants_sql" > "$tmp/grants.after"
diff "$tmp/grants.before" "$tmp/grants.after" || fail "the grants changed"
echo "the install script: exit status 0; the grants as they were ($(grep -c APP_ROLE "$tmp/grants.after") to APP_ROLE)"
load "after step 3"

step "4. the check script as the owner, then as the application's user"
as OWNER -i "$sql/tavUDR-verify.sql" > "$tmp/check4.out"
grep -q '^pass  index guard TAV_INDEX_GUARD' "$tmp/check4.out" &&
    grep -qE '^[0-9]+ passed, 0 failed' "$tmp/check4.out" && grep -q '^(exit status 0)$' "$tmp/check4.out" ||
    { cat "$tmp/check4.out"; fail "the check as the owner"; }
echo "the check as the owner: $(grep -E '^[0-9]+ passed' "$tmp/check4.out")"
as APP -role APP_ROLE -i "$sql/tavUDR-verify.sql" > "$tmp/check4.app"
[ "$(grep -c '^FAIL' "$tmp/check4.app")" -eq 1 ] &&
    grep -q '^FAIL  expression indexes may call routines (PRICES_SQUARE, ...), and only the owner' "$tmp/check4.app" ||
    { cat "$tmp/check4.app"; fail "the check as the application's user"; }
echo "the check as APP: every check but the collector's, which it cannot see"
load "after step 4"
server_log_check "$tmp/server.out" "the server's output"
