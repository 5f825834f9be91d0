#!/usr/bin/env bash
# check-builtin-calls.sh SCRIPTS_DIR FORMS README HOSTILE_CASE DOCS
#
# Every call of a built-in function in the DBA's scripts (SCRIPTS_DIR: sql/)
# against the measured call forms (FORMS: test/builtin-forms.txt, made by
# tools/builtin-shadowing.sh).  A function that an ordinary user declares
# under a built-in's name takes its place where the call has a form that
# FORMS marks U (or e, or ?) on some engine in one of its first four
# columns, in every statement compiled afterwards; a script stops first thing where a function of a name of its
# stop list exists (the block of sql-source/builtin-check.sql.in).  So each
# call in such a form must
#   - come after that check (the check and what runs before it call only
#     forms that no declaration replaces);
#   - have its name in the stop list;
#   - not be code that a stored object of the script's compiles when it runs
#     (a string inside a trigger, procedure or function the script creates,
#     run by EXECUTE STATEMENT after the script has ended: the check does not
#     cover it), nor that object's own code where FORMS says a declaration
#     replaces the call in a procedure created before it.
# A call is found wherever the script's text has NAME( for a name of FORMS,
# outside comments, in the code and in every string literal (a string may
# be code that the script runs with EXECUTE STATEMENT: its text is read as
# code again, and so on inward), but not after a dot (a package's routine)
# nor where it declares a routine of that name.  Its form is the shape of its
# arguments (FORMS says how); a shape FORMS lacks fails, as unmeasured.
# Where a string ends before the call's closing parenthesis (code joined
# from pieces), a name with a form that a declaration replaces counts as
# such a call.
# Besides: every name of the stop list is called so by some script, the
# stop list is the same in every script, the README's bullet "a function
# declared with the name of a built-in" names exactly the stop list,
# HOSTILE_CASE declares a function for each name of it and runs every
# script, and the table of DOCS (section "Built-in functions that a
# declaration replaces") is the one FORMS makes.
#
# check-builtin-calls.sh --faults SCRIPTS_DIR FORMS README HOSTILE_CASE DOCS
# checks each fault of the table at the end of this file, in a copy, and
# fails unless the check above fails for it with the message the table
# expects.
set -euo pipefail
faults=no
[ "${1:-}" != --faults ] || { faults=yes; shift; }
scripts_dir=$1 forms=$2 readme=$3 hostile_case=$4 docs=$5

