#!/usr/bin/env bash
# guard-cost.sh [OUTPUT.md] - what the index guard of tavUDR.sql costs, on a
# private embedded engine of this machine (or of a row of test/engines.txt:
# build/release/test/engines/NAME run bench/guard-cost.sh), in a database
# with GUARD_ROUTINES routines (default 1,000, on tavUDR!Power) and
# GUARD_INDEXES expression indexes (default 1,000, X * k over 20 empty
# tables), whose collector runs in the background (ServerMode = Super):
#   - a DDL statement (CREATE TABLE) with only the DDL trigger active, and
#     with its COMMIT checked too, against both triggers inactive;
#   - a COMMIT of a transaction without DDL (one INSERT), with both active
#     and both inactive.
# Each figure is the difference of whole isql runs of GUARD_STATEMENTS
# statements (default 50) or GUARD_COMMITS commits (default 5,000), divided
# by their number, best of GUARD_RUNS runs (default 5).  Writes a table to
# OUTPUT.md (default bench/results-guard.md).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
output=${1:-$src/bench/results-guard.md}
routines=${GUARD_ROUTINES:-1000}
indexes=${GUARD_INDEXES:-1000}
statements=${GUARD_STATEMENTS:-50}
commits=${GUARD_COMMITS:-5000}
runs=${GUARD_RUNS:-5}
udr=${TAVUDR_MODULE:-$src/build/release/src/udr/libtavUDR.so}
# shellcheck source=../tools/fbenv.sh
. "$src/tools/fbenv.sh"
[ -e "$udr" ] || { echo "guard-cost: $udr missing (./run build)" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-guard.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/udf" "$tmp/udr"
cp "$udr" "$tmp/udr/"
fb_make_root "$tmp/root" "$tmp/udf"
fb_udr_dir "$tmp/root" "$tmp/udr"
db=$tmp/guard.fdb
isql() { fb_isql "$tmp/root" -q -user SYSDBA "$@"; }

# The database: the routines and the indexes made with the guard inactive
# (it would look at every index after each of them), then it is active.
echo "+ isql-fb: $routines routines, $indexes expression indexes" >&2
tables=20
per_table=$(( (indexes + tables - 1) / tables ))
isql > "$tmp/setup.out" 2>&1 <<SQL || { cat "$tmp/setup.out" >&2; exit 1; }
SET BAIL ON;
CREATE DATABASE '$db' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;
INPUT '$(fb_scripts_dir)/tavUDR.sql';
SET BAIL ON;
ALTER TRIGGER TAV_INDEX_GUARD INACTIVE;
ALTER TRIGGER TAV_INDEX_GUARD_COMMIT INACTIVE;
CREATE TABLE T (X INTEGER);
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 1;
  DECLARE K INTEGER;
BEGIN
  WHILE (I <= $routines) DO
  BEGIN
    EXECUTE STATEMENT 'CREATE FUNCTION R_' || I || ' (X DOUBLE PRECISION, Y DOUBLE PRECISION) '
      || 'RETURNS DOUBLE PRECISION EXTERNAL NAME ''tavUDR!Power'' ENGINE UDR';
    I = I + 1;
  END
  I = 1;
  WHILE (I <= $tables) DO
  BEGIN
    EXECUTE STATEMENT 'CREATE TABLE E_' || I || ' (X DOUBLE PRECISION)';
    I = I + 1;
  END
END^
SET TERM ;^
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < $indexes) DO
  BEGIN
    EXECUTE STATEMENT 'CREATE INDEX E_' || (I / $per_table + 1) || '_' || I || ' ON E_'
      || (I / $per_table + 1) || ' COMPUTED BY (X * ' || (I + 2) || ')';
    I = I + 1;
  END
END^
SET TERM ;^
COMMIT;
SQL

