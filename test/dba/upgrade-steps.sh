# shellcheck shell=bash disable=SC2154  # the hooks and their variables are the caller's
# upgrade-steps.sh - README.md's Upgrading, from release 1.4.0 to this one,
# on a running SuperServer with the default garbage collector, as a DBA
# who follows it line by line.  Sourced by run-upgrade-test.sh (a private
# server, this build's modules from the start) and by
# test/install/deb-upgrade-in-root.sh (Debian's server in a root, the
# 1.4.0 package replaced by this one's).
#
#   upgrade_steps      runs the steps; fails (exit 1) at the first that
#                      does not go as the README says
#
#   0. the database as 1.4.0 left it: the routines, EXECUTE for a role, and
#      an application's expression index over a routine (1.4.0 had no index
#      guard), with rows; the first step, the check script as the owner,
#      finds it exposed: a FAIL line names the index;
#   1. made safe: the databases.conf entry, the database reopened; the
#      check passes its index checks;
#   2. the module files replaced, the server restarted;
#   3. this version's tavUDR.sql: exit status 0, the guard installed, the
#      grants as they were;
#   4. the check script as the owner: every check passes.
# After each of steps 1 to 4, two clients update the indexed rows for 3 s:
# the server must still run (a step that left the database exposed would
# crash it).  The application's user then passes every check but the
# collector's, which it cannot see.
#
# What the caller defines:
#   tmp                a scratch directory
#   old_script         1.4.0's tavUDR.sql
#   scripts_dir        the folder of the installed scripts: this version's,
#                      or, in a root, the package's (the previous release's
#                      until step 2 replaces it, as on a DBA's server)
#   databases_conf     the server's databases.conf;  db: the database's path
#   as USER ARGS...    isql-fb as SYSDBA, OWNER or APP (password known to
#                      the caller) on the database through the server,
#                      ARGS before it; prints its output, then
#                      "(exit status N)"
#   create_database    the empty database, owned by OWNER, UTF8
#   reopen             every attachment closed (gfix -shut single -force 0),
#                      the database back online
#   replace_modules    the new modules put where the server loads them
#   restart_server     the server stopped and started again
#   server_alive       whether the server still runs
#   after_restart      optional: what the caller checks after step 2

upgrade_fail() { echo "FAILED: $*" >&2; exit 1; }
upgrade_step() { printf '\n=== %s\n' "$*"; }

upgrade_grants_sql="SET HEADING OFF;
SELECT TRIM(RDB\$USER) || ' ' || RDB\$USER_TYPE || ' ' || TRIM(RDB\$RELATION_NAME)
FROM RDB\$USER_PRIVILEGES WHERE RDB\$OBJECT_TYPE = 15 AND RDB\$PRIVILEGE = 'X'
  AND RDB\$GRANTOR IS DISTINCT FROM RDB\$USER ORDER BY 1;"

# upgrade_load WHEN: two clients of the application update the indexed rows
# for 3 s; the server must still run and answer.
upgrade_load() {
    local pids=() i end=$((SECONDS + 3))
    for i in 1 2; do
        (
            while [ $SECONDS -lt $end ]; do
                printf 'UPDATE PRICES SET X = X + 1 WHERE ID <= 50;\nCOMMIT;\n%.0s' $(seq 1 20) |
                    as APP -role APP_ROLE > /dev/null 2>&1 || true
            done
        ) &
        pids+=($!)
    done
    wait "${pids[@]}" || true
    server_alive || upgrade_fail "$1: the server died under the updates"
    as APP -role APP_ROLE <<< "SELECT 'rows ' || COUNT(*) FROM PRICES;" > "$tmp/answer.out"
    grep -q 'rows  *100' "$tmp/answer.out" || { cat "$tmp/answer.out"; upgrade_fail "$1: no answer after the updates"; }
    echo "$1: the server ran through 3 s of updates"
}

