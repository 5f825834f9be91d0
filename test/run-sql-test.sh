#!/usr/bin/env bash
# run-sql-test.sh NAME MODULE [--accept] [--udr UDR_MODULE]
#
# Runs test/sql/NAME.sql through a private embedded Firebird engine that loads
# MODULE (the built tavUDF.so), in a fresh database on which sql/tavUDF.sql
# has been run, and compares the output with test/expected/NAME.out.
#
# With --udr, the engine also loads UDR_MODULE (the built libtavUDR.so) as a
# UDR module, the database is declared with sql/tavUDR.sql instead, and the
# output is compared with test/expected/NAME.udr.out, or with NAME.out where
# there is no such file (the two modules agree).  The legacy module stays
# loadable, so a test may declare it under other names to compare the two.
# Tests of the UDR module alone are named udr/NAME (test/sql/udr/NAME.sql,
# test/expected/udr/NAME.udr.out).
#
# On another engine, FB_EXPECTED_DIRS names the directories of
# test/expected that hold its own answers, its own first, then those it
# shares with the engines before it (test/fb5/fb5.sh: "fb5 fb4" for
# Firebird 5.0; with only FB_DEBROOT set, Firebird 4.0 in a Debian 13 root,
# tools/fbenv4.sh, it is "fb4").  The expected file is the first of
# test/expected/DIR/<the same path> that exists, the shared one where none
# does; --accept then writes the engine's own file only where the output
# differs from the one it would fall back on, and removes it where it does
# not.  Tests of Firebird 4 alone are named fb4/NAME (test/sql/fb4/NAME.sql,
# test/expected/fb4/NAME.out or NAME.udr.out).
#
# A line "-- charset: X" among the first five picks the database and
# connection character set (default UTF8).  --accept writes the output as the
# new expected file; with --udr it writes NAME.udr.out, or removes it when the
# output is exactly NAME.out.  Temporary paths are replaced by @TMP@ and the
# source tree by @SRC@.  @SRC@ in a test stands for the source tree, as in
# INPUT '@SRC@/sql/x.sql', @VERIFY@ for the check script of the module
# under test (sql/tavUDF-verify.sql, with --udr sql/tavUDR-verify.sql), and
# @DB@ for the test's database, as in CONNECT '@DB@' USER 'SYSDBA' (a fresh
# connection).
set -euo pipefail
name=$1 module=$2
shift 2
accept= udr_module=
while [ $# -gt 0 ]; do
    case $1 in
        --accept) accept=--accept ;;
        --udr) udr_module=${2:?--udr needs the path of libtavUDR.so}; shift ;;
        *) echo "run-sql-test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
done
src=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../tools/fbenv.sh
. "$src/tools/fbenv.sh"

test_sql=$src/test/sql/$name.sql
expected=$src/test/expected/$name.out
declarations=$src/sql/tavUDF.sql
verify=$src/sql/tavUDF-verify.sql
if [ -n "$udr_module" ]; then
    declarations=$src/sql/tavUDR.sql
    verify=$src/sql/tavUDR-verify.sql
    udr_expected=$src/test/expected/$name.udr.out
    if [ -f "$udr_expected" ] || [ ! -f "$expected" ]; then expected=$udr_expected; fi
fi
# engine_expected: the engine's own file; fallback_expected: what it shadows.
read -r -a engine_dirs <<< "${FB_EXPECTED_DIRS:-${FB_DEBROOT:+fb4}}"
engine_expected=
if [ ${#engine_dirs[@]} -gt 0 ] && [[ $expected != "$src/test/expected/${engine_dirs[0]}/"* ]]; then
    rel=${expected#"$src/test/expected/"}
    engine_expected=$src/test/expected/${engine_dirs[0]}/$rel
    fallback_expected=$expected
    for d in "${engine_dirs[@]:1}"; do
        if [ -f "$src/test/expected/$d/$rel" ]; then fallback_expected=$src/test/expected/$d/$rel; break; fi
    done
    expected=$fallback_expected
    [ -f "$engine_expected" ] && expected=$engine_expected
fi
charset=$(head -n 5 "$test_sql" | sed -n 's/^-- charset: *\([A-Za-z0-9_]*\).*/\1/p' | head -n 1)
charset=${charset:-UTF8}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-sql.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/udf"
cp "$module" "$tmp/udf/"
fb_make_root "$tmp/root" "$tmp/udf"
if [ -n "$udr_module" ]; then
    mkdir "$tmp/udr"
    cp "$udr_module" "$tmp/udr/"
    fb_udr_dir "$tmp/root" "$tmp/udr"
fi

sed -e "s#@VERIFY@#$verify#g" -e "s#@SRC@#$src#g" -e "s#@DB@#$tmp/test.fdb#g" "$test_sql" > "$tmp/$(basename "$name").sql"
cat > "$tmp/main.sql" <<SQL
SET BAIL OFF;
CREATE DATABASE '$tmp/test.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET $charset;
INPUT '$declarations';
INPUT '$tmp/$(basename "$name").sql';
SQL

fb_isql "$tmp/root" -q -m -ch "$charset" -user SYSDBA -i "$tmp/main.sql" > "$tmp/raw.out" 2>&1 || true
sed -e "s#$tmp#@TMP@#g" -e "s#$src#@SRC@#g" -e 's/[[:space:]]*$//' "$tmp/raw.out" > "$tmp/actual.out"

if [ "$accept" = --accept ] && [ -n "$engine_expected" ]; then
    if cmp -s "$fallback_expected" "$tmp/actual.out"; then
        rm -f "$engine_expected"
        echo "output matches $fallback_expected; no ${engine_dirs[0]} file kept"
    else
        mkdir -p "$(dirname "$engine_expected")"
        cp "$tmp/actual.out" "$engine_expected"
        echo "accepted $engine_expected"
    fi
    exit 0
fi
if [ "$accept" = --accept ]; then
    shared=$src/test/expected/$name.out
    if [ -n "$udr_module" ] && [ -f "$shared" ] && cmp -s "$shared" "$tmp/actual.out"; then
        # The modules agree: NAME.out serves both, no NAME.udr.out is kept.
        if [ -f "$udr_expected" ]; then
            rm "$udr_expected"
            echo "output matches $shared; removed $udr_expected"
        else
            echo "output matches $shared; nothing written"
        fi
        exit 0
    fi
    [ -n "$udr_module" ] && expected=$udr_expected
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
    echo "FAILED: $name${udr_module:+ (UDR)} (run with --accept after checking the diff)" >&2
    exit 1
fi
echo "ok: $name${udr_module:+ (UDR)}"
