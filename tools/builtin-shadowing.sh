#!/usr/bin/env bash
# builtin-shadowing.sh [--check | --update] - in which call forms does a
# function that an ordinary user declares under the name of one of
# Firebird's built-in functions take the built-in's place?
#
# For each form of test/builtin-forms.txt (its first two columns: the form
# and an example call), in a throwaway embedded database of this machine's
# engine (or of a row of test/engines.txt: build/release/test/engines/fb5
# run tools/builtin-shadowing.sh): SYSDBA first creates a procedure that
# makes the call, then BOB, who holds CREATE FUNCTION and nothing else,
# declares a PSQL function under the name (quoted, as a keyword needs:
# "LEFT"; up to six arguments, each with a default, so that any count of
# them fits) whose body raises the exception TAV_SHADOW; then SYSDBA makes
# the call in a SELECT, in an EXECUTE BLOCK, through EXECUTE STATEMENT, in a
# procedure created now, and runs the procedure created before.  Prints one
# line per form with five letters, one for each (U: BOB's function ran, b:
# the built-in, e: another error, printed below the table, -: the call
# fails without any declaration, or the name cannot be declared), and the
# engine's version.
#   --check   also compare them with the engine's column of the file
#             (fb3, fb4, fb5, fb6: the row's name; this machine's is fb3),
#             and fail where they differ
#   --update  write them into that column
set -euo pipefail
mode=${1:-}
case $mode in
    --check | --update | '') ;;
    *) echo "usage: builtin-shadowing.sh [--check | --update]" >&2; exit 2 ;;
esac
src=$(cd "$(dirname "$0")/.." && pwd)
table=$src/test/builtin-forms.txt
# shellcheck source=fbenv.sh
. "$src/tools/fbenv.sh"
column=${TAVUDF_ENGINE:-fb3}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-builtin-shadowing.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
mkdir -p "$tmp/udf" "$tmp/lock"
root=$tmp/root
fb_make_root "$root" "$tmp/udf"
export FIREBIRD_LOCK=$tmp/lock FIREBIRD_TMP=$tmp
unset ISC_USER ISC_PASSWORD
db=$tmp/shadow.fdb

# isql_as USER FILE OUTPUT: FILE's statements, errors in order among the
# results.
isql_as() { fb_isql "$root" -q -m -user "$1" -i "$2" -o "$3" "$db" > /dev/null 2>&1 || true; }

forms=() examples=() names=()
while IFS='|' read -r form example _; do
    form=$(sed 's/^ *//; s/ *$//' <<< "$form") example=$(sed 's/^ *//; s/ *$//' <<< "$example")
    forms+=("$form") examples+=("$example") names+=("${form%%(*}")
