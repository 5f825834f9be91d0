#!/usr/bin/env bash
# run-dba-test.sh MODULE UDR_MODULE VERSION legacy|udr
#
# A DBA's day with one module's scripts of sql/ (legacy:
# tavUDF*.sql with the built tavUDF.so; udr: tavUDR*.sql with libtavUDR.so)
# on a private SuperServer over TCP, with users of its own security database: OWNER (who
# owns the database), APP and CLERK (ordinary users).  VERSION is CMake's
# PROJECT_VERSION.
#
#   1. the 1.0.0 scripts (test/dba/1.0.0/) declare the functions, which
#      grant nothing, and test/dba/dependants.sql adds one object of each
#      kind that calls them; APP is refused ("no permission for EXECUTE
#      access"), directly and in every check of the check script;
#   2. CLERK, neither owner nor admin, runs the install script: its own
#      message, nothing changed;
#   3. the upgrade: OWNER runs the install script while an application
#      (SYSDBA) stays attached that has called every function; the
#      application and every dependant answer as before, the functions'
#      comments carry VERSION, every function of the module is granted to
#      PUBLIC, and APP passes every check of the check script; a second run
#      changes nothing of that; the server is still running;
#   4. the drop script refuses while the dependants exist, naming each,
#      and changes nothing; without them it drops everything; run again it
#      has nothing to do;
#   5. tavUDF.sql over a routine of one of its names refuses, having
#      declared nothing; the install script over declarations of the owner
#      under its names that are not its own (another entry point, module
#      or type, a PSQL function) refuses, naming each, and changes none;
#      a first install, with CLERK attached, the GRANTEE line naming a
#      role (with a double quote in its name): APP passes the checks with ROLE, is refused
#      without it; the unedited script run again keeps the role's grants
#      alone; GRANTEE lines naming no role are refused before anything
#      changes;
#   5a. CLERK with the RDB$ADMIN role runs it (on Firebird 4 and later also
#      with RDB$ADMIN as a default role);
#   5b. (legacy) tavUDF-power-builtin.sql, twice: APP may call POWER;
#   6. each install script holds VERSION once;
#   7. each script of the module, run as the README shows (isql -i without
#      -q, the login from ISC_USER and ISC_PASSWORD), exits non-zero where
#      it cannot connect: a database that does not exist, a wrong password.
# Prints SKIPPED and exits 77 without a Firebird server.  With FB_DEBROOT
# set the server is the engine of that Debian root (test/engine.sh).
set -euo pipefail
module=$1 udr_module=$2 version=$3 kind=$4
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../tools/fbenv.sh
. "$src/tools/fbenv.sh"
# shellcheck source=../lib/server.sh
. "$src/test/lib/server.sh"

server_or_skip
case $kind in
    legacy) base=tavUDF prefix=tavUDF entry_where="RDB\$LEGACY_FLAG = 1" ;;
    udr) base=tavUDR prefix=tavUDR entry_where="RDB\$ENTRYPOINT STARTING WITH 'tavUDR!'" ;;
    *) echo "run-dba-test.sh: legacy or udr, not $kind" >&2; exit 2 ;;
