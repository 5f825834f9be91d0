#!/usr/bin/env bash
# run-sql-test.sh NAME MODULE [--accept]
#
# Runs test/sql/NAME.sql through a private embedded Firebird engine that loads
# MODULE (the built tavUDF.so), in a fresh database on which sql/tavUDF.sql
# has been run, and compares the output with test/expected/NAME.out.
# A first line "-- charset: X" picks the database and connection character
# set (default UTF8).  --accept writes the output as the new expected file.
# @SRC@ in the test stands for the source tree (INPUT '@SRC@/sql/x.sql').
# Temporary paths are replaced by @TMP@ and the source tree by @SRC@.
set -euo pipefail
name=$1 module=$2 accept=${3:-}
src=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../tools/fbenv.sh
. "$src/tools/fbenv.sh"

test_sql=$src/test/sql/$name.sql
expected=$src/test/expected/$name.out
charset=$(sed -n '1s/^-- charset: *\([A-Za-z0-9_]*\).*/\1/p' "$test_sql")
charset=${charset:-UTF8}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-sql.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/udf"
cp "$module" "$tmp/udf/"
fb_make_root "$tmp/root" "$tmp/udf"

sed "s#@SRC@#$src#g" "$test_sql" > "$tmp/$name.sql"
cat > "$tmp/main.sql" <<SQL
SET BAIL OFF;
CREATE DATABASE '$tmp/test.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET $charset;
INPUT '$src/sql/tavUDF.sql';
INPUT '$tmp/$name.sql';
SQL

fb_isql "$tmp/root" -q -m -ch "$charset" -user SYSDBA -i "$tmp/main.sql" > "$tmp/raw.out" 2>&1 || true
sed -e "s#$tmp#@TMP@#g" -e "s#$src#@SRC@#g" -e 's/[[:space:]]*$//' "$tmp/raw.out" > "$tmp/actual.out"

if [ "$accept" = --accept ]; then
    cp "$tmp/actual.out" "$expected"
    echo "accepted $expected"
    exit 0
fi
if [ ! -f "$expected" ]; then
    echo "no expected output $expected; output was:" >&2
    cat "$tmp/actual.out" >&2
    exit 1
fi
if ! diff -u "$expected" "$tmp/actual.out"; then
    echo "FAILED: $name (run with --accept after checking the diff)" >&2
    exit 1
fi
echo "ok: $name"
