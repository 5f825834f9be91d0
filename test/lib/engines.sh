# shellcheck shell=bash disable=SC2034  # the rows are read by the scripts that source this one
# engines.sh - the rows of test/engines.txt, the table of the engines the
# tests run on.  Source it from bash.
#
#   engine_row NAME    sets engine_name, engine_version, engine_obtain,
#                      engine_packages (an array), engine_dir (absolute;
#                      empty for "-"), engine_runs_in, engine_expected (the
#                      folders separated by blanks, as FB_EXPECTED_DIRS),
#                      engine_legacy, engine_server, engine_timeout and
#                      engine_suites; returns 1 for a name with no row
#   engine_names       the names of every row, in the table's order

_engines_src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ENGINES_TABLE=$_engines_src/test/engines.txt

engine_names() { sed -e 's/#.*//' "$ENGINES_TABLE" | awk 'NF { print $1 }'; }

engine_row() {
    local fields
    fields=$(sed -e 's/#.*//' "$ENGINES_TABLE" | awk -v n="$1" '$1 == n { print; exit }')
    [ -n "$fields" ] || { echo "engines: no engine $1 in $ENGINES_TABLE" >&2; return 1; }
    local packages dir expected
    read -r engine_name engine_version engine_obtain packages dir engine_runs_in expected \
        engine_legacy engine_server engine_timeout engine_suites <<< "$fields"
    engine_packages=()
    [ "$packages" = - ] || IFS=, read -r -a engine_packages <<< "$packages"
    engine_dir=
    [ "$dir" = - ] || engine_dir=$_engines_src/$dir
    engine_expected=
    [ "$expected" = - ] || engine_expected=${expected//,/ }
    [ -n "$engine_suites" ] || { echo "engines: the row $1 has too few columns" >&2; return 1; }
}