esac
# The DBA's scripts, sql/ of the source tree.
sql=$(fb_scripts_dir)
install=$sql/$base.sql drop=$sql/$base-drop.sql verify=$sql/$base-verify.sql

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-dba.XXXXXX")
server_pid= holder_pid=
cleanup() {
    exec 7>&- 2>/dev/null || true
    if [ -n "$holder_pid" ]; then kill -KILL "$holder_pid" 2>/dev/null || true; fi
    stop_server
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() { echo "FAILED: $*" >&2; exit 1; }
step() { printf '\n=== %s\n' "$*"; }

module_root
sysdba_pw=$(server_password) owner_pw=$(server_password) app_pw=$(server_password) clerk_pw=$(server_password)

# The server, its security database a fresh copy with this run's users.
private_server SYSDBA "$sysdba_pw" OWNER "$owner_pw" APP "$app_pw" CLERK "$clerk_pw" ||
    fail "the server did not start"
db=$tmp/dba.fdb
dsn=127.0.0.1/$port:$db
echo "server: pid $server_pid, 127.0.0.1:$port; $kind scripts"

# as USER [isql arguments...]: isql over TCP as that user; output and
# "(exit status N)" on stdout.
as() {
    local who=$1 pass rc=0
    shift
    case $who in
        SYSDBA) pass=$sysdba_pw ;; OWNER) pass=$owner_pw ;; APP) pass=$app_pw ;; CLERK) pass=$clerk_pw ;;
    esac
    fb_isql "$root" -q -user "$who" -password "$pass" "$@" "$dsn" 2>&1 || rc=$?
    echo "(exit status $rc)"
}
ok_run() { grep -q '^(exit status 0)$' "$1" && ! grep -q 'Statement failed' "$1" || { cat "$1"; fail "$2"; }; }
# install_run OUT WHAT: the install script's run went through.  The UDR
# script over the dependants' expression indexes, under this server's
# background collector, declares everything and then fails on purpose,
# naming them (exit status 1, one failed statement: its last).
install_run() {
    if [ "$kind" = udr ]; then
        grep -q '^(exit status 1)$' "$1" && [ "$(grep -c 'Statement failed' "$1")" -eq 1 ] &&
            grep -q 'tavUDR.sql is done, but 2 indexes can crash the server' "$1" &&
            grep -q '^WARNING: an expression index that may call a routine: PEOPLE_DOC_100 *$' "$1" ||
            { cat "$1"; fail "$2"; }
    else
        ok_run "$@"
    fi
}
refused_run() { ! grep -q '^(exit status 0)$' "$1" || { cat "$1"; fail "$2 (exit status 0)"; }; }
has() { grep -qF -- "$2" "$1" || { cat "$1"; fail "$3: no \"$2\""; }; }

# The module's functions, their comments and who may execute them.
state_sql="SET LIST OFF;
SELECT CAST(TRIM(F.RDB\$FUNCTION_NAME) AS VARCHAR(20)) AS NAME,
       CAST(TRIM(COALESCE(F.RDB\$MODULE_NAME, 'UDR')) AS VARCHAR(10)) AS MODULE,
       CAST(F.RDB\$DESCRIPTION AS VARCHAR(120)) AS COMMENT_TEXT,
       (SELECT CAST(LIST(TRIM(P.RDB\$USER), ',') AS VARCHAR(200)) FROM RDB\$USER_PRIVILEGES P
        WHERE P.RDB\$RELATION_NAME = F.RDB\$FUNCTION_NAME AND P.RDB\$OBJECT_TYPE = 15
          AND P.RDB\$PRIVILEGE = 'X' AND P.RDB\$USER <> F.RDB\$OWNER_NAME) AS GRANTED
FROM RDB\$FUNCTIONS F WHERE F.RDB\$SYSTEM_FLAG = 0 AND F.RDB\$PACKAGE_NAME IS NULL
  AND $entry_where ORDER BY 1;
SELECT COUNT(*) AS FUNCTIONS FROM RDB\$FUNCTIONS WHERE RDB\$SYSTEM_FLAG = 0;"
state() { as SYSDBA <<< "$state_sql" | grep -v '^(exit status 0)$'; }

# The check script's verdict, "N passed, M failed"; all_pass and none_pass
# OUT WHAT fail unless it says so.
checks() {  # checks OUT
    sed -n 's/^\([0-9][0-9]* passed, [0-9][0-9]* failed\).*/\1/p' "$1" | tail -n 1
}
all_pass() {
    [[ $(checks "$1") =~ ^[1-9][0-9]*\ passed,\ 0\ failed$ ]] && ! grep -q '^FAIL' "$1" ||
        { cat "$1"; fail "$2: not every check passed"; }
}
# all_pass_but_collector OUT WHAT: for an ordinary user of the UDR module
# where the dependants' expression indexes call routines: every check but
# the one such a user cannot make, how the collector runs, which fails.
all_pass_but_collector() {
    if [ "$kind" != udr ]; then all_pass "$@"; return; fi
    [[ $(checks "$1") =~ ^[1-9][0-9]*\ passed,\ 1\ failed$ ]] &&
        [ "$(grep -c '^FAIL' "$1")" -eq 1 ] &&
        grep -q '^FAIL  expression indexes may call routines (PEOPLE_DOC_100, ...), and only the owner' "$1" ||
        { cat "$1"; fail "$2: not every check but the collector's passed"; }
}
none_pass() {  # every call refused; the audits of the declarations and the index guard, which only read them, pass
    { grep -q '^FAIL' "$1" && ! grep '^pass' "$1" | grep -qvE '^pass  *(declaration|index guard) '; } ||
        { cat "$1"; fail "$2: a check passed"; }
}

