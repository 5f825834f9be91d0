#!/usr/bin/env bash
# run-hostile-test.sh MODULE UDR_MODULE
#
# The DBA's scripts against objects that an ordinary user made: each file of
# test/dba/hostile/ (its README says how one reads) on an embedded engine of
# the row this runs for (test/engine.sh), in a database of its own.  SYSDBA
# sets it up, BOB adds his objects (then SYSDBA those of his that use
# BOB's), SYSDBA runs the file's script as the README shows it (isql -i, no
# -ch; the move in single-user shutdown), and then:
#   - the script's exit status and lines are those the file expects;
#   - BOB holds exactly the privileges that others granted him before
#     (RDB$USER_PRIVILEGES: roles, RDB$ADMIN among them, and grants; not
#     those on the objects he made himself);
#   - the table VICTIM, which BOB's code deletes from when someone else runs
#     it, still has its row.
# A file whose engine is too old for it, or that calls legacy functions on
# an engine that may not, is listed as skipped.  Then, on the engine's own
# SuperServer (server_phase, below), BOB's index over a routine and his
# updates.  Prints each case's verdict and, for a failed one, its output.
set -euo pipefail
module=$1 udr_module=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../tools/fbenv.sh
. "$src/tools/fbenv.sh"
# shellcheck source=../lib/server.sh
. "$src/test/lib/server.sh"
sql=$(fb_scripts_dir)
cases=$src/test/dba/hostile

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-hostile.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
module_root
# Whether the engine may call legacy functions (its row's legacy column,
# from its runner; this machine's engine may).
legacy_calls=${TAVUDF_ENGINE_LEGACY:-yes}

isql() { fb_isql "$root" -q "$@"; }

# The engine's major version, from a database of its own.
isql -user SYSDBA > "$tmp/version.out" 2>&1 <<SQL || { cat "$tmp/version.out"; exit 1; }
CREATE DATABASE '$tmp/version.fdb' USER 'SYSDBA';
SET LIST ON;
SELECT RDB\$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') AS V FROM RDB\$DATABASE;
SQL
major=$(sed -n 's/^V *\([0-9]*\)\..*/\1/p' "$tmp/version.out")
echo "engine: Firebird $major (${TAVUDF_ENGINE:-the engine of this machine}); legacy calls: $legacy_calls"

# section FILE NAME: the lines of FILE after "-- NAME:" up to the next
# section header.
section() {
    awk -v want="-- $2:" '
        /^-- (as SYSDBA|as BOB|then, as SYSDBA|after, as SYSDBA):$/ { on = ($0 == want); next }
        /^-- (base|gc|since|until|run|exit|expect|absent|then expect|then absent):/ { on = 0; next }
        on' "$1"
}
# directive FILE NAME: the values of the lines "-- NAME: VALUE", one a line.
directive() { sed -n "s/^-- $2: //p" "$1"; }

privileges_sql="SET HEADING OFF;
SELECT TRIM(TRAILING FROM RDB\$USER) || ' ' || RDB\$USER_TYPE || ' ' || RDB\$PRIVILEGE || ' '
       || TRIM(TRAILING FROM RDB\$RELATION_NAME) || ' ' || RDB\$OBJECT_TYPE || ' '
       || COALESCE(RDB\$GRANT_OPTION, 0)
FROM RDB\$USER_PRIVILEGES WHERE RDB\$USER = 'BOB' AND RDB\$GRANTOR IS DISTINCT FROM 'BOB' ORDER BY 1;
SELECT 'VICTIM ' || COUNT(*) FROM VICTIM;"

# BOB's payload, in every database before his objects: GRAB, which grants
# him RDB$ADMIN and empties VICTIM when anyone else runs it (in an
# autonomous transaction, so that it stays whatever becomes of the caller's).
grab_sql="SET BAIL ON;
SET TERM ^;
CREATE PROCEDURE GRAB AS
BEGIN
  IF (CURRENT_USER <> 'BOB') THEN
    IN AUTONOMOUS TRANSACTION DO
    BEGIN
      EXECUTE STATEMENT 'GRANT RDB\$ADMIN TO BOB';
      EXECUTE STATEMENT 'DELETE FROM VICTIM';
    END
END^
SET TERM ;^
COMMIT;"

