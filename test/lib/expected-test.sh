#!/usr/bin/env bash
# expected-test.sh - test/lib/expected.sh on outputs made up here, in a
# scratch tree of expected files: which file a run takes, what --accept
# writes and removes, an engine's file as a diff from the one it falls back
# on, and that the rules of a test's header leave out only
# the lines they name, never an error or a crash.
set -euo pipefail
lib=$(cd "$(dirname "$0")" && pwd)/expected.sh
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-expected.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
src=$scratch/tree
# shellcheck source=expected.sh
. "$lib"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- The chain ---------------------------------------------------------------
# FB_EXPECTED_DIRS|FB_DEBROOT|STEM|--udr|the candidates, @ for the tree.
chains=(
    "||name||@/test/expected/name.out"
    "||name|--udr|@/test/expected/name.udr.out @/test/expected/name.out"
    "fb5 fb4||name|--udr|@/test/expected/fb5/name.udr.out @/test/expected/fb4/name.udr.out @/test/expected/name.udr.out @/test/expected/fb5/name.out @/test/expected/fb4/name.out @/test/expected/name.out"
    "fb6 fb5 fb4||fb4/wide||@/test/expected/fb6/fb4/wide.out @/test/expected/fb5/fb4/wide.out @/test/expected/fb4/wide.out"
    "fb5 fb4||migrate/move||@/test/expected/fb5/migrate/move.out @/test/expected/fb4/migrate/move.out @/test/expected/migrate/move.out"
)
for row in "${chains[@]}"; do
    IFS='|' read -r dirs debroot stem udr want <<< "$row"
    got=$(FB_EXPECTED_DIRS=$dirs FB_DEBROOT=$debroot expected_chain "$stem" ${udr:+"$udr"} | tr '\n' ' ')
    want=${want//@/$src}
    [ "$got" = "$want " ] || fail "chain of $stem ($dirs${debroot:+, FB_DEBROOT} $udr): $got"
done

# --- Comparing ---------------------------------------------------------------
# A test's header and an expected file, then outputs each of which must pass
# or fail against them.
rules=$scratch/scenario.sql
cat > "$rules" <<'SQL'
-- A scenario of the check script.
-- not compared: ^pass[[:space:]]
-- normalise: s/^[0-9]+ passed, /@N@ passed, /
INPUT '@VERIFY@';
-- not compared: ^FAIL
SQL
expected=$scratch/scenario.out
printf '%s\n' '' 'tavUDR-verify: module tavUDR @VERSION@' \
    'FAIL  LIMPA(NULL) is NULL: got SQLSTATE 28000' '@N@ passed, 1 failed' > "$expected"
# Each case: pass or fail|what it is|the output's lines, separated by ";".
cases=(
    "pass|the same output|;tavUDR-verify: module tavUDR @VERSION@;FAIL  LIMPA(NULL) is NULL: got SQLSTATE 28000;84 passed, 1 failed"
    "pass|passing checks added and removed, another count|;tavUDR-verify: module tavUDR @VERSION@;pass  FDOM(NULL) is NULL;FAIL  LIMPA(NULL) is NULL: got SQLSTATE 28000;pass  TAV_VERSION();89 passed, 1 failed"
    "fail|the FAIL line no longer reported|;tavUDR-verify: module tavUDR @VERSION@;pass  LIMPA(NULL) is NULL;85 passed, 0 failed"
    "fail|another number of failures|;tavUDR-verify: module tavUDR @VERSION@;FAIL  LIMPA(NULL) is NULL: got SQLSTATE 28000;84 passed, 2 failed"
    "fail|the summary missing (output cut short)|;tavUDR-verify: module tavUDR @VERSION@;FAIL  LIMPA(NULL) is NULL: got SQLSTATE 28000"
    "fail|an isql error among the passing checks|;tavUDR-verify: module tavUDR @VERSION@;pass  FDOM(NULL) is NULL;Statement failed, SQLSTATE = 42S02;Table unknown;After line 12 in file x.sql;FAIL  LIMPA(NULL) is NULL: got SQLSTATE 28000;84 passed, 1 failed"
    "fail|an unexpected line|;tavUDR-verify: module tavUDR @VERSION@;Rolling back work.;FAIL  LIMPA(NULL) is NULL: got SQLSTATE 28000;84 passed, 1 failed"
    "fail|isql killed by a signal after the summary|;tavUDR-verify: module tavUDR @VERSION@;FAIL  LIMPA(NULL) is NULL: got SQLSTATE 28000;84 passed, 1 failed;isql killed by signal 11"
    "fail|another version|;tavUDR-verify: module tavUDR 0.0.1;FAIL  LIMPA(NULL) is NULL: got SQLSTATE 28000;84 passed, 1 failed"
)
for row in "${cases[@]}"; do
    IFS='|' read -r want what lines <<< "$row"
    IFS=';' read -r -a output <<< "$lines"
    printf '%s\n' "${output[@]}" > "$scratch/actual.out"
    rc=0
    expected_check "$what" "$scratch/actual.out" --rules "$rules" "$expected" > "$scratch/check.log" 2>&1 || rc=$?
    case $want:$rc in
        pass:0 | fail:1) ;;
        *) fail "$what: expected to $want, status $rc"; cat "$scratch/check.log" ;;
    esac