step "1. the 1.0.0 scripts, the dependants; APP is refused"
fb_isql "$root" -q -user SYSDBA > "$tmp/create.out" 2>&1 <<SQL || { cat "$tmp/create.out"; fail "database"; }
SET BAIL ON;
CREATE DATABASE '$db' USER 'OWNER' DEFAULT CHARACTER SET UTF8;
SQL
as OWNER <<SQL > "$tmp/old.out"
SET BAIL ON;
INPUT '$src/test/dba/1.0.0/$base.sql';
INPUT '$src/test/dba/dependants.sql';
CREATE ROLE APP_ROLE;
CREATE ROLE "Quoted ""Role""";
GRANT APP_ROLE TO USER APP;
GRANT "Quoted ""Role""" TO USER APP;
GRANT SELECT ON PEOPLE TO PUBLIC;
COMMIT;
SQL
ok_run "$tmp/old.out" "the 1.0.0 script and the dependants"
if [ "$kind" = legacy ]; then
    # A module name spelled with its suffix, which the upgrade makes plain.
    as OWNER > "$tmp/old.out" <<'SQL'
ALTER EXTERNAL FUNCTION LIMPA_100 ENTRY_POINT 'Limpa' MODULE_NAME 'tavUDF.so';
COMMIT;
SQL
    ok_run "$tmp/old.out" "LIMPA_100 on tavUDF.so"
fi
as OWNER -i "$src/test/dba/dependants-check.sql" > "$tmp/answers.before"
ok_run "$tmp/answers.before" "the dependants' answers"
state > "$tmp/state.old"
as APP <<< "SELECT TAV_POWER(2, 3) FROM RDB\$DATABASE;" > "$tmp/app.refused"
# Firebird 6.0 names the function with its schema, "PUBLIC"."TAV_POWER".
grep -qE 'no permission for EXECUTE access to FUNCTION ("PUBLIC"\.)?"?TAV_POWER' "$tmp/app.refused" ||
    { cat "$tmp/app.refused"; fail "APP before the grant: not refused EXECUTE on TAV_POWER"; }
as APP -i "$verify" > "$tmp/verify.refused"
echo "APP's check script before the grant: $(checks "$tmp/verify.refused")"
none_pass "$tmp/verify.refused" "APP's check script before the grant"
has "$tmp/verify.refused" "335544352" "APP's check script before the grant"

step "2. CLERK, neither owner nor admin, runs $base.sql"
as CLERK -i "$install" > "$tmp/clerk.out"
refused_run "$tmp/clerk.out" "CLERK's run"
has "$tmp/clerk.out" "$base.sql changed nothing: CLERK is neither the owner of the database nor an administrator" "CLERK's run"
state > "$tmp/state.clerk"
cmp -s "$tmp/state.old" "$tmp/state.clerk" || { diff "$tmp/state.old" "$tmp/state.clerk"; fail "CLERK's run changed the declarations"; }
grep -F 'changed nothing' "$tmp/clerk.out"

step "3. the upgrade, with an application attached that has called every function"
holder_sql="SELECT TAV_POWER(1.5, 2) AS P, FDOM(TIMESTAMP '2024-02-29 13:45:10.1234') AS F,
       LIMPA('a-b.9') AS L, LIMPA_100('x y') AS L100, CAST(STRBLOB('blob') AS VARCHAR(10)) AS S
FROM RDB\$DATABASE;
SELECT 'holder ' || COUNT(*) AS STATE FROM PEOPLE_V;"
mkfifo "$tmp/holder.in"
fb_isql "$root" -q -user SYSDBA -password "$sysdba_pw" "$dsn" < "$tmp/holder.in" > "$tmp/holder.out" 2>&1 &
holder_pid=$!
exec 7> "$tmp/holder.in"
holder() {  # holder TAG: the application's statements again, until TAG shows
    printf '%s\nSELECT '\''%s'\'' AS TAG FROM RDB$DATABASE;\n' "$holder_sql" "$1" >&7
    for _ in $(seq 1 300); do
        grep -q "^$1" "$tmp/holder.out" 2>/dev/null && return 0
        kill -0 "$holder_pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$tmp/holder.out"
    fail "the application did not answer ($1)"
}
holder ready-1
as OWNER -i "$install" > "$tmp/upgrade.out"
install_run "$tmp/upgrade.out" "the upgrade"
holder ready-2
state > "$tmp/state.new"
cat "$tmp/state.new"
as OWNER -i "$src/test/dba/dependants-check.sql" > "$tmp/answers.after"
cmp -s "$tmp/answers.before" "$tmp/answers.after" ||
    { diff "$tmp/answers.before" "$tmp/answers.after"; fail "the dependants answer otherwise"; }