# guard STATE: the triggers as STATE says (off, ddl: the DDL trigger alone,
# on: both).
guard() {
    local ddl=INACTIVE commit=INACTIVE
    [ "$1" = off ] || ddl=ACTIVE
    [ "$1" != on ] || commit=ACTIVE
    isql "$db" > /dev/null <<SQL
ALTER TRIGGER TAV_INDEX_GUARD $ddl;
ALTER TRIGGER TAV_INDEX_GUARD_COMMIT $commit;
COMMIT;
SQL
}
# best FILE: the fastest of $runs isql runs of FILE, in microseconds.
best() {
    local i t0 t1 b=
    for i in $(seq "$runs"); do
        t0=$(date +%s%N)
        isql -i "$1" "$db" > "$tmp/run.out" 2>&1 || { cat "$tmp/run.out" >&2; exit 1; }
        t1=$(date +%s%N)
        t=$(( (t1 - t0) / 1000 ))
        if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
    done
    echo "$b"
}
n=0
ddl_script() {  # a fresh set of table names for each run
    n=$((n + 1))
    {
        for i in $(seq "$statements"); do echo "CREATE TABLE Z_${n}_$i (X INTEGER); COMMIT;"; done
        for i in $(seq "$statements"); do echo "DROP TABLE Z_${n}_$i; COMMIT;"; done
    } > "$tmp/ddl.sql"
}
# per A B N SCALE: (A - B) / N microseconds, in ms (1000) or in µs (1)
per() { awk -v a="$1" -v b="$2" -v n="$3" -v s="$4" 'BEGIN { printf "%.*f", (s == 1 ? 1 : 2), (a - b) / n / s }'; }

for i in $(seq "$commits"); do echo "INSERT INTO T VALUES ($i); COMMIT;"; done > "$tmp/commits.sql"
echo "+ DDL statements and COMMITs, guard off / DDL trigger / both, best of $runs" >&2
declare -A ddl_us commit_us
for state in off ddl on; do
    guard "$state"
    best_ddl=
    for r in $(seq "$runs"); do
        ddl_script
        t=$(runs=1 best "$tmp/ddl.sql")
        if [ -z "$best_ddl" ] || [ "$t" -lt "$best_ddl" ]; then best_ddl=$t; fi
    done
    ddl_us[$state]=$best_ddl
    commit_us[$state]=$(best "$tmp/commits.sql")
done
guard on

engine=$(isql "$db" <<'SQL' | sed -n 's/^V *//p'
SET LIST ON;
SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') AS V FROM RDB$DATABASE;
SQL
)
# The CREATE TABLE and DROP TABLE of each name: the guard looks at the
# first only (DROP TABLE is no statement it checks), so the difference is
# that of $statements checked statements.
{
    echo "# The index guard's cost"
    echo
    echo "Written by \`bench/guard-cost.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'): Firebird $engine, embedded"
    echo "(ServerMode = Super: the collector runs in the background), $(nproc) cores. A database with"
    echo "$routines routines on \`tavUDR!Power\` and $indexes expression indexes (\`X * k\`, none reaching a"
    echo "routine: every one of them is read on each check). Each figure: the difference of whole isql runs"
    echo "against the guard inactive, divided by the number of statements, best of $runs runs."
    echo
    echo "| What | guard inactive (whole run) | cost of the guard, each |"
    echo "|---|---:|---:|"
    echo "| \`CREATE TABLE\`, DDL trigger only ($statements, with as many \`DROP TABLE\`) | $((ddl_us[off] / 1000)) ms | $(per "${ddl_us[ddl]}" "${ddl_us[off]}" "$statements" 1000) ms |"
    echo "| \`CREATE TABLE\` and its \`COMMIT\`, both triggers | | $(per "${ddl_us[on]}" "${ddl_us[off]}" "$statements" 1000) ms |"
    echo "| \`COMMIT\` without DDL ($commits, each after one \`INSERT\`) | $((commit_us[off] / 1000)) ms | $(per "${commit_us[on]}" "${commit_us[off]}" "$commits" 1) µs |"
} | tee "$output"