# The calls of one script: FAIL lines, and CALLED NAME for each call in a
# replaceable form that the stop list covers, LIST NAME for each name of the
# stop list.
read -r -d '' calls_awk <<'AWK' || true
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
function fail(line, what) { printf "FAIL %s:%d: %s\n", script, line, what; failed = 1 }
# The forms: their names, keywords, and on which engines a declaration
# replaces a call compiled after it (NOW) or one compiled before it (EARLIER).
FNR == NR {
    if ($0 ~ /^#/ && $0 ~ /^# form /) { for (i = 3; i <= NF; i++) ENGINE[i] = trim($i) }
    if ($0 ~ /^#/ || $0 ~ /^[ \t]*$/) next
    form = trim($1); name = substr(form, 1, index(form, "(") - 1)
    KNOWN[name] = 1; FORM[form] = 1; NOW[form] = ""; EARLIER[form] = ""
    for (i = 3; i <= NF; i++) {
        code = trim($i)
        if (substr(code, 1, 4) ~ /[Ue?]/) NOW[form] = NOW[form] (NOW[form] == "" ? "" : ", ") ENGINE[i]
        if (substr(code, 5, 1) ~ /[Ue?]/) EARLIER[form] = EARLIER[form] (EARLIER[form] == "" ? "" : ", ") ENGINE[i]
    }
    if (NOW[form] != "") ANY_NOW[name] = ANY_NOW[name] (ANY_NOW[name] == "" ? "" : "; ") form
    if (form ~ /, \.\.\.\)$/) { n = ++VARIADIC[name]; VARIADIC[name, n] = substr(form, 1, length(form) - 6) }
    args = substr(form, index(form, "(") + 1)
    while (match(args, /[A-Z][A-Z_]+/)) { KEYWORD[name, substr(args, RSTART, RLENGTH)] = 1; args = substr(args, RSTART + RLENGTH) }
    next
}
{ TEXT = TEXT $0 "\n" }
END {
    # The check: from its part's title to the SET BAIL OFF that ends it.
    check_end = 0
    if (match(TEXT, /\n-- == [0-9]+\. Built-in functions that a declaration hides\n/)) {
        check_start = RSTART
        rest = substr(TEXT, check_start)
        check_end = check_start + index(rest, "\nSET BAIL OFF;")
        block = substr(TEXT, check_start, check_end - check_start)
        p = index(block, "RDB$FUNCTION_NAME IN (")
        if (p == 0) fail(1, "no list of names in the check of built-ins")
        list = substr(block, p + 22); list = substr(list, 1, index(list, ")") - 1)
        while (match(list, /'[^']*'/)) {
            n = substr(list, RSTART + 1, RLENGTH - 2); LISTED[n] = 1; print "LIST " n
            list = substr(list, RSTART + RLENGTH)
        }
    }
    # The texts to read: the script, then each string literal found in one.
    queue = 1; Q[1] = TEXT; QLINE[1] = 1; QAT[1] = 0; QLATER[1] = 0; QTOP[1] = 1
    for (q = 1; q <= queue; q++) scan(q)
    exit failed
}
# stored(first): whether the statement that begins with these words creates
# a stored routine or trigger (whose strings run when it runs).
function stored(w) {
    return w ~ /^(CREATE OR ALTER|CREATE|RECREATE|ALTER|CREATE OR REPLACE) (TRIGGER|PROCEDURE|FUNCTION|PACKAGE)( |$)/
}
function scan(q,    t, len, i, c, j, line, term, words, nwords, s, d, close_c, v) {
    t = Q[q]; len = length(t); line = QLINE[q]; term = ";"; NT = 0
    words = ""; nwords = 0; IN_STORED = 0
    for (i = 1; i <= len; i++) {
        c = substr(t, i, 1)
        if (c == "\n") { line++; continue }
        if (c ~ /[ \t\r]/) continue
        if (substr(t, i, 2) == "--") { while (i <= len && substr(t, i, 1) != "\n") i++; line++; continue }
        if (substr(t, i, 2) == "/*") {
            for (i += 2; i <= len && substr(t, i, 2) != "*/"; i++) if (substr(t, i, 1) == "\n") line++
            i++; continue
        }
        if (c == "'" || (c ~ /[qQ]/ && substr(t, i + 1, 1) == "'" && i + 2 <= len)) {
            # a string: its text, read again as code
            s = ""; j = line
            if (c == "'") {
                for (i++; i <= len; i++) {
                    d = substr(t, i, 1)
                    if (d == "'") { if (substr(t, i + 1, 1) == "'") { s = s "'"; i++; continue } break }
                    if (d == "\n") line++
                    s = s d
                }
            } else {
                d = substr(t, i + 2, 1)
                close_c = d == "(" ? ")" : d == "{" ? "}" : d == "[" ? "]" : d == "<" ? ">" : d
                for (i += 3; i <= len && !(substr(t, i, 1) == close_c && substr(t, i + 1, 1) == "'"); i++) {
                    if (substr(t, i, 1) == "\n") line++
                    s = s substr(t, i, 1)
                }
                i++
            }
            queue++; Q[queue] = s; QLINE[queue] = j; QTOP[queue] = 0
            QAT[queue] = QTOP[q] ? i : QAT[q]
            QLATER[queue] = QLATER[q] || IN_STORED
            add("STR", "", j, i)
            continue
        }
        if (c ~ /[xX]/ && substr(t, i + 1, 1) == "'") {
            for (i += 2; i <= len && substr(t, i, 1) != "'"; i++) ;
            add("VAL", "", line, i); continue
        }
        if (c == "\"") {
            v = ""
            for (i++; i <= len; i++) {
                d = substr(t, i, 1)
                if (d == "\"") { if (substr(t, i + 1, 1) == "\"") { v = v d; i++; continue } break }
                v = v d
            }
            add("ID", v, line, i); continue
        }
        if (c ~ /[A-Za-z_]/) {
            for (j = i; j <= len && substr(t, j, 1) ~ /[A-Za-z0-9_$]/; j++) ;
            v = toupper(substr(t, i, j - i)); i = j - 1
            add("ID", v, line, i)
            if (nwords < 4) { words = words (nwords ? " " : "") v; nwords++ }
            if (QTOP[q] && words == "SET TERM") {
                # isql's terminator, up to the current one
                for (i++; substr(t, i, 1) ~ /[ \t]/; i++) ;
                for (v = ""; i <= len && substr(t, i, length(term)) != term; i++) v = v substr(t, i, 1)
                sub(/[ \t]+$/, "", v)
                i += length(term) - 1; term = v; words = ""; nwords = 0; continue
            }
            if (stored(words)) IN_STORED = 1
            continue
        }
        if (c ~ /[0-9]/) {
            for (j = i; j <= len && substr(t, j, 1) ~ /[0-9.eE]/; j++) ;
            i = j - 1; add("VAL", "", line, i); continue
        }
        if (QTOP[q] && substr(t, i, length(term)) == term) {
            # the end of an isql statement
            i += length(term) - 1; add(";", "", line, i)
            words = ""; nwords = 0; IN_STORED = 0; continue
        }
        add(c ~ /[(),.]/ ? c : "OP", c, line, i)
    }
    calls(q, NT)
}
function add(type, value, line, at) { NT++; TT[NT] = type; TV[NT] = value; TL[NT] = line; TA[NT] = at; TS[NT] = IN_STORED }
# The calls among the tokens 1..N of text Q.
function calls(q, N,    k, j, name, depth, shape, inval, letter, form, at, i, p, rest, verdict) {
    for (k = 1; k < N; k++) {
        if (TT[k] != "ID" || !(TV[k] in KNOWN) || TT[k + 1] != "(") continue
        if (k > 1 && (TT[k - 1] == "." || TV[k - 1] ~ /^(FUNCTION|PROCEDURE|TRIGGER|PACKAGE)$/)) continue
        name = TV[k]; depth = 0; shape = ""; inval = 0; letter = 0
        for (j = k + 2; j <= N; j++) {
            if (TT[j] == ")" && depth == 0) break
            if (depth == 0 && TT[j] == ",") { shape = shape ","; inval = 0; continue }
            if (depth == 0 && TT[j] == "ID" && ((name, TV[j]) in KEYWORD)) { shape = shape (shape == "" ? "" : " ") TV[j]; inval = 0; continue }
            if (TT[j] == "(") depth++
            else if (TT[j] == ")") depth--
            if (!inval) { shape = shape (shape == "" ? "" : " ") substr("abcdefghijklmnopqrstuvwxyz", ++letter > 26 ? 26 : letter, 1); inval = 1 }
        }
        if (j == k + 3 && TT[k + 2] == "OP" && TV[k + 2] == "*") shape = "*"
        form = name "(" shape ")"
        at = QTOP[q] ? TA[k] : QAT[q]
        if (j > N) {
            # the string ends inside the call
            if (!(name in ANY_NOW)) continue
            form = name "(..."; NOW[form] = "some engine (" ANY_NOW[name] ")"; EARLIER[form] = ""
        } else if (!(form in FORM)) {
            for (i = 1; i <= VARIADIC[name]; i++) {
                p = VARIADIC[name, i]
                rest = substr(form, length(p) + 1)
                if (substr(form, 1, length(p)) == p && rest ~ /^(, [a-z])*\)$/) { form = p ", ...)"; break }
            }
            if (!(form in FORM)) { fail(TL[k], name "( in the form " form ", which " FORMS " has not measured"); continue }
        }
        if (NOW[form] == "" && (!TS[k] || EARLIER[form] == "")) continue
        verdict = "calls " form ", which a declaration of " name " replaces on " NOW[form] ": "
        if (QLATER[q]) fail(TL[k], verdict "in the text of a stored routine's EXECUTE STATEMENT, compiled when it runs (no check of the script covers that): write it in a form no declaration replaces")
        else if (TS[k] && EARLIER[form] != "") fail(TL[k], "calls " form " in a stored routine, where a declaration made later replaces it on " EARLIER[form])
        else if (check_end == 0) fail(TL[k], verdict "the script has no check of built-ins")
        else if (at < check_end) fail(TL[k], verdict "before the script's check of built-ins has run")
        else if (!(name in LISTED)) fail(TL[k], verdict "not in the stop list of sql-source/builtin-check.sql.in (rewrite the call, e.g. LEFT(x, n) as SUBSTRING(x FROM 1 FOR n), or add the name there)")
        else print "CALLED " name
    }
}
AWK

