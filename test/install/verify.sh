# verify.sh - sourced by the install tests that run inside a Debian root
# (deb-in-root.sh, tarball-in-root.sh).
#
# verify DATABASE SCRIPT: the installed check script $scripts/SCRIPT, run by
# the caller's sql function on DATABASE, passes every check; its output is
# kept in $work.
verify() {
    local out=$work/$2.out
    sql "$1" -i "$scripts/$2" > "$out" 2>&1 || { cat "$out"; fail "$2 did not run"; }
    if grep -q '^FAIL' "$out" || ! tail -n 3 "$out" | grep -Eq '^[0-9]+ passed, 0 failed *$'; then
        cat "$out"
        fail "$2: not every check passed"
    fi
    echo "$2: $(grep -Eo '^[0-9]+ passed, 0 failed' "$out")"
}
