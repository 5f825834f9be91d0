# expected.sh - a test's output against its expected file, or written there.
# Source it from bash with $src the source tree; used by test/run-sql-test.sh
# and test/migrate/lib.sh (the move and DBA tests).
#
#   expected_chain STEM [--udr]
#       the expected files a run may take, one a line, in order, its own
#       first: for each folder of the engine's chain and then the shared
#       test/expected/, STEM.udr.out (with --udr), then the same for
#       STEM.out.  The chain is FB_EXPECTED_DIRS (the engine's own folder
#       first, then those of the engines it falls back on, as the row's
#       runner sets it; empty on this machine's engine).  A folder that heads STEM is skipped (fb4 for
#       fb4/power_wide, a test of Firebird 4.0 and later alone).
#   expected_check WHAT ACTUAL [--accept] [--rules FILE] CANDIDATE...
#       ACTUAL, the run's output with its paths and versions already
#       normalised, made comparable (below), then against the first
#       CANDIDATE that exists: its diff, and 0 or 1.  With --accept it is
#       written to the first CANDIDATE, the run's own file, unless it is
#       what the run would otherwise fall back on (the first later
#       CANDIDATE that exists): then the own file is removed if there is one.
#   expected_exists CANDIDATE
#       whether CANDIDATE exists, whole or as a diff
#
# An engine's own file holds only what differs: test/expected/ENGINE/NAME.out
# is kept as NAME.out.diff, a unified diff (one line of context) from what
# that engine falls back on, the next CANDIDATE that exists, to its output.
# --accept writes it so there, unless the diff would be as long as the
# output itself (then whole; a file of the shared test/expected/ stays
# whole too).  A hunk applies where its context and removed lines stand in that
# file, at the line it names or the nearest place after the hunk before, so
# lines added or removed elsewhere in the shared file leave it applying; a
# hunk whose lines are no longer there is an error of the test (status 2):
# accept the output again.
#
# Made comparable: a heading underline of one column of 79 or more "="
# reads as 79 of them (isql prints a wide single column 79 wide on Firebird
# 3.0 and at its declared width on later engines; scripts of sql/ print
# their messages so); and with --rules FILE, a test's header comments (the
# "--" lines it starts with) say what it leaves out:
#   -- not compared: ERE         lines that match ERE (grep -E) are dropped
#   -- normalise: s/ERE/TEXT/    applied to every line (sed -E)
# Only the lines a test names are left out, so an unexpected line stays in
# the comparison, and never the lines of an error or a crash, whatever the
# rule says: isql's "Statement failed, SQLSTATE = ..." and "After line ...",
# isql's exit status and "isql killed by signal N" (run-sql-test.sh); a
# crash also cuts the output short.

expected_chain() {
    local stem=$1 udr=${2:-} dirs=() d engine_dirs
    read -r -a engine_dirs <<< "${FB_EXPECTED_DIRS:-}"
    for d in "${engine_dirs[@]}"; do
        [[ $stem == "$d/"* ]] || dirs+=("$src/test/expected/$d/")
    done
    dirs+=("$src/test/expected/")
    if [ "$udr" = --udr ]; then
        for d in "${dirs[@]}"; do echo "$d$stem.udr.out"; done
    fi
    for d in "${dirs[@]}"; do echo "$d$stem.out"; done
}

# The header rules of FILE as two arrays: drop (EREs) and normalise (sed
# substitutions).  A rule of another form is an error of the test.
expected_rules() {
    local file=$1 line rule
    expected_drop=() expected_normalise=()
    while IFS= read -r line; do
        [[ $line == --* ]] || break
        case $line in
            "-- not compared: "*) expected_drop+=("${line#-- not compared: }") ;;
            "-- normalise: "*)
                rule=${line#-- normalise: }
                [[ $rule == s/*/*/ ]] ||
                    { echo "expected.sh: ${file#"$src/"}: not a substitution: $rule" >&2; return 2; }
                expected_normalise+=("$rule") ;;
        esac
    done < "$file"
}

# ACTUAL made comparable (see above) on stdout.
expected_comparable() {
    local actual=$1 rules=${2:-} drop='' sed_args=() r
    expected_drop=() expected_normalise=()
    [ -z "$rules" ] || expected_rules "$rules" || return
    for r in "${expected_drop[@]}"; do drop+="${drop:+|}($r)"; done
    for r in "${expected_normalise[@]}"; do sed_args+=(-e "$r"); done
    sed -E -e 's/^={79,}$/===============================================================================/' \
        "${sed_args[@]}" "$actual" |
        expected_drop_lines "$drop"
}

# stdin without the lines that match ERE, but for the lines of an error or a
# crash, which no rule leaves out.
expected_errors='^Statement failed|^After line|^isql killed by signal|^isql exit status'
expected_drop_lines() {
    drop=$1 errors=$expected_errors awk '
        ENVIRON["drop"] != "" && $0 ~ ENVIRON["drop"] && $0 !~ ENVIRON["errors"] { next }
        { print }'
}

expected_exists() { [ -f "$1" ] || [ -f "$1.diff" ]; }

