#!/usr/bin/env bash
# run-sql-test.sh NAME MODULE [--udr UDR_MODULE] [--version VERSION] [--accept]
#
# Runs test/sql/NAME.sql through a private embedded Firebird engine that loads
# MODULE (the built tavUDF.so), in a fresh database on which tavUDF.sql (of
# sql/) has been run, and compares the output with its
# expected file.  With --udr,
# the engine also loads UDR_MODULE (the built libtavUDR.so) as a UDR module
# and the database is declared with tavUDR.sql instead; the legacy module
# stays loadable, so a test may declare it under other names to compare the
# two.  NAME is the test's path under test/sql without .sql: fdom, or
# fb4/power_wide for a test of Firebird 4 and later alone (test/sql/fb4/).
#
# Expected outputs.  The expected file of test/sql/NAME.sql is
#   test/expected/[ENGINE/]NAME.out       for the legacy module,
#   test/expected/[ENGINE/]NAME.udr.out   for the UDR module,
# where ENGINE/ (today fb4/, fb6/ and fb30/; a folder that the row's
# expected column names but does not exist is passed over) is there only where that engine's answer
# differs from Firebird 3.0's (and then as NAME[.udr].out.diff, the diff from
# the file it falls back on: test/lib/expected.sh), and NAME.udr.out only
# where the UDR module's answer differs from the legacy module's.  FB_EXPECTED_DIRS names the
# engine's folders, its own first, then those of the engines it falls back
# on ("fb5 fb4" for Firebird 5.0: the expected column of test/engines.txt,
# set by test/engine.sh; with only FB_DEBROOT set it is "fb4"); a folder that is the
# test's own (fb4 for fb4/NAME) is skipped.  The expected file is the first
# that exists of: each folder's NAME.udr.out, then the shared NAME.udr.out
# (these two for --udr only), each folder's NAME.out, the shared NAME.out.
# --accept writes the output as the run's own file (the engine's
# NAME[.udr].out, or the shared one on Firebird 3.0) only where it differs
# from the file it would otherwise fall back on, and removes the own file
# where it does not (test/lib/expected.sh, which also the move tests use).
# A test's header comments may leave lines out of the comparison,
# "-- not compared: ERE", or normalise them, "-- normalise: s/ERE/TEXT/"
# (see expected.sh); an error or a crash stays compared whatever they say.
#
# In the output, the project version (--version, else $TAVUDF_VERSION, else
# the project() line of CMakeLists.txt) reads @VERSION@, temporary paths
# @TMP@, the source tree @SRC@, a script of the build's sql directory
# @SRC@/sql/NAME.sql (made from its sources in sql-source/), and the line of a message
# from the check script or any other script of sql/ @N@ (their lines move
# with any change of their sources).
# In a test, @SQL@ stands for the directory of the DBA's scripts, the source
# tree's sql/ (tools/fbenv.sh fb_scripts_dir),
# as in INPUT '@SQL@/tavUDF-drop.sql'; @SRC@ for the source tree;
# @VERIFY@ for the check script of the module under test (tavUDF-verify.sql,
# with --udr tavUDR-verify.sql); @DB@
# for the test's database, as in CONNECT '@DB@' USER 'SYSDBA' (a fresh
# connection).
#
# Among the first five lines of a test, "-- charset: X" picks the database
# and connection character set (default UTF8), and "-- isql exit status"
# ends the output with isql's exit status (non-zero when any statement
# failed; under SET BAIL ON isql stops at the first failure).  A line
# "-- @RESTART_WITHOUT_MODULES@" ends the first part of a test: the rest runs
# in a new engine, as after a restart, connected to the same database, with
# the module files gone from the directories it loads them from.
set -euo pipefail
name=$1 module=$2
shift 2
accept='' udr_module='' version=${TAVUDF_VERSION:-}
while [ $# -gt 0 ]; do
    case $1 in
        --accept) accept=--accept ;;
        --udr) udr_module=${2:?--udr needs the path of libtavUDR.so}; shift ;;
        --version) version=${2:?--version needs the project version}; shift ;;
        *) echo "run-sql-test.sh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
