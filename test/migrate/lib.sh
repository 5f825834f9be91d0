# lib.sh - what the move tests share.  Source it from bash after fbenv.sh,
# with $module the built tavUDF.so, $out the raw output file and $root the
# engine root in use.  $sql is then the directory of the DBA's scripts, the
# source tree's sql/ (tavUDF.sql, tavUDR.sql, ...).
#
#   say TITLE              a heading in the output
#   isql_run ARGS...       isql on $root, its output and exit status
#   tool_run TOOL ARGS...  gfix or gbak on $root, the same (named by its
#                          arguments before -user)
#   legacy_database DB FILE...
#                          DB created, the functions declared by
#                          tavUDF.sql, test/migrate/objects.sql, then
#                          each test/migrate/FILE and the SQL on stdin
#   cooperative_gc DB      DB's entry in $root's databases.conf with
#                          GCPolicy = cooperative (no garbage collector in
#                          the background, which UDR routines in
#                          expression indexes crash)
#   documented_move DB     the move as the README gives it: the entry
#                          above, single-user mode, tavUDR-move.sql in a
#                          fresh connection (move_run), online
#   move_run DB            tavUDR-move.sql on DB, as SYSDBA, after its
#                          preview tavUDR-move-check.sql on a copy, which
#                          must agree with it (below)
#   expected_file REL [--accept]
#                          test/expected/REL, or on another engine the first
#                          of test/expected/DIR/REL that exists for DIR in
#                          FB_EXPECTED_DIRS (as in test/run-sql-test.sh);
#                          with --accept the engine's own file
#   finish EXPECTED [--accept]
#                          the output, temporary paths as @TMP@, the
#                          engine's version as @ENGINE@, against EXPECTED
#                          (or written there, only where it differs from
#                          the file the engine falls back on); exits
#
# $functions_sql lists the database's functions and the engine's version.
# The private root and server (module_root, private_server, stop_server,
# server_password) are test/lib/server.sh's, sourced here.

sql=$(fb_scripts_dir)
# shellcheck source=../lib/server.sh
. "$src/test/lib/server.sh"
# shellcheck source=../lib/expected.sh
. "$src/test/lib/expected.sh"

say() { printf '\n=== %s\n' "$*" >> "$out"; }

isql_run() {
    local rc=0
    fb_isql "$root" -q "$@" >> "$out" 2>&1 || rc=$?
    echo "(isql exit status $rc)" >> "$out"
}

tool_run() {
    local rc=0 label= a
    for a in "$@"; do
        [ "$a" = -user ] && break
        label+=" $a"
    done
    fb_run "$root" "$@" >> "$out" 2>&1 || rc=$?
    echo "(${label# }: exit status $rc)" >> "$out"
}

legacy_database() {
    local db=$1 f inputs=
    shift
    for f in "$@"; do inputs+="INPUT '$src/test/migrate/$f';"$'\n'; done
    isql_run -user SYSDBA <<SQL
SET BAIL ON;
CREATE DATABASE '$db' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
INPUT '$sql/tavUDF.sql';
INPUT '$src/test/migrate/objects.sql';
$inputs$(cat)
SQL
}

# A running server reads databases.conf again when the file's time has
# changed, to the second: each entry moves it on by a second at least, so
# that an entry written in the second of an earlier read is not missed.
cooperative_gc() {
    local alias conf=$root/databases.conf was now
    alias=$(basename "$1" | tr -c 'A-Za-z0-9\n' '_')
    was=$(stat -c %Y "$conf")
    printf '%s = %s\n{\n  GCPolicy = cooperative\n}\n' "$alias" "$1" >> "$conf"
    now=$(date +%s)
    touch -d "@$(( was >= now ? was + 1 : now + 1 ))" "$conf"
}

documented_move() {
    cooperative_gc "$1"
    tool_run gfix -shut single -force 0 -user SYSDBA "$1"
    move_run "$1"
    tool_run gfix -online normal -user SYSDBA "$1"
}

