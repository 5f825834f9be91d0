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
#                          fresh connection, online
#   expected_file REL [--accept]
#                          test/expected/REL, or on another engine the first
#                          of test/expected/DIR/REL that exists for DIR in
#                          FB_EXPECTED_DIRS (as in test/run-sql-test.sh);
#                          with --accept the engine's own file
#   finish EXPECTED [--accept]
#                          the output, temporary paths as @TMP@, against
#                          EXPECTED (or written there); exits
#
# $functions_sql lists the database's functions and the engine's version.
# The private root and server (module_root, private_server, stop_server,
# server_password) are test/lib/server.sh's, sourced here.

sql=$(fb_scripts_dir "$module")
# shellcheck source=../lib/server.sh
. "$src/test/lib/server.sh"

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
    isql_run -user SYSDBA -i "$sql/tavUDR-move.sql" "$1"
    tool_run gfix -online normal -user SYSDBA "$1"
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
    local rel=$1 dirs d
    read -r -a dirs <<< "${FB_EXPECTED_DIRS:-${FB_DEBROOT:+fb4}}"
    if [ ${#dirs[@]} -gt 0 ] && [ "${2:-}" = --accept ]; then
        echo "$src/test/expected/${dirs[0]}/$rel"
        return
    fi
    for d in "${dirs[@]}"; do
        [ -f "$src/test/expected/$d/$rel" ] && { echo "$src/test/expected/$d/$rel"; return; }
    done
    echo "$src/test/expected/$rel"
}

# The line of a script of sql/ where it stopped is left out, and the line
# in the block: they move with every edit of the script.
finish() {
    local expected=$1 accept=${2:-} actual
    actual=$(dirname "$out")/actual.out
    sed -e "s#$(dirname "$out")#@TMP@#g" -e "s#$sql/#@SRC@/sql/#g" -e "s#$src#@SRC@#g" \
        -e 's/[[:space:]]*$//' \
        -e 's#^After line [0-9]* in file @SRC@/sql/\(tavUD[FR][a-z-]*\.sql\)#After a line of @SRC@/sql/\1#' \
        -e 's#^-At block line: [0-9]*, col: [0-9]*$#-At a line of the block#' \
        "$out" > "$actual"
    if [ "$accept" = --accept ]; then
        mkdir -p "$(dirname "$expected")"
        cp "$actual" "$expected"
        echo "accepted $expected"
        exit 0
    fi
    if ! diff -u "$expected" "$actual"; then
        echo "FAILED: $(basename "$expected" .out) (run with --accept after checking the diff)" >&2
        exit 1
    fi
    echo "ok: $(basename "$expected" .out)"
    exit 0
}
