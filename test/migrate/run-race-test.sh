#!/usr/bin/env bash
# run-race-test.sh MODULE UDR_MODULE [SECONDS]
#
# The move from the legacy functions (MODULE, the built tavUDF.so) to the
# UDR routines (UDR_MODULE, the built libtavUDR.so) on a private SuperServer
# while an application keeps reconnecting: in a loop, by turns as an
# ordinary user and as SYSDBA (who may enter a database in single-user
# shutdown), a fresh isql connection fires the trigger (LIMPA, STRBLOB) and
# reads the procedure (TAV_POWER, FDOM, LIMPA, STRBLOB) of
# test/migrate/objects.sql, then disconnects; it goes on for SECONDS
# (default 12) after the move.  Meanwhile the DBA does the move as
# tavUDR.sql says: gfix -shut single -force 0; first, in one connection, the
# trigger and the procedure and then INPUT tavUDR.sql, which must refuse and
# change nothing; then the script alone in a fresh connection; gfix -online
# normal.  Each step is retried while the server refuses the connection
# (the application as SYSDBA may hold the one attachment that single-user
# shutdown admits).
#
# One application, and no expression index whose function runs EXECUTE
# STATEMENT (test/migrate/chains.sql is the embedded move test's): each of
# those takes both engines' SuperServers down by itself, with no external
# function involved (two applications reconnecting at once when the
# functions are UDR routines, any routine; an EXECUTE BLOCK in a connection
# that has updated rows under such an index).
#
# Passes when the server is still running at the end; every client run gave
# exactly the answers of the legacy functions or of the routines (each
# compared with a run of the same statements on a database declared by
# tavUDF.sql or tavUDR.sql alone), or was refused at connection by the
# shutdown; every run that started after the database was online again gave
# the routines' answers; and every expression index agrees with a natural
# scan (test/migrate/indexes.sql).  With FB_DEBROOT set the server is
# Firebird 4.0 in that Debian 13 root; the clients run there too.
set -euo pipefail
module=$1 udr_module=$2 seconds=${3:-12}
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../tools/fbenv.sh
. "$src/tools/fbenv.sh"
# shellcheck source=lib.sh
. "$src/test/migrate/lib.sh"

server=$(fb_probe FIREBIRD_SERVER)
if [ -z "$server" ] || [ ! -x "$(fb_installed_file "$server")" ]; then
    echo "SKIPPED: no Firebird server (firebird3.0-server)"
    exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-race.XXXXXX")