echo "dependants: the same answers and plans"
# Every function of the module: its module name plain, its comment with the
# version, EXECUTE for PUBLIC.
module_name=tavUDF
[ "$kind" = legacy ] || module_name=UDR
awk -v want="$prefix $version: " -v module="$module_name" '
    /^[A-Z_0-9]+ / && $1 != "NAME" {
        n++
        if (index($0, want) == 0 || $NF != "PUBLIC" || $2 != module) { bad++; print "not upgraded: " $0 }
    }
    END { printf "%d functions with \"%s...\" and EXECUTE for PUBLIC\n", n - bad, want; exit !(n >= 5 && bad == 0) }' \
    "$tmp/state.new" || fail "comments or grants"
as APP -i "$verify" > "$tmp/verify.app"
echo "APP's check script: $(checks "$tmp/verify.app")"
all_pass_but_collector "$tmp/verify.app" "APP's check script after the grant"

step "3a. run again: nothing changes"
as OWNER -i "$install" > "$tmp/rerun.out"
install_run "$tmp/rerun.out" "the second run"
holder ready-3
state > "$tmp/state.rerun"
cmp -s "$tmp/state.new" "$tmp/state.rerun" || { diff "$tmp/state.new" "$tmp/state.rerun"; fail "the second run changed the declarations"; }
as OWNER -i "$src/test/dba/dependants-check.sql" > "$tmp/answers.rerun"
cmp -s "$tmp/answers.before" "$tmp/answers.rerun" || fail "the dependants answer otherwise after the second run"
exec 7>&-
wait "$holder_pid" || true
holder_pid=
# The application's three answers are the same.
grep -v '^ready-[123]\|^TAG\|^=\+\|^$' "$tmp/holder.out" | sort | uniq -c | awk '$1 != 3 { bad++; print } END { exit bad > 0 }' ||
    { cat "$tmp/holder.out"; fail "the application's answers changed"; }
! grep -q 'Statement failed' "$tmp/holder.out" || { cat "$tmp/holder.out"; fail "the application got an error"; }
kill -0 "$server_pid" 2>/dev/null || fail "the server is NOT RUNNING"
echo "the application: the same answers three times; the server is running"

step "4. the drop script with the dependants in place, then without them"
as OWNER -i "$drop" > "$tmp/drop.refused"
refused_run "$tmp/drop.refused" "the drop script with dependants"
for used in "FDOM is used by FUNCTION MONTH_OF" "FDOM is used by INDEX PEOPLE_MONTH of TABLE PEOPLE" \
            "FDOM is used by column BORN_MONTH of VIEW PEOPLE_V" "LIMPA is used by DOMAIN CLEAN_DOC" \
            "LIMPA is used by PACKAGE BODY DOCS" "LIMPA is used by TRIGGER PEOPLE_BI" \
            "LIMPA_100 is used by computed column DOC_100 of TABLE PEOPLE" \
            "STRBLOB is used by TRIGGER PEOPLE_BI" \
            "TAV_POWER is used by CHECK constraint PEOPLE_RATE of TABLE PEOPLE" \
            "TAV_POWER is used by PROCEDURE GROWTH" "$base-drop.sql changed nothing: 13 uses"; do
    has "$tmp/drop.refused" "$used" "the drop script's refusal"
