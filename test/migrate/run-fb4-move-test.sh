#!/usr/bin/env bash
# run-fb4-move-test.sh MODULE UDR_MODULE [--accept]
#
# The whole move as a DBA does it, from Firebird 3.0 and the legacy
# functions (MODULE, the built tavUDF.so) to Firebird 4.0 and the UDR
# routines (UDR_MODULE, the built libtavUDR.so).  Run by test/fb4/fb4.sh run
# ROOT, which sets FB_DEBROOT to the Debian 13 root holding Firebird 4.0.
#
#   1. Firebird 3.0, this machine's engine: a database declared with
#      sql/tavUDF.sql holding the objects of test/migrate/objects.sql (a table
#      with a computed column, a stored function, a view, a trigger, a
#      selectable procedure and expression indexes, one of them calling all
#      four functions); their answers kept in it (test/migrate/answers.sql);
#      gbak backs it up.
#   2. Firebird 4.0 in the root, with UdfAccess set in the root's private
#      firebird.conf: gbak restores it; the legacy functions give every kept
#      answer again, and every index agrees with a natural scan.
#   3. The documented move there: gfix -shut single -force 0, sql/tavUDR.sql
#      in a fresh connection, gfix -online normal.
#   4. Every object's answers against Firebird 3.0's, value by value
#      (test/migrate/compare.sql): the only differences are those the README
#      names, each counted in its class; every index agrees with a natural
#      scan.
#
# The output is compared with test/expected/migrate/fb3-to-fb4.out
# (temporary paths as @TMP@); --accept writes it there instead.
set -euo pipefail
module=$1 udr_module=$2 accept=${3:-}
src=$(cd "$(dirname "$0")/../.." && pwd)
fb4_root=${FB_DEBROOT:?run by test/fb4/fb4.sh run ROOT, which sets FB_DEBROOT}
expected=$src/test/expected/migrate/fb3-to-fb4.out

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-fb4-move.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
mkdir "$tmp/udf" "$tmp/udr" "$tmp/lock"
cp "$module" "$tmp/udf/"
cp "$udr_module" "$tmp/udr/"
export FIREBIRD_LOCK=$tmp/lock FIREBIRD_TMP=$tmp
unset ISC_USER ISC_PASSWORD
out=$tmp/actual.raw

# --- Firebird 3.0 -----------------------------------------------------------
unset FB_DEBROOT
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

# --- Firebird 4.0, in the root ----------------------------------------------
export FB_DEBROOT=$fb4_root
# shellcheck source=../../tools/fbenv.sh
. "$src/tools/fbenv.sh"
root=$tmp/root4
fb_make_root "$root" "$tmp/udf"
fb_udr_dir "$root" "$tmp/udr"
db4=$tmp/fb4.fdb

# The functions, every object's answers against the kept ones, the indexes.
answers_and_indexes() {
    isql_run -user SYSDBA "$db4" <<SQL
$functions_sql
INPUT '$src/test/migrate/compare.sql';
INPUT '$src/test/migrate/indexes.sql';
SQL
}

say "2. Firebird 4.0: restored; the legacy functions give the kept answers, the indexes agree"
tool_run gbak -c -user SYSDBA "$tmp/move.fbk" "$db4"
answers_and_indexes

say "3. the documented move: single-user mode, the script in a fresh connection, online"
documented_move "$db4"

say "4. the routines: every object's answers against Firebird 3.0's, the indexes"
answers_and_indexes

finish "$expected" "$accept"