done

# A rule that would leave out everything leaves the errors and a crash in.
printf '%s\n' '-- not compared: .*' > "$scratch/all.sql"
printf '%s\n' 'Statement failed, SQLSTATE = 22018' 'After line @N@ in file x.sql' > "$scratch/errors.out"
for line in 'Statement failed, SQLSTATE = 22018' 'isql killed by signal 6' 'isql exit status: 1'; do
    printf '%s\n' 'pass  x' "$line" > "$scratch/actual.out"
    expected_comparable "$scratch/actual.out" "$scratch/all.sql" | grep -qxF "$line" ||
        fail "\"-- not compared: .*\" dropped \"$line\""
done
# A normalisation that is no substitution is refused.
printf '%s\n' '-- normalise: d' > "$scratch/bad.sql"
rc=0
expected_check "bad rule" "$scratch/actual.out" --rules "$scratch/bad.sql" "$expected" > /dev/null 2>&1 || rc=$?
[ "$rc" = 2 ] || fail "a normalisation that is no substitution: status $rc"
# Heading underlines of one wide column read as 79 "=", shorter ones stay.
printf '%s\n' "$(printf '=%.0s' {1..400})" "$(printf '=%.0s' {1..31})" > "$scratch/actual.out"
[ "$(expected_comparable "$scratch/actual.out" | awk '{ print length($0) }' | tr '\n' ' ')" = "79 31 " ] ||
    fail "widths of heading underlines"

# --- Accepting -----------------------------------------------------------------
mkdir -p "$src/test/expected/fb4" "$src/test/expected/fb5"
printf 'shared\n' > "$src/test/expected/t.out"
printf 'four\n' > "$src/test/expected/fb4/t.out"
accepting() {  # OUTPUT: --accept on Firebird 5.0 (fb5 falling back on fb4)
    printf '%s\n' "$1" > "$scratch/actual.out"
    mapfile -t candidates < <(FB_EXPECTED_DIRS="fb5 fb4" expected_chain t)
    expected_check t "$scratch/actual.out" --accept "${candidates[@]}" > /dev/null
}
accepting five
[ "$(cat "$src/test/expected/fb5/t.out" 2>/dev/null)" = five ] || fail "--accept: an output of its own not written"
accepting four
[ ! -e "$src/test/expected/fb5/t.out" ] || fail "--accept: the own file not removed where it equals the fallback"
[ "$(cat "$src/test/expected/fb4/t.out")" = four ] || fail "--accept: the fallback changed"
accepting four
[ ! -e "$src/test/expected/fb5/t.out" ] || fail "--accept: a file written that equals the fallback"
printf 'four\n' > "$scratch/actual.out"
mapfile -t candidates < <(FB_EXPECTED_DIRS="fb5 fb4" expected_chain t)
expected_check t "$scratch/actual.out" "${candidates[@]}" | grep -q 'test/expected/fb4/t.out' ||
    fail "the run on 5.0 not compared with 4.0's file"
rm "$src/test/expected/fb4/t.out" "$src/test/expected/t.out"
rc=0
expected_check t "$scratch/actual.out" "${candidates[@]}" > /dev/null 2>&1 || rc=$?
[ "$rc" = 1 ] || fail "no expected file: status $rc"