done
grep -E 'used by|changed nothing' "$tmp/drop.refused" | sed 's/[[:space:]]*$//'
state > "$tmp/state.drop"
cmp -s "$tmp/state.new" "$tmp/state.drop" || { diff "$tmp/state.new" "$tmp/state.drop"; fail "the refused drop changed something"; }
as OWNER <<'SQL' > "$tmp/undepend.out"
SET BAIL ON;
DROP VIEW PEOPLE_V; DROP PROCEDURE GROWTH; DROP FUNCTION MONTH_OF;
DROP PACKAGE BODY DOCS; DROP PACKAGE DOCS; DROP TABLE PEOPLE; DROP DOMAIN CLEAN_DOC;
COMMIT;
SQL
ok_run "$tmp/undepend.out" "dropping the dependants"
as OWNER -i "$drop" > "$tmp/drop.out"
ok_run "$tmp/drop.out" "the drop script"
has "$tmp/drop.out" "dropped: TAV_POWER" "the drop script"
state > "$tmp/state.dropped"

grep -q '^ *0 *$' "$tmp/state.dropped" || { cat "$tmp/state.dropped"; fail "functions left after the drop"; }
as OWNER -i "$drop" > "$tmp/drop.again"
ok_run "$tmp/drop.again" "the drop script run again"
! grep -q 'dropped' "$tmp/drop.again" || fail "the second drop dropped something"
echo "dropped: $(grep -c 'dropped:' "$tmp/drop.out") functions; run again: nothing to do"

step "5. GRANTEE lines naming a role; a name declared otherwise"
# tavUDF.sql over a routine of the same name: it stops there, and the
# functions it had declared before it met that name are gone again.
as OWNER > "$tmp/otherwise.out" <<'SQL'
CREATE FUNCTION STRBLOB (S VARCHAR(8191)) RETURNS BLOB SUB_TYPE TEXT
  EXTERNAL NAME 'tavUDR!StrBlob' ENGINE UDR;
COMMIT;
SQL
ok_run "$tmp/otherwise.out" "a routine STRBLOB"
as OWNER -i "$sql/tavUDF.sql" > "$tmp/otherwise.out"
refused_run "$tmp/otherwise.out" "tavUDF.sql over a routine STRBLOB"
has "$tmp/otherwise.out" "declared otherwise, left alone: STRBLOB of OWNER, a routine (e.g. of tavUDR.sql)" \
    "tavUDF.sql over a routine STRBLOB"
has "$tmp/otherwise.out" "tavUDF.sql changed nothing: 1 of its names declared otherwise" \
    "tavUDF.sql over a routine STRBLOB"
as SYSDBA > "$tmp/otherwise.left" <<'SQL'
SET LIST ON;
SELECT COUNT(*) AS DECLARED, MIN(TRIM(RDB$FUNCTION_NAME)) AS NAME FROM RDB$FUNCTIONS WHERE RDB$SYSTEM_FLAG = 0;
DROP FUNCTION STRBLOB;
COMMIT;
SQL
has "$tmp/otherwise.left" "DECLARED                        1" "after the refusal"
has "$tmp/otherwise.left" "NAME                            STRBLOB" "after the refusal"
echo "tavUDF.sql over a routine STRBLOB: refused, nothing declared"
# Declarations of the database's owner under the install script's names that
# are not the script's own, one reason each, and each line it must name it
# with: the script refuses them all and changes none.
if [ "$kind" = udr ]; then
    otherwise=(
        "CREATE FUNCTION TAV_POWER (X DOUBLE PRECISION, Y DOUBLE PRECISION) RETURNS DOUBLE PRECISION
           EXTERNAL NAME 'tavUDR!Power!x' ENGINE UDR;
         |TAV_POWER of OWNER, a UDR routine on another entry point than tavUDR!Power"
        "CREATE FUNCTION TAV_POWER_N18_4 (X DOUBLE PRECISION, Y DOUBLE PRECISION) RETURNS DOUBLE PRECISION
           EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;
         |TAV_POWER_N18_4 of OWNER, a routine on tavUDR!Power: its argument X is DOUBLE PRECISION, not NUMERIC(18,4)"
        "CREATE FUNCTION LIMPA_100 (\"s \"\"x\"\" 1\" VARCHAR(10) CHARACTER SET NONE)
           RETURNS VARCHAR(100) CHARACTER SET NONE EXTERNAL NAME 'tavUDR!Limpa' ENGINE UDR;
         |LIMPA_100 of OWNER, a routine on tavUDR!Limpa: its argument \"s \"\"x\"\" 1\" is VARCHAR(10) CHARACTER SET NONE, not VARCHAR(100) CHARACTER SET NONE"
        "CREATE FUNCTION LIMPA (S VARCHAR(32765) CHARACTER SET NONE)
           RETURNS VARCHAR(32765) CHARACTER SET WIN1252 EXTERNAL NAME 'tavUDR!Limpa' ENGINE UDR;
         |LIMPA of OWNER, a routine on tavUDR!Limpa: its result is VARCHAR(32765) CHARACTER SET WIN1252, not VARCHAR(32765) CHARACTER SET NONE"
        "CREATE FUNCTION STRBLOB (S VARCHAR(100)) RETURNS BLOB SUB_TYPE TEXT
           EXTERNAL NAME 'tavUDR!StrBlob' ENGINE UDR;
         |STRBLOB of OWNER, a routine on tavUDR!StrBlob: its argument S is VARCHAR(100) CHARACTER SET UTF8, not VARCHAR(8191)"
    )
