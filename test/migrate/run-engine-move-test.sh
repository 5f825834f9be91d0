#!/usr/bin/env bash
# run-engine-move-test.sh VERSION MODULE UDR_MODULE [--accept]
#
# The whole move as a DBA does it, from Firebird 3.0 and the legacy
# functions (MODULE, the built tavUDF.so) to a newer engine, Firebird
# VERSION, and the UDR routines (UDR_MODULE, the built libtavUDR.so).  Run
# by the wrapper of that engine, which names it in the environment:
# build/release/test/engines/ENGINE run (FB_DEBROOT for an engine in a Debian root,
# FB_HOME for a tarball's, both for the 6.0 snapshot).
#
#   1. Firebird 3.0, this machine's engine: a database declared with
#      tavUDF.sql holding the objects of test/migrate/objects.sql (a table
#      with a computed column, a stored function, a view, a trigger, a
#      selectable procedure and expression indexes, one of them calling all
#      four functions); their answers kept in it (test/migrate/answers.sql);
#      gbak backs it up.
#   2. The newer engine, with UdfAccess set in the root's private
#      firebird.conf: gbak restores it; the legacy functions give every kept
#      answer again, and every index agrees with a natural scan.
#   3. The documented move there: gfix -shut single -force 0, tavUDR.sql
#      in a fresh connection, gfix -online normal.
#   4. Every object's answers against Firebird 3.0's, value by value
#      (test/migrate/compare.sql): the only differences are those the README
#      names, each counted in its class; every index agrees with a natural
#      scan.
#
# On 6.0 every call of a legacy function crashes the engine, so none is
# made there: it runs with UdfAccess = None, gbak restores the database with
# the indexes over legacy functions inactive, the move comes straight after
# (step 2 only lists the functions and the indexes' state), and after it
# ALTER INDEX ... ACTIVE builds each index that gbak left inactive.
#
# The output is compared with the engine's migrate/from-fb3.out
# (test/expected/fb4/migrate/from-fb3.out, which 5.0 falls back on;
# temporary paths as @TMP@, the engine's version as @ENGINE@; lib.sh's
# expected_file); --accept writes the engine's own file instead where its
# output differs.
set -euo pipefail
version=$1 module=$2 udr_module=$3 accept=${4:-}
src=$(cd "$(dirname "$0")/../.." && pwd)
target_debroot=${FB_DEBROOT:-} target_home=${FB_HOME:-}
[ -n "$target_debroot$target_home" ] ||
    { echo "run by build/release/test/engines/ENGINE run, which names the engine" >&2; exit 2; }
major=${version%%.*}
no_legacy_calls=
[ "$major" -lt 6 ] || no_legacy_calls=1

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-fb$major-move.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
mkdir "$tmp/udf" "$tmp/udr" "$tmp/lock"
cp "$module" "$tmp/udf/"
cp "$udr_module" "$tmp/udr/"
export FIREBIRD_LOCK=$tmp/lock FIREBIRD_TMP=$tmp
unset ISC_USER ISC_PASSWORD
out=$tmp/actual.raw

# --- Firebird 3.0 -----------------------------------------------------------
unset FB_DEBROOT FB_HOME
# shellcheck source=../../tools/fbenv.sh
. "$src/tools/fbenv.sh"
# shellcheck source=lib.sh
. "$src/test/migrate/lib.sh"
root=$tmp/root3
fb_make_root "$root" "$tmp/udf"
db3=$tmp/fb3.fdb

say "1. Firebird 3.0: the legacy functions, the objects, their answers kept, the indexes"
legacy_database "$db3" answers.sql indexes.sql <<< "$functions_sql"
tool_run gbak -b -user SYSDBA "$db3" "$tmp/move.fbk"

# --- the newer engine -------------------------------------------------------
[ -z "$target_debroot" ] || export FB_DEBROOT=$target_debroot
[ -z "$target_home" ] || export FB_HOME=$target_home
# shellcheck source=../../tools/fbenv.sh
. "$src/tools/fbenv.sh"
root=$tmp/root$major
fb_make_root "$root" "$tmp/udf"
fb_udr_dir "$root" "$tmp/udr"
[ -z "$no_legacy_calls" ] || sed -i 's/^UdfAccess = .*/UdfAccess = None/' "$root/firebird.conf"
db=$tmp/fb$major.fdb

# The functions, every object's answers against the kept ones, the indexes.
answers_and_indexes() {
    isql_run -user SYSDBA "$db" <<SQL
$functions_sql
INPUT '$src/test/migrate/compare.sql';
INPUT '$src/test/migrate/indexes.sql';
SQL
}

if [ -z "$no_legacy_calls" ]; then
    say "2. Firebird $version: restored; the legacy functions give the kept answers, the indexes agree"
    tool_run gbak -c -user SYSDBA "$tmp/move.fbk" "$db"
    answers_and_indexes
else
    say "2. Firebird $version: restored with UdfAccess = None and every index inactive, no legacy function called"
    tool_run gbak -c -i -user SYSDBA "$tmp/move.fbk" "$db"
    isql_run -user SYSDBA "$db" <<SQL
$functions_sql
SELECT CAST(TRIM(RDB\$INDEX_NAME) AS VARCHAR(20)) AS INDEX_NAME, COALESCE(RDB\$INDEX_INACTIVE, 0) AS INACTIVE
FROM RDB\$INDICES WHERE RDB\$RELATION_NAME = 'ITEMS' ORDER BY 1;
SQL
fi

say "3. the documented move: single-user mode, the script in a fresh connection, online"
documented_move "$db"

if [ -n "$no_legacy_calls" ]; then
    say "3a. every index that is inactive built with the routines"
    isql_run -user SYSDBA "$db" <<'SQL'
SET TERM ^;
EXECUTE BLOCK RETURNS (INDEX_NAME VARCHAR(63)) AS
BEGIN
  FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES
      WHERE RDB$RELATION_NAME = 'ITEMS' AND RDB$INDEX_INACTIVE = 1 ORDER BY 1 INTO INDEX_NAME
  DO
  BEGIN
    EXECUTE STATEMENT 'ALTER INDEX "' || INDEX_NAME || '" ACTIVE';
    SUSPEND;
  END
END^
SET TERM ;^
COMMIT;
SQL
fi

say "4. the routines: every object's answers against Firebird 3.0's, the indexes"
answers_and_indexes

finish "$(expected_file migrate/from-fb3.out "$accept")" "$accept"