# expected_apply DIFF BASE: BASE with the hunks of DIFF applied, on stdout.
expected_apply() {
    awk -v diff="$1" '
        BEGIN {
            while ((getline line < diff) > 0) {
                if (line ~ /^(---|\+\+\+) /) continue
                if (line ~ /^@@ /) {
                    # "@@ -A,B +C,D @@" or "@@ -A +C @@"
                    h++; split(line, f, /[ ,]/); at[h] = substr(f[2], 2) + 0; n[h] = 0
                    continue
                }
                if (!h) continue
                body[h, ++n[h]] = line
            }
        }
        { base[++lines] = $0 }
        END {
            pos = 1
            for (k = 1; k <= h; k++) {
                # the hunk old lines: context and removed
                m = 0
                for (i = 1; i <= n[k]; i++) {
                    c = substr(body[k, i], 1, 1)
                    if (c == " " || c == "-") old[++m] = substr(body[k, i], 2)
                }
                want = (m == 0) ? at[k] + 1 : at[k]
                best = 0
                for (start = pos; start <= lines + 1; start++) {
                    ok = 1
                    for (i = 1; i <= m && ok; i++) if (start + i - 1 > lines || base[start + i - 1] != old[i]) ok = 0
                    if (ok && (!best || (start - want) ^ 2 < (best - want) ^ 2)) best = start
                    if (best && start > want && (start - want) ^ 2 >= (best - want) ^ 2) break
                }
                if (!best) { print "expected.sh: hunk " k " of " diff " does not apply" > "/dev/stderr"; exit 2 }
                for (i = pos; i < best; i++) print base[i]
                j = best
                for (i = 1; i <= n[k]; i++) {
                    c = substr(body[k, i], 1, 1)
                    if (c == " ") print base[j++]
                    else if (c == "-") j++
                    else if (c == "+") print substr(body[k, i], 2)
                }
                pos = j
            }
            for (i = pos; i <= lines; i++) print base[i]
        }' "$2"
}

# expected_resolve OUT CANDIDATE...: the first CANDIDATE that exists, whole,
# into OUT (a diff applied to what follows it); 1 where none exists.
expected_resolve() {
    local out=$1 f
    shift
    while [ $# -gt 0 ]; do
        f=$1
        shift
        if [ -f "$f" ] && [ -f "$f.diff" ]; then
            echo "expected.sh: both ${f#"$src/"} and its .diff" >&2
            return 2
        fi
        if [ -f "$f" ]; then
            cp "$f" "$out"
            return 0
        fi
        if [ -f "$f.diff" ]; then
            expected_resolve "$out.base" "$@" || { echo "expected.sh: ${f#"$src/"}.diff has nothing to apply to" >&2; return 2; }
            expected_apply "$f.diff" "$out.base" > "$out" || return 2
            rm -f "$out.base"
            return 0
        fi
    done
    return 1
}

expected_check() {
    local what=$1 actual=$2 accept='' rules='' own expected='' fallback='' f comparable rc
    shift 2
    while [ $# -gt 0 ]; do
        case $1 in
            --accept) accept=1 ;;
            --rules) rules=$2; shift ;;
            '') ;;
            *) break ;;
        esac
        shift
    done
    own=$1
    # The first that exists, and those after it (what it may apply to).
    local from=("$@")
    while [ ${#from[@]} -gt 0 ] && ! expected_exists "${from[0]}"; do from=("${from[@]:1}"); done
    [ ${#from[@]} -eq 0 ] || expected=${from[0]}
    comparable=$actual.compared
    expected_comparable "$actual" "$rules" > "$comparable" || return 2
    rc=0
    expected_resolve "$actual.fallback" "${@:2}" || rc=$?
    [ "$rc" -ne 2 ] || return 2
    [ "$rc" -ne 0 ] || fallback=$actual.fallback
    if [ -n "$accept" ]; then
        if [ -n "$fallback" ] && cmp -s "$fallback" "$comparable"; then
            if expected_exists "$own"; then
                rm -f "$own" "$own.diff"
                echo "output matches what it falls back on; removed ${own#"$src/"}"
            else
                echo "output matches what it falls back on; nothing written"
            fi
        elif [ -n "$fallback" ] && expected_of_an_engine "$own" &&
             expected_diff "$fallback" "$comparable" "${own#"$src/test/expected/"}" > "$actual.diff" &&
             [ "$(wc -l < "$actual.diff")" -lt "$(wc -l < "$comparable")" ]; then
            mkdir -p "$(dirname "$own")"
            rm -f "$own"
            cp "$actual.diff" "$own.diff"
            echo "accepted ${own#"$src/"}.diff"
        else
            mkdir -p "$(dirname "$own")"
            rm -f "$own.diff"
            cp "$comparable" "$own"
            echo "accepted ${own#"$src/"}"
        fi
        return 0
    fi
    if [ -z "$expected" ]; then
        echo "no expected output ${own#"$src/"}; output was:" >&2
        cat "$comparable" >&2
        return 1
    fi
    rc=0
    expected_resolve "$actual.expected" "${from[@]}" || rc=$?
    [ "$rc" -eq 0 ] || return 2
    if ! diff -u --label "${expected#"$src/"}" --label "this run" "$actual.expected" "$comparable"; then
        echo "FAILED: $what against ${expected#"$src/"} (run with --accept after checking the diff)" >&2
        return 1
    fi
    echo "ok: $what (${expected#"$src/"}$([ -f "$expected" ] || echo .diff))"
}

# expected_diff FALLBACK OUTPUT NAME: the diff an engine's file is kept as.
expected_diff() {
    local rc=0
    diff -U1 --label "what it falls back on" --label "$3" "$1" "$2" || rc=$?
    [ "$rc" -le 1 ]
}

# expected_of_an_engine FILE: whether FILE is in the folder of an engine of
# the chain (test/expected/ENGINE/...), not a shared one.
expected_of_an_engine() {
    local rel=${1#"$src/test/expected/"} d engine_dirs
    read -r -a engine_dirs <<< "${FB_EXPECTED_DIRS:-}"
    for d in "${engine_dirs[@]}"; do
        [[ $rel != "$d/"* ]] || return 0
    done
    return 1
}