# check DIR README CASE DOCS: the whole check of the scripts in DIR; prints
# what fails, and fails then.
check() {
    local dir=$1 readme=$2 case_file=$3 docs=$4 rc=0 script listed first_list=
    local -A called=() scripts=()
    for script in "$dir"/*.sql; do
        scripts[$(basename "$script")]=1
        local result
        result=$(awk -F'|' -v script="$(basename "$script")" -v FORMS="$(basename "$forms")" \
                     "$calls_awk" "$forms" "$script") || rc=1
        grep '^FAIL ' <<< "$result" || true
        listed=$(sed -n 's/^LIST //p' <<< "$result" | sort -u | tr '\n' ' ')
        if [ -z "$first_list" ]; then
            first_list=$listed
        elif [ "$listed" != "$first_list" ]; then
            echo "FAIL $(basename "$script"): its stop list ($listed) is not the others' ($first_list)"
            rc=1
        fi
        while read -r name; do called[$name]=1; done < <(sed -n 's/^CALLED //p' <<< "$result")
    done
    local name
    for name in $first_list; do
        [ -n "${called[$name]:-}" ] || {
            echo "FAIL the stop list names $name, which no script calls in a form a declaration replaces"
            rc=1
        }
    done
    # The README's bullet: its names in backquotes.
    local bullet readme_names
    bullet=$(awk '/^- a function declared with the name of a built-in/ { on = 1 }
                  on && /^- / && !/^- a function declared with the name of a built-in/ { on = 0 }
                  on && /^$/ { on = 0 } on' "$readme")
    readme_names=$(grep -oE '`[A-Z][A-Z0-9_$]*`' <<< "$bullet" | tr -d '`' | sort -u | tr '\n' ' ' || true)
    if [ -z "$bullet" ]; then
        echo "FAIL $(basename "$readme"): no bullet \"- a function declared with the name of a built-in\""
        rc=1
    elif [ "$readme_names" != "$first_list" ]; then
        echo "FAIL $(basename "$readme"): its bullet on built-ins names $readme_names; the stop list is $first_list"
        rc=1
    fi
    # The hostile case: a function for each listed name, the refusal naming
    # it, every script run.
    local declared expected runs
    declared=$(grep -oE '^CREATE FUNCTION "[A-Z0-9_$]+"' "$case_file" | sed 's/.*"\(.*\)"/\1/' | sort -u | tr '\n' ' ')
    expected=$(sed -n 's/^-- expect: ^the function \([A-Z0-9_$\\]*\) of BOB takes the place of the built-in .*/\1/p' "$case_file" |
               tr -d '\\' | sort -u | tr '\n' ' ')
    runs=$(sed -n 's/^-- run: //p' "$case_file" | sort -u | tr '\n' ' ')
    if [ "$declared" != "$first_list" ] || [ "$expected" != "$first_list" ]; then
        echo "FAIL $(basename "$case_file"): declares $declared and expects $expected; the stop list is $first_list"
        rc=1
    fi
    if [ "$runs" != "$(printf '%s\n' "${!scripts[@]}" | sort | tr '\n' ' ')" ]; then
        echo "FAIL $(basename "$case_file"): runs $runs, not every script of sql/"
        rc=1
    fi
    # The documentation's table, as FORMS makes it.
    local want have
    want=$(docs_table)
    have=$(awk '/^## Built-in functions that a declaration replaces/ { on = 1; next }
                on && /^## / { on = 0 } on && /^\|/' "$docs")
    if [ "$want" != "$have" ]; then
        echo "FAIL $(basename "$docs"): the table of \"Built-in functions that a declaration replaces\" is not $(basename "$forms")'s; it would be:"
        echo "$want"
        rc=1
    fi
    return "$rc"
}