# upgrade_for_role SCRIPT OUT: SCRIPT with its GRANTEE line set to the
# application's role, as the README has the DBA edit it.
upgrade_for_role() {
    sed "s/^    'PUBLIC';  -- GRANTEE:/    'APP_ROLE';  -- GRANTEE:/" "$1" > "$2"
    grep -q "^    'APP_ROLE';  -- GRANTEE:" "$2" || upgrade_fail "$1 has no GRANTEE line to edit"
}

upgrade_steps() {
    upgrade_step "0. the database as 1.4.0 left it; the first step finds it exposed"
    create_database
    upgrade_for_role "$old_script" "$tmp/old.sql"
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
    grep -q '^(exit status 0)$' "$tmp/old.out" || { cat "$tmp/old.out"; upgrade_fail "the 1.4.0 database"; }
    as SYSDBA <<< "$upgrade_grants_sql" > "$tmp/grants.before"
    as OWNER -i "$scripts_dir/tavUDR-verify.sql" > "$tmp/check0.out"
    grep -q '^FAIL  index PRICES_SQUARE may call routines under a background garbage collector' "$tmp/check0.out" &&
        grep -q '^(exit status 1)$' "$tmp/check0.out" ||
        { cat "$tmp/check0.out"; upgrade_fail "the first step did not find the exposed index"; }
    echo "the check as the owner: FAIL  index PRICES_SQUARE ..."

    upgrade_step "1. the databases.conf entry, the database reopened"
    printf 'upgrade = %s\n{\n  GCPolicy = cooperative\n}\n' "$db" >> "$databases_conf"
    # (the server reads the file again when its time has changed, to the second)
    touch -d "@$(( $(date +%s) + 1 ))" "$databases_conf"
    reopen
    as OWNER -i "$scripts_dir/tavUDR-verify.sql" > "$tmp/check1.out"
    ! grep -q '^FAIL  index .* may call routines' "$tmp/check1.out" ||
        { cat "$tmp/check1.out"; upgrade_fail "still exposed after step 1"; }
    echo "the check as the owner: no index fails"
    upgrade_load "after step 1"

    upgrade_step "2. the module files replaced, the server restarted"
    replace_modules
    restart_server
    if declare -F after_restart >/dev/null; then after_restart; fi
    upgrade_load "after step 2"

    upgrade_step "3. this version's tavUDR.sql"
    upgrade_for_role "$scripts_dir/tavUDR.sql" "$tmp/new.sql"
    as OWNER -i "$tmp/new.sql" > "$tmp/install.out"
    grep -q '^(exit status 0)$' "$tmp/install.out" && ! grep -q 'Statement failed\|WARNING' "$tmp/install.out" ||
        { cat "$tmp/install.out"; upgrade_fail "the install script"; }
    as SYSDBA <<< "$upgrade_grants_sql" > "$tmp/grants.after"
    diff "$tmp/grants.before" "$tmp/grants.after" || upgrade_fail "the grants changed"
    echo "the install script: exit status 0; the grants as they were ($(grep -c APP_ROLE "$tmp/grants.after") to APP_ROLE)"
    upgrade_load "after step 3"

    upgrade_step "4. the check script as the owner, then as the application's user"
    as OWNER -i "$scripts_dir/tavUDR-verify.sql" > "$tmp/check4.out"
    grep -q '^pass  index guard TAV_INDEX_GUARD' "$tmp/check4.out" &&
        grep -qE '^[0-9]+ passed, 0 failed' "$tmp/check4.out" && grep -q '^(exit status 0)$' "$tmp/check4.out" ||
        { cat "$tmp/check4.out"; upgrade_fail "the check as the owner"; }
    echo "the check as the owner: $(grep -E '^[0-9]+ passed' "$tmp/check4.out")"
    as APP -role APP_ROLE -i "$scripts_dir/tavUDR-verify.sql" > "$tmp/check4.app"
    [ "$(grep -c '^FAIL' "$tmp/check4.app")" -eq 1 ] &&
        grep -q '^FAIL  expression indexes may call routines (PRICES_SQUARE, ...), and only the owner' "$tmp/check4.app" ||
        { cat "$tmp/check4.app"; upgrade_fail "the check as the application's user"; }
    echo "the check as APP: every check but the collector's, which it cannot see"
    upgrade_load "after step 4"
}