else
    otherwise=(
        "DECLARE EXTERNAL FUNCTION TAV_POWER DOUBLE PRECISION BY DESCRIPTOR, DOUBLE PRECISION BY DESCRIPTOR,
           FLOAT BY DESCRIPTOR RETURNS PARAMETER 3 ENTRY_POINT 'Power' MODULE_NAME 'tavUDF';
         |TAV_POWER of OWNER, a legacy function on Power of tavUDF: its arguments or result are not those that tavUDF.sql declares"
        "DECLARE EXTERNAL FUNCTION LIMPA_100 CSTRING(100) CHARACTER SET NONE NULL, CSTRING(10) CHARACTER SET NONE
           RETURNS PARAMETER 2 ENTRY_POINT 'Limpa' MODULE_NAME 'tavUDF';
         |LIMPA_100 of OWNER, a legacy function on Limpa of tavUDF: its arguments or result are not those that tavUDF.sql declares"
        "DECLARE EXTERNAL FUNCTION LIMPA CSTRING(32767) CHARACTER SET NONE NULL, CSTRING(32767) CHARACTER SET NONE
           RETURNS PARAMETER 2 ENTRY_POINT 'Limpa' MODULE_NAME 'tavUDF_old';
         |LIMPA of OWNER, a legacy function of another module"
        "DECLARE EXTERNAL FUNCTION STRBLOB CSTRING(32767) CHARACTER SET NONE, BLOB
           RETURNS PARAMETER 2 ENTRY_POINT 'strblob' MODULE_NAME 'tavUDF';
         |STRBLOB of OWNER, a legacy function on another entry point than StrBlob"
    )
fi
otherwise+=(
    "SET TERM ^; CREATE FUNCTION FDOM (TS TIMESTAMP) RETURNS TIMESTAMP AS BEGIN RETURN TS; END^ SET TERM ;^
     |FDOM of OWNER, a PSQL function"
)
declared_sql="SET LIST OFF;
SELECT TRIM(F.RDB\$FUNCTION_NAME) || ' ' || COALESCE(TRIM(F.RDB\$ENTRYPOINT), 'PSQL') || ' '
       || COALESCE(CAST(F.RDB\$DESCRIPTION AS VARCHAR(100)), 'no comment') || ': '
       || (SELECT CAST(LIST(A.RDB\$ARGUMENT_POSITION || ' ' || COALESCE(A.RDB\$FIELD_TYPE, -1) || ' '
                            || COALESCE(A.RDB\$FIELD_LENGTH, -1) || ' ' || COALESCE(A.RDB\$MECHANISM, -1), ', ')
                       AS VARCHAR(200))
           FROM RDB\$FUNCTION_ARGUMENTS A WHERE A.RDB\$FUNCTION_NAME = F.RDB\$FUNCTION_NAME) AS DECLARED
FROM RDB\$FUNCTIONS F WHERE F.RDB\$SYSTEM_FLAG = 0 ORDER BY 1;"
{ echo 'SET BAIL ON;'; for row in "${otherwise[@]}"; do echo "${row%|*}"; done; echo 'COMMIT;'; } |
    as OWNER > "$tmp/otherwise.out"
ok_run "$tmp/otherwise.out" "the owner's declarations otherwise"
as SYSDBA <<< "$declared_sql" > "$tmp/otherwise.before"
as OWNER -i "$install" > "$tmp/otherwise.out"
refused_run "$tmp/otherwise.out" "$base.sql over the owner's declarations otherwise"
for row in "${otherwise[@]}"; do
    has "$tmp/otherwise.out" "declared otherwise, left alone: ${row##*|}" "$base.sql over the owner's declarations otherwise"