# docs_table: the forms grouped by what each engine does with them, in the
# order of FORMS, the groups that some engine replaces first.  replaced:
# UUUUb (a call compiled after the declaration runs the user's function,
# one compiled before it the built-in); kept: bbbbb; none: -----; anything
# else as measured.
docs_table() {
    awk -F'|' '
        function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
        function word(c) { return c == "UUUUb" ? "replaced" : c == "bbbbb" ? "kept" : c == "-----" ? "none" : "`" c "`" }
        /^# form / { head = "| Call form"; rule = "|---"
                     for (i = 3; i <= NF; i++) { head = head " | " trim($i); rule = rule "|---" }
                     next }
        /^#/ || /^[ \t]*$/ { next }
        { key = ""; for (i = 3; i <= NF; i++) key = key " | " word(trim($i))
          if (key in forms) forms[key] = forms[key] ", "; else order[++n] = key
          forms[key] = forms[key] "`" trim($1) "`" }
        END { print head " |"; print rule "|"
              for (i = 1; i <= n; i++) if (order[i] ~ /replaced/) print "| " forms[order[i]] order[i] " |"
              for (i = 1; i <= n; i++) if (order[i] !~ /replaced/) print "| " forms[order[i]] order[i] " |" }' "$forms"
}

if [ "$faults" = no ]; then
    if check "$scripts_dir" "$readme" "$hostile_case" "$docs"; then
        echo "every call of a built-in in $scripts_dir is in a form no declaration replaces, or stopped for"
        exit 0
    fi
    exit 1