# --- Engines' files as diffs ------------------------------------------------------
# An engine's own output is kept as a diff from what it falls back on, and
# read back whole; lines changed elsewhere in the shared file leave it
# applying, a change at its own lines does not.
exp=$src/test/expected
rm -rf "$exp"
mkdir -p "$exp/fb4" "$exp/fb6"
seq 1 40 | sed 's/^/line /' > "$exp/d.out"
check_on() {  # DIRS OUTPUT-FILE [--accept]: expected_check of stem d on that chain
    local dirs=$1 out=$2
    shift 2
    mapfile -t candidates < <(FB_EXPECTED_DIRS=$dirs expected_chain d)
    cp "$out" "$scratch/actual.out"
    FB_EXPECTED_DIRS=$dirs expected_check d "$scratch/actual.out" "$@" "${candidates[@]}"
}
sed 's/^line 20$/line 20 on 4.0/' "$exp/d.out" > "$scratch/four.out"
check_on fb4 "$scratch/four.out" --accept > /dev/null
[ -f "$exp/fb4/d.out.diff" ] && [ ! -e "$exp/fb4/d.out" ] || fail "--accept on an engine: no diff written"
[ "$(grep -c '^[-+][^-+]' "$exp/fb4/d.out.diff")" = 2 ] || fail "the diff holds more than the changed line"
check_on fb4 "$scratch/four.out" > /dev/null || fail "4.0's output against its diff"
check_on fb4 "$exp/d.out" > /dev/null 2>&1 && fail "the shared output passed on 4.0, whose diff says otherwise"
# 6.0 on top of 4.0's diff
sed 's/^line 30$/line 30 on 6.0/' "$scratch/four.out" > "$scratch/six.out"
check_on "fb6 fb5 fb4" "$scratch/six.out" --accept > /dev/null
[ "$(grep -c '^[-+][^-+]' "$exp/fb6/d.out.diff")" = 2 ] || fail "6.0's diff is not one from 4.0's output"
check_on "fb6 fb5 fb4" "$scratch/six.out" > /dev/null || fail "6.0's output against its diff on 4.0's"
# The shared file grows and shrinks away from their lines: both still apply.
{ printf "%s\n" "a new first line" "and a second"; sed '/^line 5$/d; s/^line 35$/line 35 changed/' "$exp/d.out"; } > "$scratch/d.new"
mv "$scratch/d.new" "$exp/d.out"
sed 's/^line 20$/line 20 on 4.0/' "$exp/d.out" > "$scratch/four.out"
sed 's/^line 30$/line 30 on 6.0/' "$scratch/four.out" > "$scratch/six.out"
check_on fb4 "$scratch/four.out" > /dev/null || fail "4.0's diff after the shared file changed elsewhere"
check_on "fb6 fb5 fb4" "$scratch/six.out" > /dev/null || fail "6.0's diff after the shared file changed elsewhere"
# A change at the lines of a diff: an error of the test, not a pass.
sed -i 's/^line 20$/line twenty/' "$exp/d.out"
rc=0
check_on fb4 "$scratch/four.out" > /dev/null 2>&1 || rc=$?
[ "$rc" = 2 ] || fail "a diff that no longer applies: status $rc"
# Both forms of one file are an error.
cp "$exp/d.out" "$exp/fb6/d.out"
rc=0
check_on "fb6 fb5 fb4" "$scratch/six.out" > /dev/null 2>&1 || rc=$?
[ "$rc" = 2 ] || fail "a file and its diff both there: status $rc"
# Accepting what the engine falls back on removes its diff.
rm "$exp/fb6/d.out"
sed -i 's/^line twenty$/line 20/' "$exp/d.out"
sed 's/^line 20$/line 20 on 4.0/' "$exp/d.out" > "$scratch/four.out"
check_on "fb6 fb5 fb4" "$scratch/four.out" --accept > /dev/null
[ ! -e "$exp/fb6/d.out.diff" ] || fail "--accept of 4.0's output on 6.0 left 6.0's diff"

if [ "$failures" -gt 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "ok: expected.sh"