done
src=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../tools/fbenv.sh
. "$src/tools/fbenv.sh"
if [ -z "$version" ]; then
    version=$(sed -n 's/^project([^)]*VERSION \([0-9][0-9.]*\).*/\1/p' "$src/CMakeLists.txt" | head -n 1)
fi
[ -n "$version" ] || { echo "run-sql-test.sh: no project version (--version)" >&2; exit 2; }

test_sql=$src/test/sql/$name.sql
[ -f "$test_sql" ] || { echo "run-sql-test.sh: no test $test_sql" >&2; exit 2; }
module_name=tavUDF
[ -n "$udr_module" ] && module_name=tavUDR

# The candidates for the expected file, in the order above; the first is
# the run's own.
# shellcheck source=lib/expected.sh
. "$src/test/lib/expected.sh"
mapfile -t candidates < <(expected_chain "$name" ${udr_module:+--udr})

charset=$(head -n 5 "$test_sql" | sed -n 's/^-- charset: *\([A-Za-z0-9_]*\).*/\1/p' | head -n 1)
charset=${charset:-UTF8}
show_status=$(head -n 5 "$test_sql" | grep -c '^-- isql exit status' || true)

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

# The DBA's scripts, sql/ of the source tree; the check script copied.
sql=$(fb_scripts_dir)
verify=$tmp/$module_name-verify.sql
cp "$sql/$module_name-verify.sql" "$verify"
declarations=$sql/$module_name.sql

# The test up to a line "-- @RESTART_WITHOUT_MODULES@", and the rest.
test_copy=$tmp/$(basename "$name").sql
rest_copy=$tmp/$(basename "$name")-without-modules.sql
sed -e "s#@VERIFY@#$verify#g" -e "s#@SQL@#$sql#g" -e "s#@SRC@#$src#g" -e "s#@DB@#$tmp/test.fdb#g" "$test_sql" |
    awk -v rest="$rest_copy" '/^-- @RESTART_WITHOUT_MODULES@/ { out = rest; next } { print > (out ? out : "/dev/stdout") }' \
    > "$test_copy"
cat > "$tmp/main.sql" <<SQL
SET BAIL OFF;
CREATE DATABASE '$tmp/test.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET $charset;
INPUT '$declarations';
INPUT '$test_copy';
SQL

status=0
fb_isql "$tmp/root" -q -m -ch "$charset" -user SYSDBA -i "$tmp/main.sql" > "$tmp/raw.out" 2>&1 || status=$?
# A crash shows whatever the test compares.
[ "$status" -lt 128 ] || echo "isql killed by signal $((status - 128))" >> "$tmp/raw.out"
if [ -f "$rest_copy" ]; then
    # A new engine, as after a restart, with the module files gone from
    # the directories it loads them from.
    rm -f "$tmp/udf/"* "$tmp/udr/"*
    printf "CONNECT '%s' USER 'SYSDBA';\nINPUT '%s';\n" "$tmp/test.fdb" "$rest_copy" > "$tmp/rest.sql"
    status=0
    fb_isql "$tmp/root" -q -m -ch "$charset" -i "$tmp/rest.sql" >> "$tmp/raw.out" 2>&1 || status=$?
    [ "$status" -lt 128 ] || echo "isql killed by signal $((status - 128))" >> "$tmp/raw.out"
fi
[ "$show_status" = 0 ] || echo "isql exit status: $status" >> "$tmp/raw.out"
version_re=$(printf '%s' "$version" | sed 's/[.]/[.]/g')
sed -e "s#$tmp#@TMP@#g" -e "s#$sql/#@SRC@/sql/#g" -e "s#$src#@SRC@#g" -e "s/\\b$version_re\\b/@VERSION@/g" \
    -e 's#^After line [0-9]* in file @TMP@/\(tav[A-Z]*-verify\.sql\)$#After line @N@ in file @TMP@/\1#' \
    -e 's#^After line [0-9]* in file @SRC@/sql/\(tav[A-Z]*[a-z-]*\.sql\)$#After line @N@ in file @SRC@/sql/\1#' \
    -e 's/[[:space:]]*$//' "$tmp/raw.out" > "$tmp/actual.out"

expected_check "$name${udr_module:+ (UDR)}" "$tmp/actual.out" ${accept:+--accept} --rules "$test_sql" "${candidates[@]}"