fi

# The faults: each in a copy of the scripts, after the first line of SCRIPT
# that holds AFTER (END: at its end), the line INSERTED; the check must fail
# with a line matching EXPECTED.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-builtin-calls.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failed=0
while IFS='~' read -r script after inserted expected; do
    script=$(sed 's/^ *//; s/ *$//' <<< "$script") after=$(sed 's/^ *//; s/ *$//' <<< "$after")
    inserted=$(sed 's/^ *//; s/ *$//' <<< "$inserted") expected=$(sed 's/^ *//; s/ *$//' <<< "$expected")
    rm -rf "$tmp/sql" && cp -r "$scripts_dir" "$tmp/sql"
    cp "$readme" "$tmp/README.md"
    target=$tmp/sql/$script
    [ "$script" != README.md ] || target=$tmp/README.md
    if [ "$after" = END ]; then
        printf '%s\n' "$inserted" >> "$target"
    else
        grep -qF -- "$after" "$target" || { echo "FAILED: $script has no line with: $after"; failed=1; continue; }
        awk -v after="$after" -v line="$inserted" '{ print } !done && index($0, after) { print line; done = 1 }' \
            "$target" > "$tmp/edited" && cat "$tmp/edited" > "$target"
    fi
    if out=$(check "$tmp/sql" "$tmp/README.md" "$hostile_case" "$docs" 2>&1); then
        echo "FAILED: $script with \"$inserted\": the check passed"
        failed=1
    elif ! grep -qE -- "$expected" <<< "$out"; then
        echo "FAILED: $script with \"$inserted\": no line matches $expected in:"
        echo "$out"
        failed=1
    else
        echo "caught: $script with \"$inserted\": $(grep -E -- "$expected" <<< "$out" | head -n 1)"
    fi
done < <(sed -n '/^# The faults:$/,$p' "$0" | sed -n 's/^#| //p')
exit "$failed"

# The faults:
#| tavUDF-drop.sql   ~ END ~ SELECT LEFT('abc', 2) FROM RDB$DATABASE; ~ LEFT\(a, b\), .* not in the stop list
#| tavUDR-drop.sql   ~ END ~ EXECUTE BLOCK AS DECLARE S VARCHAR(9); BEGIN S = RIGHT('abc', 2); END ^ ~ RIGHT\(a, b\), .* not in the stop list
#| tavUDR-move.sql   ~ END ~ EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'SELECT MINVALUE(1, 2) FROM RDB$DATABASE'; END ^ ~ MINVALUE\(a, \.\.\.\), .* not in the stop list
#| tavUDR-verify.sql ~ END ~ SELECT q'{MOD(7, 3)}' FROM RDB$DATABASE; ~ MOD\(a, b\), .* not in the stop list
#| tavUDF.sql        ~ END ~ EXECUTE BLOCK AS DECLARE X VARCHAR(9) = '1'; BEGIN EXECUTE STATEMENT 'SELECT ROUND(' || X || ') FROM RDB$DATABASE'; END ^ ~ calls ROUND\(\.\.\., .* not in the stop list
#| tavUDF-verify.sql ~ END ~ SELECT POSITION('a', 'b', 1, 2) FROM RDB$DATABASE; ~ POSITION\(a, b, c, d\), which builtin-forms.txt has not measured
#| tavUDR-move.sql   ~ SET AUTODDL OFF; ~ SELECT ABS(-2) FROM RDB$DATABASE; ~ ABS\(a\), .* before the script's check
#| tavUDR.sql        ~ CREATE OR ALTER TRIGGER TAV_INDEX_GUARD ~ DECLARE Q VARCHAR(99) = 'SELECT ABS(-2) FROM RDB$DATABASE'; ~ ABS\(a\), .* stored routine's EXECUTE STATEMENT
#| tavUDR-drop.sql   ~ AND RDB$FUNCTION_NAME IN ('ABS' ~ 'MOD', ~ tavUDR-drop.sql: its stop list .* is not the others'
#| README.md         ~ - a function declared with the name of a built-in ~ `ROUND`, ~ README.md: its bullet on built-ins names
