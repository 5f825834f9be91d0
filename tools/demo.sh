#!/usr/bin/env bash
# demo.sh MODULE - runs each tavUDF function on real rows in a throwaway
# database of a private embedded engine; leaves nothing behind.
set -euo pipefail
module=$1
src=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=fbenv.sh
. "$src/tools/fbenv.sh"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-demo.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/udf"
cp "$module" "$tmp/udf/"
fb_make_root "$tmp/root" "$tmp/udf"

cat > "$tmp/demo.sql" <<SQL
CREATE DATABASE '$tmp/demo.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
INPUT '$src/sql/tavUDF.sql';
INPUT '$src/tools/demo.sql';
SQL
echo "Embedded Firebird engine in $tmp, module $(basename "$module"), declared by sql/tavUDF.sql"
fb_isql "$tmp/root" -q -m -ch UTF8 -user SYSDBA -i "$tmp/demo.sql"