server_pid= client_pids=()
cleanup() {
    local p
    for p in "${client_pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
    stop_server
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

module_root
mkdir "$tmp/runs"
password=$(new_password) app_password=$(new_password)

# Each client's statements: its own row through the trigger, then the
# procedure over every row.
client_sql() {
    cat <<SQL
SET LIST OFF;
UPDATE ITEMS SET DOC = DOC WHERE ID = $1;
SELECT CLEAN, OCTET_LENGTH(NOTE) AS NOTE_OCTETS, NOTE IS NULL AS NOTE_NULL FROM ITEMS WHERE ID = $1;
SELECT * FROM ITEM_FIGURES(0, 300);
COMMIT;
SQL
}
client_sql 7 > "$tmp/app.sql"       # DOC NULL: '' and an empty blob, or NULLs
client_sql 17 > "$tmp/sysdba.sql"   # DOC with a NUL byte

# The database and two references, embedded, before the server runs.
fail() {
    [ ! -f "$tmp/steps.log" ] || tail -n 40 "$tmp/steps.log" >&2
    echo "FAILED: $*" >&2
    exit 1
}
make_db() {
    fb_isql "$root" -q -user SYSDBA > "$tmp/make.out" 2>&1 <<SQL || { cat "$tmp/make.out" >&2; fail "database $1"; }
SET BAIL ON;
CREATE DATABASE '$1' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
INPUT '$2';
INPUT '$src/test/migrate/objects.sql';
GRANT ALL ON ITEMS TO PUBLIC;
GRANT EXECUTE ON PROCEDURE ITEM_FIGURES TO PUBLIC;
GRANT EXECUTE ON FUNCTION TAV_POWER TO PUBLIC;
GRANT EXECUTE ON FUNCTION FDOM TO PUBLIC;
GRANT EXECUTE ON FUNCTION LIMPA TO PUBLIC;
GRANT EXECUTE ON FUNCTION LIMPA_100 TO PUBLIC;
GRANT EXECUTE ON FUNCTION STRBLOB TO PUBLIC;
COMMIT;
SQL
}
db=$tmp/race.fdb
make_db "$db" "$sql/tavUDF.sql"
make_db "$tmp/udr.fdb" "$sql/tavUDR.sql"
for who in app sysdba; do
    fb_isql "$root" -q -user SYSDBA "$db" -i "$tmp/$who.sql" > "$tmp/$who.legacy" 2>&1
    fb_isql "$root" -q -user SYSDBA "$tmp/udr.fdb" -i "$tmp/$who.sql" > "$tmp/$who.udr" 2>&1
    ! cmp -s "$tmp/$who.legacy" "$tmp/$who.udr" || fail "the references of $who do not differ"
    ! grep -q 'Statement failed' "$tmp/$who.legacy" "$tmp/$who.udr" || fail "a reference failed"
done

# The server, its security database a fresh copy with this run's passwords.
private_server SYSDBA "$password" APP "$app_password" || fail "the server did not start"
dsn=127.0.0.1/$port:$db
echo "server: pid $server_pid, 127.0.0.1:$port"

# The application: fresh connections in a loop until the file stop exists,
# by turns as APP and as SYSDBA.  Each run's output is kept with its start
# time (ms since the epoch).  One application: with two that reconnect at
# once, both engines' SuperServers die on their own (see the README).
client() {
    local n=0 t who
    while [ ! -e "$tmp/stop" ]; do
        n=$((n + 1))
        t=$(date +%s%3N)
        if [ $((n % 2)) -eq 1 ]; then
            who=app
            fb_isql "$root" -q -user APP -password "$app_password" "$dsn" -i "$tmp/app.sql" \
                > "$tmp/runs/$who.$n.$t" 2>&1 || true
        else
            who=sysdba
            fb_isql "$root" -q -user SYSDBA -password "$password" "$dsn" -i "$tmp/sysdba.sql" \
                > "$tmp/runs/$who.$n.$t" 2>&1 || true
        fi
    done
}
client &
client_pids+=($!)
sleep 2
kill -0 "$server_pid" 2>/dev/null || fail "the server died before the move"

# The DBA.  retry CMD...: CMD until it does not fail at connection.
retry() {
    local i rc
    for i in $(seq 1 200); do
        rc=0
        "$@" > "$tmp/step.out" 2>&1 || rc=$?
        { echo "--- $* (exit status $rc)"; cat "$tmp/step.out"; } >> "$tmp/steps.log"
        # Already in single-user shutdown: an earlier attempt did it.
        if grep -q 'Target shutdown mode is invalid' "$tmp/step.out"; then return 0; fi
        if [ $rc -eq 0 ] || ! grep -Eq 'database .* shutdown|shutdown in progress' "$tmp/step.out"; then
            cat "$tmp/step.out"
            return $rc
        fi
        sleep 0.05
    done
    cat "$tmp/step.out"
    return 1
}
dba() { fb_run "$root" "$@" -user SYSDBA -password "$password" "$dsn"; }
dba_isql() { fb_isql "$root" -q -user SYSDBA -password "$password" "$dsn" "$@"; }
same_connection() {
    dba_isql <<SQL
UPDATE ITEMS SET DOC = DOC WHERE ID = 1;
SELECT COUNT(*) FROM ITEM_FIGURES(0, 300);
COMMIT;
INPUT '$sql/tavUDR.sql';
SQL
}
legacy_count() {
    dba_isql <<'SQL'
SET LIST ON;
SELECT COUNT(*) AS LEGACY FROM RDB$FUNCTIONS WHERE RDB$LEGACY_FLAG = 1;
SQL
}
started=$(date +%s%3N)
retry dba gfix -shut single -force 0 || fail "gfix -shut"
rc=0
retry same_connection > "$tmp/same.out" || rc=$?
[ $rc -ne 0 ] && grep -q 'changed nothing: not a fresh connection' "$tmp/same.out" ||
    { cat "$tmp/same.out"; fail "tavUDR.sql after calls in its own connection was not refused"; }
retry legacy_count | grep -q 'LEGACY *5$' || fail "the refused script changed declarations"
echo "same connection: refused, nothing changed"
retry dba_isql -i "$sql/tavUDR.sql" > "$tmp/move.out" || { cat "$tmp/move.out"; fail "the move"; }
retry dba gfix -online normal || fail "gfix -online"
online=$(date +%s%3N)
echo "move: $((online - started)) ms from gfix -shut to online; rebuilt: $(grep -c rebuilt "$tmp/move.out")"
sleep "$seconds"
touch "$tmp/stop"
for p in "${client_pids[@]}"; do wait "$p" || true; done
client_pids=()

kill -0 "$server_pid" 2>/dev/null || fail "the server is NOT RUNNING"
echo "server: still running"

# A run that gfix -shut -force ended part-way: the lines before the
# server's error are the start of one reference, and the error says why.
cut_short() {  # cut_short RUN REFERENCE
    grep -Eq '335544528|335544856|shutdown' "$1" || return 1
    local kept
    kept=$(sed -n '/Statement failed\|shutdown\|335544/q;p' "$1" | wc -l)
    [ "$kept" -gt 0 ] || return 1
    cmp -s <(head -n "$kept" "$1") <(head -n "$kept" "$2")
}

# Every run against the references.
bad=0
for who in app sysdba; do
    legacy=0 routines=0 refused=0 cut=0 late=0
    for f in "$tmp/runs/$who".*; do
        t=${f##*.}
        if cmp -s "$f" "$tmp/$who.legacy"; then
            legacy=$((legacy + 1))
            if [ "$t" -gt "$online" ]; then late=$((late + 1)); fi
        elif cmp -s "$f" "$tmp/$who.udr"; then
            routines=$((routines + 1))
        elif grep -Eq '335544528|shutdown' "$f" && ! grep -q '^[[:space:]]*[0-9]' "$f"; then
            refused=$((refused + 1))
            if [ "$t" -gt "$online" ]; then late=$((late + 1)); fi
        elif cut_short "$f" "$tmp/$who.legacy"; then
            cut=$((cut + 1))
            if [ "$t" -gt "$online" ]; then late=$((late + 1)); fi
        else
            echo "$who: a run gave other answers ($(basename "$f")):"
            diff "$tmp/$who.udr" "$f" | head -20 || true
            echo "$who: against the legacy reference:"
            diff "$tmp/$who.legacy" "$f" | head -20 || true
            bad=$((bad + 1))
        fi
    done
    echo "$who: legacy answers $legacy, routines' answers $routines, refused by the shutdown $refused," \
         "legacy answers cut short by it $cut"
    [ "$routines" -gt 0 ] || { echo "$who: no run after the move"; bad=$((bad + 1)); }
    [ "$late" -eq 0 ] || { echo "$who: $late runs after the move without the routines' answers"; bad=$((bad + 1)); }
done
dba_isql -i "$src/test/migrate/indexes.sql" > "$tmp/indexes.out" 2>&1 || true
awk '/^ITEMS_/ { n++; if ($4 != 0) bad++ } END { printf "indexes: %d checked, %d disagreeing\n", n, bad; exit !(n >= 7 && bad == 0) }' \
    "$tmp/indexes.out" || { cat "$tmp/indexes.out"; bad=$((bad + 1)); }
kill -0 "$server_pid" 2>/dev/null || { echo "the server is NOT RUNNING"; bad=$((bad + 1)); }
[ "$bad" -eq 0 ] || fail "$bad problems"
echo "ok: race"
