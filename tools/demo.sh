#!/usr/bin/env bash
# demo.sh MODULE [UDR_MODULE] - runs each tavUDF function on real rows in a
# throwaway database of a private embedded engine: the legacy functions of
# MODULE (tavUDF.so, declared by tavUDF.sql), then, given UDR_MODULE
# (libtavUDR.so), the same rows through the UDR routines (declared by
# tavUDR.sql), which are what Firebird 4 and 5 users declare: the scripts of
# the source tree's sql/.  Leaves
# nothing behind.
set -euo pipefail
module=$1 udr_module=${2:-}
src=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=fbenv.sh
. "$src/tools/fbenv.sh"
sql=$(fb_scripts_dir)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-demo.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/udf" "$tmp/udr"
cp "$module" "$tmp/udf/"
fb_make_root "$tmp/root" "$tmp/udf"
if [ -n "$udr_module" ]; then
    cp "$udr_module" "$tmp/udr/"
    fb_udr_dir "$tmp/root" "$tmp/udr"
fi

# demo DATABASE SCRIPT: a fresh database declared by SCRIPT, then the rows.
demo() {
    cat > "$tmp/$1.sql" <<SQL
CREATE DATABASE '$tmp/$1.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
INPUT '$sql/$2';
INPUT '$src/tools/demo.sql';
SQL
    fb_isql "$tmp/root" -q -m -ch UTF8 -user SYSDBA -i "$tmp/$1.sql"
}
echo "Embedded Firebird engine in $tmp, module $(basename "$module"), declared by ${sql#"$src/"}/tavUDF.sql"
demo legacy tavUDF.sql
if [ -n "$udr_module" ]; then
    echo
    echo "The same rows through the UDR routines of $(basename "$udr_module"), declared by ${sql#"$src/"}/tavUDR.sql"
    demo udr tavUDR.sql
fi
