# expected.sh - a test's output against its expected file, or written there.
# Source it from bash with $src the source tree; used by test/run-sql-test.sh
# and test/migrate/lib.sh (the move and DBA tests).
#
#   expected_chain STEM [--udr]
#       the expected files a run may take, one a line, in order, its own
#       first: for each folder of the engine's chain and then the shared
#       test/expected/, STEM.udr.out (with --udr), then the same for
#       STEM.out.  The chain is FB_EXPECTED_DIRS (the engine's own folder
#       first, then those of the engines it falls back on; with only
#       FB_DEBROOT set, Firebird 4.0 in a Debian 13 root, "fb4"; on Firebird
#       3.0 empty).  A folder that heads STEM is skipped (fb4 for
#       fb4/power_wide, a test of Firebird 4.0 and later alone).
#   expected_check WHAT ACTUAL [--accept] [--rules FILE] CANDIDATE...
#       ACTUAL, the run's output with its paths and versions already
#       normalised, made comparable (below), then against the first
#       CANDIDATE that exists: its diff, and 0 or 1.  With --accept it is
#       written to the first CANDIDATE, the run's own file, unless it is
#       what the run would otherwise fall back on (the first later
#       CANDIDATE that exists): then the own file is removed if there is one.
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
    read -r -a engine_dirs <<< "${FB_EXPECTED_DIRS:-${FB_DEBROOT:+fb4}}"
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

expected_check() {
    local what=$1 actual=$2 accept='' rules='' own expected='' fallback='' f comparable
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
    for f in "$@"; do
        if [ -f "$f" ]; then expected=$f; break; fi
    done
    for f in "${@:2}"; do
        if [ -f "$f" ]; then fallback=$f; break; fi
    done
    comparable=$actual.compared
    expected_comparable "$actual" "$rules" > "$comparable" || return 2
    if [ -n "$accept" ]; then
        if [ -n "$fallback" ] && cmp -s "$fallback" "$comparable"; then
            if [ -f "$own" ]; then
                rm "$own"
                echo "output matches ${fallback#"$src/"}; removed ${own#"$src/"}"
            else
                echo "output matches ${fallback#"$src/"}; nothing written"
            fi
        else
            mkdir -p "$(dirname "$own")"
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
    if ! diff -u "$expected" "$comparable"; then
        echo "FAILED: $what against ${expected#"$src/"} (run with --accept after checking the diff)" >&2
        return 1
    fi
    echo "ok: $what (${expected#"$src/"})"
}