# move_run DB: tavUDR-move.sql on DB as isql_run runs it (SYSDBA), after
# its preview, tavUDR-move-check.sql, on a copy of DB: the preview must give
# the move's lines, said as what the move would do, and its exit status,
# and leave the copy's functions as DB's were.  Where it does not, a line
# "PREVIEW DISAGREES" and the difference go into the output, which no
# expected file holds.
move_run() {
    local db=$1 copy=$tmp/preview-copy.fdb rc_p=0 rc_m=0
    # (DB itself is opened by the move alone: its database triggers log
    # every connection.)
    cp "$db" "$copy"
    # the copy under DB's garbage collector policy (databases.conf)
    if grep -qxF "$(basename "$db" | tr -c 'A-Za-z0-9\n' '_') = $db" "$root/databases.conf" &&
       ! grep -qxF "preview_copy_fdb = $copy" "$root/databases.conf"; then
        cooperative_gc "$copy"
    fi
    fb_isql "$root" -q -user SYSDBA "$copy" <<< "$functions_sql" > "$tmp/preview.before" 2>&1 || true
    fb_isql "$root" -q -user SYSDBA -i "$sql/tavUDR-move-check.sql" "$copy" > "$tmp/preview.raw" 2>&1 ||
        rc_p=$?
    fb_isql "$root" -q -user SYSDBA "$copy" <<< "$functions_sql" > "$tmp/preview.after" 2>&1 || true
    rm -f "$copy"
    fb_isql "$root" -q -user SYSDBA -i "$sql/tavUDR-move.sql" "$db" > "$tmp/move.raw" 2>&1 || rc_m=$?
    cat "$tmp/move.raw" >> "$out"
    echo "(isql exit status $rc_m)" >> "$out"
    echo "(isql exit status $rc_p)" >> "$tmp/preview.raw"
    echo "(isql exit status $rc_m)" >> "$tmp/move.raw"
    local as_move='s/tavUDR-move-check[.]sql/tavUDR-move.sql/g; s/TAVUDR_MOVE_CHECK_SQL/TAVUDR_MOVE_SQL/
        s/would refuse:/changed nothing:/; s/^would be moved to the routine/moved to the routine/
        s/ would be granted to / granted to /; s/^index would be rebuilt/index rebuilt/
        s/^index inactive, would be left so/index inactive, left so/
        s/^After line [0-9]+ in file/After line N in file/; s/  *$//'
    if ! diff <(sed -E "$as_move" "$tmp/preview.raw") <(sed -E "$as_move" "$tmp/move.raw") \
            > "$tmp/preview.diff" ||
       ! diff "$tmp/preview.before" "$tmp/preview.after" >> "$tmp/preview.diff"; then
        { echo "PREVIEW DISAGREES with the move:"; cat "$tmp/preview.diff"; } >> "$out"
    fi
}

# shellcheck disable=SC2034  # used by the scripts that source this one
functions_sql="SET LIST OFF;
SELECT CAST(TRIM(RDB\$FUNCTION_NAME) AS VARCHAR(20)) AS NAME, RDB\$LEGACY_FLAG AS LEGACY,
       CAST(TRIM(COALESCE(RDB\$MODULE_NAME || ':' || RDB\$ENTRYPOINT, RDB\$ENTRYPOINT)) AS VARCHAR(20))
       AS ENTRY
FROM RDB\$FUNCTIONS WHERE RDB\$SYSTEM_FLAG = 0 AND RDB\$PACKAGE_NAME IS NULL ORDER BY 1;
SELECT CAST(LEFT(RDB\$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION'), 3) AS VARCHAR(3)) AS ENGINE
FROM RDB\$DATABASE;
SELECT COUNT(*) AS EXCEPTIONS FROM RDB\$EXCEPTIONS;"

expected_file() {
    local rel=$1 f
    if [ "${2:-}" = --accept ]; then
        expected_chain "${rel%.out}" | head -n 1
        return
    fi
    while IFS= read -r f; do
        expected_exists "$f" && { echo "$f"; return; }
    done < <(expected_chain "${rel%.out}")
    echo "$src/test/expected/$rel"
}

# The line of a script of sql/ where it stopped is left out, and the line
# in the block: they move with every edit of the script.  The version of
# the engine in use, in the ENGINE column of $functions_sql and in a heading
# ("=== ... Firebird 5.0: ..."), reads @ENGINE@.
# EXPECTED is taken as a file of its chain (test/lib/expected.sh), so that
# --accept writes an engine's own file only where its output differs from
# the one the engine falls back on.
finish() {
    local expected=$1 accept=${2:-} actual engine rel candidates=() d engine_dirs
    actual=$(dirname "$out")/actual.out
    engine=$(fb_isql "$root" -z -q < /dev/null 2>/dev/null | sed -n 's/^ISQL Version: .* Firebird \([0-9]*[.][0-9]*\).*/\1/p' | head -n 1)
    engine=$(printf '%s' "$engine" | sed 's/[.]/[.]/g')
    sed -e "s#$(dirname "$out")#@TMP@#g" -e "s#$sql/#@SRC@/sql/#g" -e "s#$src#@SRC@#g" \
        -e 's/[[:space:]]*$//' \
        -e 's#^After line [0-9]* in file @SRC@/sql/\(tavUD[FR][a-z-]*\.sql\)#After a line of @SRC@/sql/\1#' \
        -e 's#^-At block line: [0-9]*, col: [0-9]*$#-At a line of the block#' \
        "$out" |
        sed -e "/^ENGINE\$/{n;/^=*\$/{n;s/^${engine:-@}\$/@ENGINE@/}}" \
            -e "s/^\(=== .*Firebird \)${engine:-@}\([: ]\)/\1@ENGINE@\2/" > "$actual"
    rel=${expected#"$src/test/expected/"}
    read -r -a engine_dirs <<< "${FB_EXPECTED_DIRS:-}"
    for d in "${engine_dirs[@]}"; do rel=${rel#"$d/"}; done
    mapfile -t candidates < <(expected_chain "${rel%.out}")
    # A file outside the chain is compared alone.
    printf '%s\n' "${candidates[@]}" | grep -qxF -- "$expected" || candidates=("$expected")
    expected_check "$(basename "$expected" .out)" "$actual" ${accept:+--accept} "${candidates[@]}" || exit
    exit 0
}
