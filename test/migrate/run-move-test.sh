#!/usr/bin/env bash
# run-move-test.sh MODULE UDR_MODULE [--accept]
#
# The move of a database from the legacy functions (MODULE, the built
# tavUDF.so, declared by tavUDF.sql) to the UDR routines (UDR_MODULE, the
# built libtavUDR.so) with tavUDR-move.sql, as the README tells a DBA to do
# it, on the embedded engine of this machine in shared mode (SuperClassic:
# several processes attached to the database at once, and no garbage
# collector in the background):
#
#   1. the database of test/migrate/objects.sql, its indexes checked
#      against natural scans (test/migrate/indexes.sql);
#   2. an application attached that has called the legacy functions: the
#      move refuses (the database is not in single-user shutdown) and
#      changes nothing, also for a user who sees only his own attachments;
#      tavUDR.sql refuses the database and points to the move;
#   3. what CREATE OR ALTER alone would leave, on a copy: stale indexes;
#   4. the documented move: gfix -shut single -force 0; the move refuses
#      in a connection that has run the trigger and the procedure; then in
#      a fresh connection it moves, listing the indexes it rebuilt (among
#      them those that reach TAV_POWER only through a procedure or
#      EXECUTE STATEMENT, test/migrate/chains.sql); gfix -online normal;
#      the application's attachment has been ended;
#   5. every index agrees with a natural scan again;
#   6. moves that cannot finish, each on a copy of the database of step 1
#      in single-user shutdown, and each changing nothing (the declarations
#      and every index as they were): a UNIQUE expression index whose keys
#      collide under the routine ('2' and '2.0' under TAV_POWER(CODE, 2),
#      NULL keys for the legacy function); a row whose key the routine
#      cannot compute ('abc'); active database triggers, which would run
#      inside the move (then, with them inactive, the move goes through, and
#      once active again they call the routines); and a move that goes
#      through: the POWER of tavUDF-power-builtin.sql moves with the rest,
#      its index rebuilt, and EXECUTE stays with a role alone, also on the
#      routines that are new (TAV_POWER_N18_4, TAV_VERSION).
#
# The output is compared with test/expected/migrate/move.out (temporary
# paths as @TMP@); --accept writes it there instead.  With FB_DEBROOT set
# (build/release/test/engines/fb4 run) the same runs on Firebird 4.0 in that root,
# against test/expected/fb4/migrate/move.out; on another engine against its
# own file where it has one (FB_EXPECTED_DIRS, lib.sh's expected_file).
set -euo pipefail
module=$1 udr_module=$2 accept=${3:-}
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../tools/fbenv.sh
. "$src/tools/fbenv.sh"
# shellcheck source=lib.sh
. "$src/test/migrate/lib.sh"
expected=$(expected_file migrate/move.out "$accept")

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-move.XXXXXX")
holder_pid=
cleanup() {
    exec 7>&- 2>/dev/null || true
    if [ -n "$holder_pid" ]; then
        kill -KILL "$holder_pid" 2>/dev/null || true
        wait "$holder_pid" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

module_root
fb_shared_mode "$root"
db=$tmp/move.fdb
out=$tmp/actual.raw

say "1. the legacy functions: the database, its indexes against natural scans"
legacy_database "$db" chains.sql indexes.sql <<'SQL'
-- A user allowed to change the functions, but not to see every attachment.
GRANT CREATE EXCEPTION TO USER CLERK;
GRANT DROP ANY EXCEPTION TO USER CLERK;
GRANT ALTER ANY FUNCTION TO USER CLERK;
COMMIT;
SQL
cp "$db" "$tmp/alone.fdb"
cp "$db" "$tmp/alone0.fdb"

say "2. an application attached, which has run the trigger and the procedure"
mkfifo "$tmp/holder.in"
fb_isql "$root" -q -user SYSDBA "$db" < "$tmp/holder.in" > "$tmp/holder.out" 2>&1 &
holder_pid=$!
exec 7> "$tmp/holder.in"
cat >&7 <<'SQL'
UPDATE ITEMS SET DOC = DOC WHERE ID = 1;
SELECT COUNT(*) AS FIGURES FROM ITEM_FIGURES(0, 300);
COMMIT;
SELECT 'holder ready' AS STATE FROM RDB$DATABASE;
SQL
for _ in $(seq 1 300); do
    grep -q 'holder ready' "$tmp/holder.out" 2>/dev/null && break
    kill -0 "$holder_pid" 2>/dev/null || break
    sleep 0.1
done
cat "$tmp/holder.out" >> "$out"

say "2a. the move refuses while it is attached"
move_run "$db"

say "2b. and for a user who sees only his own attachments; nothing has changed"
isql_run -user CLERK -i "$sql/tavUDR-move.sql" "$db"
isql_run -user SYSDBA "$db" <<< "$functions_sql"

say "2c. tavUDR.sql refuses a database with the legacy functions"
isql_run -user SYSDBA -i "$sql/tavUDR.sql" "$db"

say "3. on a copy, what CREATE OR ALTER alone would leave: stale indexes"
isql_run -user SYSDBA "$tmp/alone.fdb" <<SQL
CREATE OR ALTER FUNCTION TAV_POWER (X DOUBLE PRECISION, Y DOUBLE PRECISION)
  RETURNS DOUBLE PRECISION EXTERNAL NAME 'tavUDR!Power' ENGINE UDR;
CREATE OR ALTER FUNCTION LIMPA_100 (S VARCHAR(100) CHARACTER SET NONE)
  RETURNS VARCHAR(100) CHARACTER SET NONE EXTERNAL NAME 'tavUDR!Limpa' ENGINE UDR;
COMMIT;
INPUT '$src/test/migrate/indexes.sql';
SQL

say "4. the documented move: single-user mode, the script in a fresh connection, online"
tool_run gfix -shut single -force 0 -user SYSDBA "$db"

say "4-1. not after this connection has run the trigger and the procedure; nothing has changed"
isql_run -user SYSDBA "$db" <<SQL
UPDATE ITEMS SET DOC = DOC WHERE ID = 1;
SELECT COUNT(*) AS FIGURES FROM ITEM_FIGURES(0, 300);
COMMIT;
INPUT '$sql/tavUDR-move.sql';
SQL
isql_run -user SYSDBA "$db" <<< "$functions_sql"

say "4-2. as the first thing in a fresh connection"
move_run "$db"
tool_run gfix -online normal -user SYSDBA "$db"

say "4a. the application's attachment was ended by the shutdown"
before=$(wc -c < "$tmp/holder.out")
echo "SELECT COUNT(*) AS STILL_ATTACHED FROM ITEMS;" >&7
exec 7>&-
for _ in $(seq 1 300); do
    kill -0 "$holder_pid" 2>/dev/null || break
    sleep 0.1
done
holder_rc=0
wait "$holder_pid" || holder_rc=$?
holder_pid=
tail -c +$((before + 1)) "$tmp/holder.out" >> "$out"
echo "(application's isql exit status $holder_rc)" >> "$out"

say "5. after the move, in new connections: the routines, every index against natural scans"
isql_run -user SYSDBA "$db" <<SQL
$functions_sql
INPUT '$src/test/migrate/indexes.sql';
SQL

# A copy of the database of step 1 with SQL of its own, in single-user
# shutdown; and what a failed move must leave as it was.
legacy_copy() {
    cp "$tmp/alone0.fdb" "$1"
    isql_run -user SYSDBA "$1"
    tool_run gfix -shut single -force 0 -user SYSDBA "$1"
}
state_sql="$functions_sql
SET LIST OFF;
SELECT CAST(TRIM(RDB\$INDEX_NAME) AS VARCHAR(20)) AS INDEX_NAME, RDB\$UNIQUE_FLAG AS UNIQUE_FLAG,
       RDB\$INDEX_INACTIVE AS INACTIVE
FROM RDB\$INDICES WHERE RDB\$EXPRESSION_BLR IS NOT NULL ORDER BY 1;
INPUT '$src/test/migrate/indexes.sql';"

say "6a. a UNIQUE index whose keys collide under the routine: nothing changes"
legacy_copy "$tmp/unique.fdb" <<'SQL'
CREATE TABLE CODES (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(10));
INSERT INTO CODES VALUES (1, '2');
INSERT INTO CODES VALUES (2, '2.0');
INSERT INTO CODES VALUES (3, '3');
COMMIT;
CREATE UNIQUE INDEX CODES_SQUARE ON CODES COMPUTED BY (TAV_POWER(CODE, 2));
COMMIT;
SQL
move_run "$tmp/unique.fdb"
isql_run -user SYSDBA "$tmp/unique.fdb" <<< "$state_sql
SELECT ID, TAV_POWER(CODE, 2) AS K FROM CODES ORDER BY ID;"

say "6b. a row whose key the routine cannot compute: nothing changes"
legacy_copy "$tmp/convert.fdb" <<'SQL'
CREATE TABLE CODES (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(10));
INSERT INTO CODES VALUES (1, '2');
INSERT INTO CODES VALUES (7, 'abc');
COMMIT;
CREATE INDEX CODES_SQUARE ON CODES COMPUTED BY (TAV_POWER(CODE, 2));
COMMIT;
SQL
move_run "$tmp/convert.fdb"
isql_run -user SYSDBA "$tmp/convert.fdb" <<< "$state_sql"

say "6c. active database triggers that call the functions: refused (what the triggers log of its transactions aside); with them inactive, the move"
legacy_copy "$tmp/triggers.fdb" <<'SQL'
CREATE TABLE LOG (S VARCHAR(60));
SET TERM ^;
CREATE TRIGGER LOG_COMMIT ON TRANSACTION COMMIT AS
BEGIN
  INSERT INTO LOG VALUES (LIMPA('commit-1'));
END^
CREATE TRIGGER LOG_DDL BEFORE ANY DDL STATEMENT AS
BEGIN
  INSERT INTO LOG VALUES (LIMPA('ddl-1'));
END^
SET TERM ;^
COMMIT;
SQL
isql_run -user SYSDBA -nodbtriggers "$tmp/triggers.fdb" <<< "SELECT COUNT(*) AS LOGGED FROM LOG;"
move_run "$tmp/triggers.fdb"
isql_run -user SYSDBA -nodbtriggers "$tmp/triggers.fdb" <<< "$functions_sql
SELECT COUNT(*) AS LOGGED FROM LOG;
ALTER TRIGGER LOG_COMMIT INACTIVE;
ALTER TRIGGER LOG_DDL INACTIVE;
COMMIT;"
move_run "$tmp/triggers.fdb"
isql_run -user SYSDBA "$tmp/triggers.fdb" <<< "ALTER TRIGGER LOG_COMMIT ACTIVE;
ALTER TRIGGER LOG_DDL ACTIVE;
COMMIT;
$functions_sql
SELECT S, COUNT(*) AS LOGGED FROM LOG GROUP BY S;"

say "6d. the POWER of tavUDF-power-builtin.sql, role-only grants, 13 more indexes: moved with the rest, grants kept"
legacy_copy "$tmp/power.fdb" <<SQL
INPUT '$sql/tavUDF-power-builtin.sql';
CREATE ROLE CLERKS;
COMMIT;
REVOKE EXECUTE ON FUNCTION POWER FROM PUBLIC;
REVOKE EXECUTE ON FUNCTION TAV_POWER FROM PUBLIC;
GRANT EXECUTE ON FUNCTION POWER TO ROLE CLERKS;
GRANT EXECUTE ON FUNCTION TAV_POWER TO ROLE CLERKS;
CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY, X DOUBLE PRECISION);
INSERT INTO P VALUES (1, 3);
INSERT INTO P VALUES (2, -3);
COMMIT;
CREATE INDEX P_SQUARE ON P COMPUTED BY (POWER(X, 2));
COMMIT;
-- More indexes than a list of their names in 255 characters.
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= 12) DO
  BEGIN
    EXECUTE STATEMENT 'CREATE INDEX P_POWER_WITH_A_LONG_NAME_' || LPAD(I, 2, '0')
      || ' ON P COMPUTED BY (TAV_POWER(X, ' || I || '))';
    I = I + 1;
  END
END^
SET TERM ;^
COMMIT;
SQL
move_run "$tmp/power.fdb"
isql_run -user SYSDBA "$tmp/power.fdb" <<< "$functions_sql
SET LIST OFF;
SELECT CAST(TRIM(RDB\$RELATION_NAME) AS VARCHAR(16)) AS FUNCTION_NAME,
       CAST(LIST(TRIM(RDB\$USER), ', ') AS VARCHAR(40)) AS MAY_EXECUTE
FROM (SELECT RDB\$RELATION_NAME, RDB\$USER FROM RDB\$USER_PRIVILEGES
      WHERE RDB\$OBJECT_TYPE = 15 AND RDB\$PRIVILEGE = 'X' ORDER BY 1, 2)
GROUP BY 1 ORDER BY 1;
SET PLAN ON;
SELECT ID FROM P WHERE POWER(X, 2) = 9 ORDER BY ID;
SELECT COUNT(*) AS BY_SCAN FROM P WHERE POWER(X, 2) = 9 PLAN (P NATURAL);"

finish "$expected" "$accept"