done < <(grep -v '^#' "$table" | grep -v '^ *$')
n=${#forms[@]}

fb_isql "$root" -q -user SYSDBA > "$tmp/create.out" 2>&1 <<SQL || { cat "$tmp/create.out"; exit 1; }
SET BAIL ON;
CREATE DATABASE '$db' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
CREATE EXCEPTION TAV_SHADOW 'the function of BOB ran';
GRANT USAGE ON EXCEPTION TAV_SHADOW TO PUBLIC;
GRANT CREATE FUNCTION TO USER BOB;
CREATE SEQUENCE TAV_G;
GRANT USAGE ON SEQUENCE TAV_G TO PUBLIC;
COMMIT;
SET LIST ON;
SELECT RDB\$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') AS V FROM RDB\$DATABASE;
SQL
version=$(sed -n 's/^V *//p' "$tmp/create.out" | sed 's/ *$//')
fb_isql "$root" -q -user SYSDBA "$db" > /dev/null 2>&1 <<'SQL' || true
-- An RSA key, its public key and a signature for the RSA functions'
-- examples (Firebird 4 and later: elsewhere the table stays empty).
CREATE TABLE TAV_RSA (K VARCHAR(2000) CHARACTER SET OCTETS, P VARCHAR(2000) CHARACTER SET OCTETS,
                      S VARCHAR(2000) CHARACTER SET OCTETS);
COMMIT;
INSERT INTO TAV_RSA (K) SELECT RSA_PRIVATE(128) FROM RDB$DATABASE;
UPDATE TAV_RSA SET P = RSA_PUBLIC(K), S = RSA_SIGN_HASH(CRYPT_HASH('abc' USING SHA256) KEY K);
COMMIT;
SQL

# marker I CONTEXT: the line before the output of case I in CONTEXT.
marker() { echo "SELECT 'TAV_CASE $1 $2' AS M FROM RDB\$DATABASE^"; }
# psql_call EXAMPLE: the call as a statement of PSQL.
psql_call() { echo "SELECT $1 FROM RDB\$DATABASE INTO :R;"; }

# Before any declaration: each call alone (the built-in, where the engine
# has it), and the procedures that SYSDBA made before.
{
    echo 'SET LIST ON;'
    echo 'SET TERM ^;'
    for ((i = 0; i < n; i++)); do
        marker "$i" base
        echo "SELECT ${examples[i]} AS R FROM RDB\$DATABASE^"
        echo "CREATE PROCEDURE TAV_P_$i RETURNS (R VARCHAR(8000) CHARACTER SET OCTETS) AS BEGIN $(psql_call "${examples[i]}") SUSPEND; END^"
        echo 'COMMIT^'
    done
    marker end end
} > "$tmp/base.sql"
isql_as SYSDBA "$tmp/base.sql" "$tmp/base.out"

# split_output OUTPUT: the text after each marker of OUTPUT, in files
# OUTPUT.I.CONTEXT.
split_output() {
    awk -v out="$1" '
        /TAV_CASE [0-9a-z]+ [A-Za-z]+/ { match($0, /TAV_CASE [0-9a-z]+ [A-Za-z]+/)
                                         split(substr($0, RSTART, RLENGTH), w, " ")
                                         if (f) close(f)
                                         f = out "." w[2] "." w[3]; printf "" > f; next }
        f { print >> f }' "$1"
}
# verdict FILE: U, b or e, for one call's output.
verdict() {
    if grep -q 'TAV_SHADOW' "$1"; then echo U
    elif grep -qE 'Statement failed|SQLSTATE|^Unexpected end' "$1"; then echo e
    else echo b
    fi
}
split_output "$tmp/base.out"

# BOB's function: six arguments of any type that converts to text, each
# with a default.
params='P1 VARCHAR(1000) CHARACTER SET OCTETS = NULL'
for p in 2 3 4 5 6; do params+=", P$p VARCHAR(1000) CHARACTER SET OCTETS = NULL"; done
results=() errors=()
i=0
while [ "$i" -lt "$n" ]; do
    name=${names[i]}
    # Every form of one name in turn, under one declaration.
    first=$i
    while [ "$i" -lt "$n" ] && [ "${names[i]}" = "$name" ]; do i=$((i + 1)); done
    {
        echo 'SET TERM ^;'
        echo "CREATE FUNCTION \"$name\" ($params) RETURNS VARCHAR(1000) CHARACTER SET OCTETS AS BEGIN EXCEPTION TAV_SHADOW; END^"
        echo 'COMMIT^'
    } > "$tmp/declare.sql"
    isql_as BOB "$tmp/declare.sql" "$tmp/declare.out"
    declared=yes
    grep -qE 'Statement failed|SQLSTATE' "$tmp/declare.out" && declared=no
    {
        echo 'SET LIST ON;'
        echo 'SET TERM ^;'
        for ((k = first; k < i; k++)); do
            e=${examples[k]} quoted=${examples[k]//\'/\'\'}
            marker "$k" S
            echo "SELECT $e AS R FROM RDB\$DATABASE^"
            marker "$k" B
            echo "EXECUTE BLOCK RETURNS (R VARCHAR(8000) CHARACTER SET OCTETS) AS BEGIN $(psql_call "$e") SUSPEND; END^"
            marker "$k" E
            echo "EXECUTE BLOCK RETURNS (R VARCHAR(8000) CHARACTER SET OCTETS) AS BEGIN EXECUTE STATEMENT 'SELECT $quoted FROM RDB\$DATABASE' INTO :R; SUSPEND; END^"
            marker "$k" A
            echo "CREATE PROCEDURE TAV_A_$k RETURNS (R VARCHAR(8000) CHARACTER SET OCTETS) AS BEGIN $(psql_call "$e") SUSPEND; END^"
            echo 'COMMIT^'
            echo "SELECT R FROM TAV_A_$k^"
            marker "$k" P
            echo "SELECT R FROM TAV_P_$k^"
            marker "$k" drop
            echo "DROP PROCEDURE TAV_A_$k^"
            echo 'COMMIT^'
        done
        marker end end
    } > "$tmp/calls.sql"
    isql_as SYSDBA "$tmp/calls.sql" "$tmp/calls.out"
    split_output "$tmp/calls.out"
    for ((k = first; k < i; k++)); do
        r=
        for ctx in S B E A P; do
            f=$tmp/calls.out.$k.$ctx
            if [ "$declared" = no ] || [ "$(verdict "$tmp/base.out.$k.base")" != b ] ||
               { [ "$ctx" = P ] && grep -qE 'Statement failed|SQLSTATE' "$tmp/base.out.$k.base"; }; then
                r+=-
                continue
            fi
            v=$(verdict "$f")
            r+=$v
            [ "$v" != e ] || errors+=("${forms[k]} ($ctx): $(grep -vE '^ *$|^Statement failed|^After line' "$f" | head -n 3 | tr '\n' ' ')")
        done
        results[k]=$r
    done
    {
        echo 'SET TERM ^;'
        echo "DROP FUNCTION \"$name\"^"
        echo 'COMMIT^'
    } > "$tmp/drop.sql"
    [ "$declared" = no ] || isql_as BOB "$tmp/drop.sql" "$tmp/drop.out"
    [ "$declared" = yes ] || errors+=("$name: BOB cannot declare it: $(grep -vE '^ *$|^Statement failed' "$tmp/declare.out" | head -n 2 | tr '\n' ' ')")
done

echo "Firebird $version ($column): SELECT, EXECUTE BLOCK, EXECUTE STATEMENT, procedure created after, procedure created before"
for ((k = 0; k < n; k++)); do
    printf '%-36s %s\n' "${forms[k]}" "${results[k]}"
done
[ ${#errors[@]} -eq 0 ] || { echo "errors:"; printf '  %s\n' "${errors[@]}"; }

# The engine's column of the file: its position in the header line.
col=$(awk -F'|' -v c="$column" '/^# form / { for (i = 3; i <= NF; i++) { gsub(/ /, "", $i); if ($i == c) print i } }' "$table")
case $mode in
    --check)
        [ -n "$col" ] || { echo "no column $column in $table"; exit 2; }
        differ=0
        for ((k = 0; k < n; k++)); do
            want=$(grep -v '^#' "$table" | grep -v '^ *$' | sed -n "$((k + 1))p" | awk -F'|' -v c="$col" '{ gsub(/ /, "", $c); print $c }')
            if [ "$want" != "${results[k]}" ]; then
                echo "differs: ${forms[k]}: $column of the file $want, measured ${results[k]}"
                differ=1
            fi
        done
        [ "$differ" -eq 0 ] && echo "as $table says for $column"
        exit "$differ" ;;
    --update)
        [ -n "$col" ] || { echo "no column $column in $table"; exit 2; }
        printf '%s\n' "${results[@]}" > "$tmp/results"
        awk -F'|' -v OFS='|' -v c="$col" -v rf="$tmp/results" '
            /^#/ || /^ *$/ { print; next }
            { getline r < rf; w = length($c); v = " " r; while (length(v) < w) v = v " "
              if (c == NF) v = " " r; $c = v; print }' "$table" > "$tmp/table"
        cat "$tmp/table" > "$table"
        echo "written: $column of $table" ;;
esac