done
as SYSDBA <<< "$declared_sql" > "$tmp/otherwise.after"
cmp -s "$tmp/otherwise.before" "$tmp/otherwise.after" ||
    { diff "$tmp/otherwise.before" "$tmp/otherwise.after"; fail "$base.sql changed the owner's declarations otherwise"; }
grep 'declared otherwise' "$tmp/otherwise.out" | sed 's/[[:space:]]*$//'
as OWNER > "$tmp/otherwise.out" <<'SQL'
SET BAIL ON;
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE NAME VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE RDB$SYSTEM_FLAG = 0 INTO NAME DO
    EXECUTE STATEMENT 'DROP FUNCTION ' || NAME;
END^
SET TERM ;^
COMMIT;
SQL
ok_run "$tmp/otherwise.out" "dropping the owner's declarations otherwise"
echo "$base.sql over the owner's ${#otherwise[@]} declarations otherwise: refused, each named, none changed"
grantee() {  # grantee NAME FILE: the install script with NAME on its GRANTEE line
    sed "s/^    'PUBLIC';  -- GRANTEE:/    '$1';  -- GRANTEE:/" "$install" > "$2"
    cmp -s "$install" "$2" && fail "no GRANTEE line in $install"
    return 0
}
long=$(printf 'R%.0s' $(seq 1 100))
for bad in "NO_SUCH_ROLE" "app_role" "APP_ROLE\" TO PUBLIC; --" "x'' || ''y" "$long"; do
    grantee "$bad" "$tmp/bad.sql"
    as OWNER -i "$tmp/bad.sql" > "$tmp/bad.out"
    refused_run "$tmp/bad.out" "GRANTEE $bad"
    has "$tmp/bad.out" "$base.sql changed nothing: the GRANTEE is neither PUBLIC nor an existing role" "GRANTEE $bad"
done
state > "$tmp/state.bad"
grep -q '^ *0 *$' "$tmp/state.bad" || { cat "$tmp/state.bad"; fail "a refused GRANTEE declared something"; }
echo "GRANTEE of no role: refused, nothing declared"
# A first install, with another user attached.
mkfifo "$tmp/clerk.in"
fb_isql "$root" -q -user CLERK -password "$clerk_pw" "$dsn" < "$tmp/clerk.in" > "$tmp/clerk.attached" 2>&1 &
holder_pid=$!
exec 7> "$tmp/clerk.in"
echo "SELECT 'attached' AS STATE FROM RDB\$DATABASE;" >&7
for _ in $(seq 1 300); do grep -q '^attached' "$tmp/clerk.attached" && break; sleep 0.1; done
grep -q '^attached' "$tmp/clerk.attached" || { cat "$tmp/clerk.attached"; fail "CLERK did not attach"; }
grantee 'Quoted "Role"' "$tmp/role.sql"
as OWNER -i "$tmp/role.sql" > "$tmp/role.out"
ok_run "$tmp/role.out" "GRANTEE Quoted \"Role\" (a first install, CLERK attached)"
exec 7>&-
wait "$holder_pid" || true
holder_pid=
echo "a first install with CLERK attached: done"
as APP -role '"Quoted ""Role"""' -i "$verify" > "$tmp/verify.role"
echo "APP with the role: $(checks "$tmp/verify.role")"
all_pass "$tmp/verify.role" "APP with the role"
as APP -i "$verify" > "$tmp/verify.norole"
echo "APP without it: $(checks "$tmp/verify.norole")"
none_pass "$tmp/verify.norole" "APP without the role"
# The script again as it ships (GRANTEE PUBLIC), as for an upgrade: the
# grants it finds stay, to the role alone.
state > "$tmp/state.role"
as OWNER -i "$install" > "$tmp/rerun.out"
ok_run "$tmp/rerun.out" "the unedited script over role-only grants"
state > "$tmp/state.rerun"
cmp -s "$tmp/state.role" "$tmp/state.rerun" ||
    { diff "$tmp/state.role" "$tmp/state.rerun"; fail "the re-run changed the grants"; }
as APP -i "$verify" > "$tmp/verify.rerun"
none_pass "$tmp/verify.rerun" "APP without the role, after the re-run"
echo "the script as it ships, run again: the grants as they were, APP without the role refused"