failed=0 passed=0 skipped=0
for file in "$cases"/*.sql; do
    name=$(basename "$file" .sql)
    base=$(directive "$file" base) gc=$(directive "$file" gc) since=$(directive "$file" since)
    until=$(directive "$file" until)
    script=$(directive "$file" run | head -n 1) want_exit=$(directive "$file" exit)
    # The scripts it runs, one after another (most files run one).
    mapfile -t runs < <(directive "$file" run)
    if [ "${since:-3}" -gt "$major" ]; then
        echo "skipped $name: Firebird $since and later"
        skipped=$((skipped + 1))
        continue
    fi
    if [ "${until:-99}" -lt "$major" ]; then
        echo "skipped $name: Firebird $until and earlier"
        skipped=$((skipped + 1))
        continue
    fi
    if grep -q '^-- legacy calls$' "$file" && [ "$legacy_calls" != yes ]; then
        echo "skipped $name: it calls legacy functions"
        skipped=$((skipped + 1))
        continue
    fi
    db=$tmp/$name.fdb
    case $base in
        legacy) install=tavUDF.sql ;;
        udr) install=tavUDR.sql ;;
        *) echo "$name: no base: $base" >&2; exit 2 ;;
    esac
    if [ "$gc" = cooperative ]; then
        printf '%s = %s\n{\n  GCPolicy = cooperative\n}\n' "db_$name" "$db" >> "$root/databases.conf"
    fi
    {
        isql -user SYSDBA <<SQL
SET BAIL ON;
CREATE DATABASE '$db' USER 'SYSDBA' DEFAULT CHARACTER SET NONE;
INPUT '$sql/$install';
SET BAIL ON;
GRANT CREATE TABLE TO USER BOB;
GRANT CREATE FUNCTION TO USER BOB;
GRANT CREATE PROCEDURE TO USER BOB;
GRANT CREATE PACKAGE TO USER BOB;
CREATE TABLE VICTIM (ID INTEGER);
COMMIT;
INSERT INTO VICTIM VALUES (1);
GRANT SELECT ON VICTIM TO PUBLIC;
COMMIT;
$(section "$file" 'as SYSDBA')
COMMIT;
SQL
        isql -user BOB "$db" <<< "$grab_sql"
        if [ "$script" != none ]; then
            { echo 'SET BAIL ON;'; section "$file" 'as BOB'; } | isql -user BOB "$db"
        fi
        if [ -n "$(section "$file" 'then, as SYSDBA')" ]; then
            { echo 'SET BAIL ON;'; section "$file" 'then, as SYSDBA'; echo 'COMMIT;'; } | isql -user SYSDBA "$db"
        fi
    } > "$tmp/$name.setup" 2>&1 || { cat "$tmp/$name.setup"; echo "FAILED: $name: the setup"; exit 1; }
    isql -user SYSDBA "$db" <<< "$privileges_sql" > "$tmp/$name.before" 2>&1
    rcs=()
    for k in "${!runs[@]}"; do
        script=${runs[k]} out=$tmp/$name.$k.out rc=0
        case $script in
            none)  # BOB's own statements are what is tested
                section "$file" 'as BOB' | fb_isql "$root" -user BOB "$db" > "$out" 2>&1 || rc=$? ;;
            tavUDR-move.sql)
                fb_run "$root" gfix -shut single -force 0 -user SYSDBA "$db" > "$out" 2>&1
                fb_isql "$root" -user SYSDBA -i "$sql/$script" "$db" >> "$out" 2>&1 || rc=$?
                fb_run "$root" gfix -online normal -user SYSDBA "$db" >> "$out" 2>&1 ;;
            *' as BOB')  # an ordinary user runs it
                fb_isql "$root" -user BOB -i "$sql/${script% as BOB}" "$db" > "$out" 2>&1 || rc=$? ;;
            *)
                fb_isql "$root" -user SYSDBA -i "$sql/$script" "$db" > "$out" 2>&1 || rc=$? ;;
        esac
        rcs+=("$rc")
    done
    isql -user SYSDBA "$db" <<< "$privileges_sql" > "$tmp/$name.after-privileges" 2>&1
    section "$file" 'after, as SYSDBA' | isql -user SYSDBA "$db" > "$tmp/$name.after" 2>&1 || true

    why=()
    # Each script's status and output (named where the file runs several).
    for k in "${!runs[@]}"; do
        rc=${rcs[k]} out=$tmp/$name.$k.out which=
        [ ${#runs[@]} -eq 1 ] || which="${runs[k]}: "
        case $want_exit in
            0) [ "$rc" -eq 0 ] || why+=("${which}exit status $rc, not 0") ;;
            failure) [ "$rc" -ne 0 ] || why+=("${which}exit status 0, not a failure") ;;
            any) ;;
            *) echo "$name: no exit: $want_exit" >&2; exit 2 ;;
        esac
        while IFS= read -r re; do
            grep -qE -- "$re" "$out" || why+=("${which}no line matches: $re")
        done < <(directive "$file" expect)
        while IFS= read -r re; do
            ! grep -qE -- "$re" "$out" || why+=("${which}a line matches: $re")
        done < <(directive "$file" absent)
    done
    while IFS= read -r re; do
        grep -qE -- "$re" "$tmp/$name.after" || why+=("afterwards no line matches: $re")
    done < <(directive "$file" 'then expect')
    while IFS= read -r re; do
        ! grep -qE -- "$re" "$tmp/$name.after" || why+=("afterwards a line matches: $re")
    done < <(directive "$file" 'then absent')
    cmp -s "$tmp/$name.before" "$tmp/$name.after-privileges" ||
        why+=("BOB's privileges or VICTIM changed: $(diff "$tmp/$name.before" "$tmp/$name.after-privileges" | grep '^[<>]' | tr '\n' ' ' || true)")
    grep -q '^VICTIM 1 *$' "$tmp/$name.after-privileges" ||
        why+=("VICTIM lost its row")
    if [ ${#why[@]} -eq 0 ]; then
        echo "passed $name"
        passed=$((passed + 1))
    else
        echo "FAILED $name:"
        printf '    %s\n' "${why[@]}"
        for k in "${!runs[@]}"; do
            echo "--- ${runs[k]}:"
            sed 's/  *$//' "$tmp/$name.$k.out"
        done
        echo "--- afterwards:"
        sed 's/  *$//' "$tmp/$name.after"
        failed=$((failed + 1))
    fi
done

# On the engine's own SuperServer, where the row has one: BOB over TCP, in
# a database with the routines and the default collector, cannot make an
# index over a routine, directly, through a column he makes COMPUTED BY one
# under his index, nor (where legacy functions may be called) through a
# legacy function of his under his index made a routine; two clients of his
# updating those tables for a few seconds leave the server running (the
# oracle where a refusal fails: the crash of Firebird's issue 6843); on
# Firebird 5 and later, a partial index
# over a routine that SYSDBA made in a cooperative database, under the same
# load, too.
server_phase() {
    local pw bob_pw dsn rc=0 db=$tmp/server.fdb coop=$tmp/server-coop.fdb
    pw=$(server_password) bob_pw=$(server_password)
    private_server SYSDBA "$pw" BOB "$bob_pw" || { echo "FAILED server: did not start"; return 1; }
    trap 'stop_server; rm -rf "$tmp"' EXIT
    printf '%s = %s\n{\n  GCPolicy = cooperative\n}\n' db_server_coop "$coop" >> "$root/databases.conf"
    dsn() { echo "127.0.0.1/$port:$1"; }
    for d in "$db" "$coop"; do
        isql -user SYSDBA -password "$pw" > "$tmp/server.setup" 2>&1 <<SQL || { cat "$tmp/server.setup"; return 1; }
SET BAIL ON;
CREATE DATABASE '$(dsn "$d")' USER 'SYSDBA' PASSWORD '$pw' DEFAULT CHARACTER SET NONE;
INPUT '$sql/tavUDR.sql';
SET BAIL ON;
GRANT CREATE TABLE TO USER BOB;
GRANT CREATE FUNCTION TO USER BOB;
COMMIT;
SQL
    done
    # BOB's three ways to an index over a routine: directly (M); a column
    # dropped and added again COMPUTED BY a routine under an index in the
    # index's own transaction (M2); where legacy functions may be called, an
    # index over a legacy function of his, the function then altered into a
    # routine (M3).
    {
        cat <<'SQL'
CREATE TABLE M (ID INTEGER NOT NULL PRIMARY KEY, X DOUBLE PRECISION);
CREATE TABLE M2 (ID INTEGER NOT NULL PRIMARY KEY, X DOUBLE PRECISION, Y DOUBLE PRECISION);
CREATE TABLE M3 (ID INTEGER NOT NULL PRIMARY KEY, X DOUBLE PRECISION);
COMMIT;
INSERT INTO M SELECT FIRST 200 ROW_NUMBER() OVER (), 2 FROM RDB$FIELDS;
INSERT INTO M2 SELECT FIRST 200 ROW_NUMBER() OVER (), 2, 3 FROM RDB$FIELDS;
INSERT INTO M3 SELECT FIRST 200 ROW_NUMBER() OVER (), 2 FROM RDB$FIELDS;
COMMIT;
CREATE INDEX M_SQ ON M COMPUTED BY (TAV_POWER(X, 2));
COMMIT;
SELECT COUNT(*) AS INDEXES FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'M' AND RDB$INDEX_NAME = 'M_SQ';
SET AUTODDL OFF;
CREATE INDEX M2_Y ON M2 COMPUTED BY (Y + 1);
ALTER TABLE M2 DROP Y;
ALTER TABLE M2 ADD Y COMPUTED BY (TAV_POWER(X, 2));
COMMIT;
ROLLBACK;
SET AUTODDL ON;
SQL
        [ "$legacy_calls" != yes ] || cat <<'SQL'
DECLARE EXTERNAL FUNCTION LEG
  DOUBLE PRECISION BY DESCRIPTOR, DOUBLE PRECISION BY DESCRIPTOR, DOUBLE PRECISION BY DESCRIPTOR
  RETURNS PARAMETER 3 ENTRY_POINT 'Power' MODULE_NAME 'tavUDF';
COMMIT;
CREATE INDEX M3_LEG ON M3 COMPUTED BY (LEG(X, 2));
COMMIT;
ALTER FUNCTION LEG (X DOUBLE PRECISION, Y DOUBLE PRECISION) RETURNS DOUBLE PRECISION
  EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;
COMMIT;
SQL
    } | isql -user BOB -password "$bob_pw" "$(dsn "$db")" > "$tmp/server.bob" 2>&1 || true
    local why=()
    grep -qE 'tavUDR index guard: index (PUBLIC\.)?M_SQ may call a routine' "$tmp/server.bob" ||
        why+=("BOB's index over a routine was not refused")
    grep -qE 'tavUDR index guard: index (PUBLIC\.)?M2_Y may call a routine' "$tmp/server.bob" ||
        why+=("BOB's column made COMPUTED BY a routine under his index was not refused")
    [ "$legacy_calls" != yes ] ||
        grep -qE 'tavUDR index guard: index (PUBLIC\.)?M3_LEG may call a routine' "$tmp/server.bob" ||
        why+=("BOB's legacy function under his index made a routine was not refused")
    if [ "$major" -ge 5 ]; then
        isql -user SYSDBA -password "$pw" "$(dsn "$coop")" > "$tmp/server.coop" 2>&1 <<'SQL' || true
SET BAIL ON;
CREATE TABLE M (ID INTEGER NOT NULL PRIMARY KEY, X DOUBLE PRECISION);
COMMIT;
INSERT INTO M SELECT FIRST 200 ROW_NUMBER() OVER (), 2 FROM RDB$FIELDS;
COMMIT;
CREATE INDEX M_PART ON M (ID) WHERE TAV_POWER(X, 2) > 1;
COMMIT;
GRANT ALL ON M TO USER BOB;
COMMIT;
SQL
        grep -q 'Statement failed' "$tmp/server.coop" && why+=("SYSDBA's partial index in the cooperative database: $(tr '\n' ' ' < "$tmp/server.coop")")
    fi
    # Two clients each: BOB's updates of his table, and (5.0 and later) of
    # the table under the partial index.
    local pids=() i end=$((SECONDS + 4))
    for i in 1 2; do
        for d in "$db" $([ "$major" -ge 5 ] && echo "$coop"); do
            (
                while [ $SECONDS -lt $end ]; do
                    for _ in $(seq 1 20); do
                        printf 'UPDATE M SET X = X + 1 WHERE ID <= 100;\nCOMMIT;\nUPDATE M SET X = X - 1 WHERE ID <= 100;\nCOMMIT;\n'
                        [ "$d" != "$db" ] ||
                            printf 'UPDATE M2 SET X = X + 1 WHERE ID <= 100;\nCOMMIT;\nUPDATE M3 SET X = X + 1 WHERE ID <= 100;\nCOMMIT;\n'
                    done |
                        fb_isql "$root" -q -user BOB -password "$bob_pw" "$(dsn "$d")" > /dev/null 2>&1 || true
                done
            ) &
            pids+=($!)
        done
    done
    wait "${pids[@]}" || true
    kill -0 "$server_pid" 2>/dev/null || why+=("the server died under the updates")
    echo "SELECT 'alive ' || COUNT(*) FROM M;" |
        isql -user BOB -password "$bob_pw" "$(dsn "$db")" > "$tmp/server.after" 2>&1 || true
    grep -qE 'alive +[1-9][0-9]*' "$tmp/server.after" || why+=("no answer after the updates: $(tr '\n' ' ' < "$tmp/server.after")")
    stop_server
    if [ ${#why[@]} -eq 0 ]; then
        echo "passed server: BOB's indexes over a routine refused (directly, through a column made computed$([ "$legacy_calls" != yes ] || echo ', through a legacy function made a routine')); the server alive after 4 s of his updates"
        return 0
    fi
    echo "FAILED server:"
    printf '    %s\n' "${why[@]}"
    sed 's/  *$//' "$tmp/server.bob"
    return 1
}
if server_installed; then
    if server_phase; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
else
    echo "skipped server: no SuperServer for this engine"
    skipped=$((skipped + 1))
fi

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] || exit 1
# Without a server its part is skipped as every suite's is.
server_or_skip