step "5a. CLERK as an administrator: with ROLE RDB\$ADMIN; on Firebird 4 and later also by default"
as OWNER <<'SQL' > "$tmp/admin.out"
GRANT RDB$ADMIN TO USER CLERK;
COMMIT;
SQL
ok_run "$tmp/admin.out" "GRANT RDB\$ADMIN"
as CLERK -role RDB\$ADMIN -i "$install" > "$tmp/admin.out"
ok_run "$tmp/admin.out" "CLERK with ROLE RDB\$ADMIN"
echo "CLERK with ROLE RDB\$ADMIN: done"
engine=$(as SYSDBA <<< "SET LIST ON; SELECT RDB\$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') AS V FROM RDB\$DATABASE;" |
         sed -n 's/^V *\([0-9]*\)\..*/\1/p')
if [ "${engine:-3}" -ge 4 ]; then
    as OWNER <<'SQL' > "$tmp/admin.out"
REVOKE RDB$ADMIN FROM USER CLERK;
GRANT DEFAULT RDB$ADMIN TO USER CLERK;
COMMIT;
SQL
    ok_run "$tmp/admin.out" "GRANT DEFAULT RDB\$ADMIN"
    as CLERK -i "$install" > "$tmp/admin.out"
    ok_run "$tmp/admin.out" "CLERK with RDB\$ADMIN as a default role"
    echo "CLERK with RDB\$ADMIN as a default role (Firebird $engine): done"
fi

scripts=("$install")
if [ "$kind" = legacy ]; then
    step "5b. tavUDF-power-builtin.sql, twice: POWER for APP too"
    scripts+=("$sql/tavUDF-power-builtin.sql")
    as OWNER -i "$sql/tavUDF-power-builtin.sql" > "$tmp/power.out"
    as OWNER -i "$sql/tavUDF-power-builtin.sql" >> "$tmp/power.out"
    ok_run "$tmp/power.out" "tavUDF-power-builtin.sql"
    as APP <<'SQL' > "$tmp/power.app"
SET LIST ON;
SELECT POWER(2, 10) AS POWER_2_10, POWER('abc', 2) AS POWER_TEXT FROM RDB$DATABASE;
SELECT CAST(RDB$DESCRIPTION AS VARCHAR(120)) AS COMMENT_TEXT FROM RDB$FUNCTIONS
WHERE RDB$FUNCTION_NAME = 'POWER';
SQL
    ok_run "$tmp/power.app" "APP calling POWER"
    has "$tmp/power.app" "POWER_TEXT                      <null>" "APP calling POWER"
    has "$tmp/power.app" "COMMENT_TEXT                    tavUDF $version: " "POWER's comment"
    grep -E 'POWER_|COMMENT_TEXT' "$tmp/power.app" | sed 's/[[:space:]]*$//'
fi

step "6. the version, once in each install script"
for script in "${scripts[@]}"; do
    n=$(grep -c -F "'$version'" "$script" || true)
    [ "$n" -eq 1 ] || fail "$(basename "$script") holds '$version' $n times"
    grep -q "DECLARE VERSION VARCHAR(20) = '$version';" "$script" ||
        fail "$(basename "$script")'s VERSION is not $version"
    echo "$(basename "$script"): $(grep -F "'$version'" "$script" | sed 's/^ *//')"
done

step "7. each script, run the README's way, where it cannot connect: a non-zero exit status"
# isql without -q, the login from ISC_USER and ISC_PASSWORD as the password
# file gives it: a database that does not exist, and a wrong password.
for script in "$sql/$base"*.sql; do
    for target in "missing:127.0.0.1/$port:$tmp/missing.fdb:$sysdba_pw" "password:$dsn:x$sysdba_pw"; do
        what=${target%%:*} rest=${target#*:}
        rc=0
        ISC_USER=SYSDBA ISC_PASSWORD=${rest##*:} fb_isql "$root" -i "$script" "${rest%:*}" \
            > "$tmp/unconnected.out" 2>&1 < /dev/null || rc=$?
        [ "$rc" -ne 0 ] || { cat "$tmp/unconnected.out"; fail "$(basename "$script"), $what: exit status 0"; }
        echo "$(basename "$script"), $what: exit status $rc"
    done
done

kill -0 "$server_pid" 2>/dev/null || fail "the server is NOT RUNNING"
echo "ok: dba $kind"
