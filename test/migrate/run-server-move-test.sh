#!/usr/bin/env bash
# run-server-move-test.sh MODULE UDR_MODULE [SECONDS]
#
# The move from the legacy functions (MODULE, the built tavUDF.so) to the
# UDR routines (UDR_MODULE, the built libtavUDR.so) with tavUDR-move.sql on
# a private SuperServer, while applications keep reconnecting, then the
# routines under load.  The database: test/migrate/objects.sql, EXECUTE on
# the functions for the role CLERKS only, and database triggers that call
# LIMPA (on each transaction's commit, before any DDL).
#
#   1. Four applications reconnect in a loop, as APP with the role CLERKS
#      or as SYSDBA (who may enter a database in single-user shutdown), each
#      its own row: the trigger (LIMPA, STRBLOB), a delete and insert of the
#      row, the procedure (TAV_POWER, FDOM, LIMPA, STRBLOB).
#   2. gfix -shut single -force 0.  The move refuses, changing nothing:
#      under the default GCPolicy (the garbage collector in the background,
#      which crashes the server under expression indexes that call a
#      routine); while the database triggers are active; in a connection
#      that has already called the functions.
#   3. databases.conf gives the database GCPolicy = cooperative; the
#      triggers deactivated, the move in a fresh connection, the triggers
#      active again; gfix -online normal.
#   4. For SECONDS (default 15) the four go on, and two applications with
#      one attachment each update, delete and insert indexed rows of their
#      own and read them back through the indexes.
#   5. The move killed at several points, each on a copy of the legacy
#      database: the database is then the old one or the new one.
#
# Passes when the server is still running at the end; every run of a
# reconnecting application gave exactly the answers of the legacy functions
# or of the routines (each compared with a run of the same statements on a
# database declared by tavUDF.sql or tavUDR.sql alone), or was refused or
# cut short by the shutdown (and then perhaps never answered by the server:
# killed after 30 s, the application connects again); every run that
# started after the database was online again gave the routines' answers;
# every round of the attached applications gave the routines' answers;
# every expression index agrees with a natural scan (test/migrate/
# indexes.sql); a user without the role may call no function, before the
# move or after it, and APP with it every one, TAV_VERSION included.
#
# The engine: this machine's Firebird 3.0; with FB_DEBROOT set (test/
# engines/fb4 run) Firebird 4.0 in that Debian 13 root, with FB_HOME set
# (run fb5) Firebird 5.0's tree, or with both the 6.0 snapshot in the root.
# Firebird 6 crashes at any call of a legacy function, so there the legacy
# database comes from this machine's Firebird 3.0 by gbak -c -i (every index
# inactive), the applications start after the move, the indexes are built
# after it, and the killed moves' copies are checked by their declarations
# alone.
set -euo pipefail
module=$1 udr_module=$2 seconds=${3:-15}
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../tools/fbenv.sh
. "$src/tools/fbenv.sh"
# shellcheck source=lib.sh
. "$src/test/migrate/lib.sh"

server_or_skip

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-server-move.XXXXXX")
server_pid= client_pids=()
# A background shell and every process under it (its isql, through wrappers
# on other engines), from /proc: no procps needed.
children() {  # the pids whose parent is $parent
    local f line rest
    for f in /proc/[0-9]*/stat; do
        { read -r line < "$f"; } 2>/dev/null || continue
        rest=${line##*) }   # after the command name, which may hold spaces
        set -- $rest
        [ "$2" = "$parent" ] && { f=${f#/proc/}; echo "${f%/stat}"; }
    done
}
descendants() { local c parent=$1; for c in $(children); do echo "$c"; descendants "$c"; done; }
# shellcheck disable=SC2046  # one pid a word
kill_tree() { kill -KILL "$1" $(descendants "$1") 2>/dev/null || true; }
cleanup() {
    local p
    for p in "${client_pids[@]}"; do kill_tree "$p"; done
    stop_server
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

module_root
mkdir "$tmp/runs"
password=$(server_password) app_password=$(server_password) other_password=$(server_password)
fail() {
    [ ! -f "$tmp/steps.log" ] || tail -n 40 "$tmp/steps.log" >&2
    echo "FAILED: $*" >&2
    exit 1
}

# A reconnecting application's statements on its own row ID: the trigger,
# the row deleted and inserted again, the procedure over rows 0 to 199.
reconnecting_sql() {
    cat <<SQL
SET LIST OFF;
UPDATE ITEMS SET DOC = DOC WHERE ID = $1;
SELECT CLEAN, OCTET_LENGTH(NOTE) AS NOTE_OCTETS, NOTE IS NULL AS NOTE_NULL FROM ITEMS WHERE ID = $1;
DELETE FROM ITEMS WHERE ID = $1;
INSERT INTO ITEMS (ID, X, DOC, TS) SELECT ID, X, DOC, TS FROM ITEMS_KEPT WHERE ID = $1;
COMMIT;
SELECT * FROM ITEM_FIGURES(0, 199);
COMMIT;
SQL
}
# An attached application's round over its rows FROM to TO (200 to 249,
# which no reconnecting one reads): new versions of every row, a lookup
# through each expression index over TAV_POWER, the rows back as they were,
# one of them deleted and inserted again.
attached_round() {
    local from=$1 to=$2
    cat <<SQL
UPDATE ITEMS SET X = X + 100 WHERE ID BETWEEN $from AND $to;
COMMIT;
SELECT COUNT(*) AS MOVED_UP FROM ITEMS
  WHERE TAV_POWER(X, 2) >= 10000 AND ID BETWEEN $from AND $to PLAN (ITEMS INDEX (ITEMS_SQUARE));
UPDATE ITEMS SET X = X - 100 WHERE ID BETWEEN $from AND $to;
DELETE FROM ITEMS WHERE ID = $from;
INSERT INTO ITEMS (ID, X, DOC, TS) SELECT ID, X, DOC, TS FROM ITEMS_KEPT WHERE ID = $from;
COMMIT;
SELECT ID, CLEAN, SQUARE FROM ITEMS WHERE ID BETWEEN $from AND $to ORDER BY ID;
SELECT COUNT(*) AS BY_SQUARE FROM ITEMS
  WHERE TAV_POWER(X, 2) < 10000 AND ID BETWEEN $from AND $to PLAN (ITEMS INDEX (ITEMS_SQUARE));
SELECT COUNT(*) AS BY_CLEAN FROM ITEMS
  WHERE LIMPA_100(DOC) > '' AND ID BETWEEN $from AND $to PLAN (ITEMS INDEX (ITEMS_CLEAN));
SELECT COUNT(*) AS BY_ALL FROM ITEMS
  WHERE LIMPA_100(DOC) || '|' || OCTET_LENGTH(STRBLOB(DOC)) || '|' || FDOM(TS) || '|' || TAV_POWER(X, 2) > ''
    AND ID BETWEEN $from AND $to PLAN (ITEMS INDEX (ITEMS_ALL));
COMMIT;
SQL
}
rows=(7 17 27 37)   # DOC NULL, with a NUL byte, plain, plain
for r in "${rows[@]}"; do reconnecting_sql "$r" > "$tmp/app$r.sql"; done
attached_round 200 224 > "$tmp/attached1.sql"
attached_round 225 249 > "$tmp/attached2.sql"

# The database, its copies for the killed moves, and the references,
# embedded, before the server runs.
grants_sql() {
    local f
    echo "CREATE ROLE CLERKS; COMMIT;"
    for f in TAV_POWER FDOM LIMPA LIMPA_100 STRBLOB "$@"; do
        echo "REVOKE EXECUTE ON FUNCTION $f FROM PUBLIC; GRANT EXECUTE ON FUNCTION $f TO ROLE CLERKS;"
    done
}
make_db() {  # make_db DB SCRIPT EXTRA_FUNCTION...
    local db=$1 script=$2
    shift 2
    fb_isql "$root" -q -user SYSDBA > "$tmp/make.out" 2>&1 <<SQL || { cat "$tmp/make.out" >&2; fail "database $db"; }
SET BAIL ON;
CREATE DATABASE '$db' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
INPUT '$script';
INPUT '$src/test/migrate/objects.sql';
CREATE TABLE ITEMS_KEPT (ID INTEGER, X NUMERIC(9,2), DOC VARCHAR(60), TS TIMESTAMP);
INSERT INTO ITEMS_KEPT SELECT ID, X, DOC, TS FROM ITEMS;
CREATE TABLE LOG (LOGGED_AT TIMESTAMP, S VARCHAR(60));
GRANT ALL ON ITEMS TO PUBLIC;
GRANT SELECT ON ITEMS_KEPT TO PUBLIC;
GRANT EXECUTE ON PROCEDURE ITEM_FIGURES TO PUBLIC;
$(grants_sql "$@")
GRANT CLERKS TO APP;
COMMIT;
SQL
}
triggers_sql="SET TERM ^;
CREATE TRIGGER LOG_COMMIT ON TRANSACTION COMMIT AS
BEGIN
  IF (CURRENT_USER = 'SYSDBA') THEN INSERT INTO LOG VALUES (CURRENT_TIMESTAMP, LIMPA('commit-1'));
END^
CREATE TRIGGER LOG_DDL BEFORE ANY DDL STATEMENT AS
BEGIN
  INSERT INTO LOG VALUES (CURRENT_TIMESTAMP, LIMPA('ddl-1'));
END^
SET TERM ;^
COMMIT;"
# APP and OTHER must exist for the grants: the embedded engine's users.
fb_security_db "$root"
fb_isql "$root" -q -user SYSDBA "$root/$FB_SECURITY_FILE" > "$tmp/users.out" 2>&1 <<SQL || { cat "$tmp/users.out"; fail users; }
CREATE OR ALTER USER APP PASSWORD '$app_password' USING PLUGIN Srp;
CREATE OR ALTER USER OTHER PASSWORD '$other_password' USING PLUGIN Srp;
COMMIT;
SQL
# The database triggers off and on again (with -i: retry runs a command
# again, and a here-string is read once).
echo "ALTER TRIGGER LOG_COMMIT INACTIVE; ALTER TRIGGER LOG_DDL INACTIVE; COMMIT;" > "$tmp/off.sql"
echo "ALTER TRIGGER LOG_COMMIT ACTIVE; ALTER TRIGGER LOG_DDL ACTIVE; COMMIT;" > "$tmp/on.sql"
# The references' database calls routines in its indexes: without a
# collector in the background, also for this embedded engine (in Super
# mode it has one).
cooperative_gc "$tmp/udr.fdb"
make_db "$tmp/udr.fdb" "$sql/tavUDR.sql" TAV_POWER_N18_4 TAV_VERSION
major=$(fb_isql "$root" -q -user SYSDBA "$tmp/udr.fdb" <<< "SET HEADING OFF;
SELECT LEFT(RDB\$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION'), 1) FROM RDB\$DATABASE;" | tr -dc '0-9')
# Firebird 6 crashes at every call of a legacy function: there the legacy
# databases are made by this machine's Firebird 3.0 and restored with
# every index inactive (gbak -c -i), the move comes before any application,
# and the indexes are built after it, as the README says for Firebird 6.
no_legacy_calls=
[ "$major" -lt 6 ] || no_legacy_calls=1

# legacy_databases: $db, and kill.fdb for the killed moves: a copy with a
# table of 40,000 rows more under expression indexes, so that the move
# takes long enough to be killed at points through it (the checks, the
# keys, the COMMIT).
db=$tmp/move.fdb
legacy_databases() {
    make_db "$db" "$sql/tavUDF.sql"
    fb_isql "$root" -q -user SYSDBA "$db" <<< "$triggers_sql" > "$tmp/make.out" 2>&1 ||
        { cat "$tmp/make.out"; fail triggers; }
    cp "$db" "$tmp/kill.fdb"
    fb_isql "$root" -q -user SYSDBA "$tmp/kill.fdb" > "$tmp/make.out" 2>&1 <<'SQL' || { cat "$tmp/make.out"; fail "kill.fdb"; }
SET BAIL ON;
CREATE TABLE BULK (ID INTEGER NOT NULL PRIMARY KEY, X NUMERIC(9,2), DOC VARCHAR(60));
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 40000) DO
  BEGIN
    INSERT INTO BULK VALUES (:I, MOD(:I, 25000) / 100.00, 'doc-' || :I);
    I = I + 1;
  END
END^
SET TERM ;^
COMMIT;
CREATE INDEX BULK_SQUARE ON BULK COMPUTED BY (TAV_POWER(X, 2));
CREATE INDEX BULK_CLEAN ON BULK COMPUTED BY (LIMPA_100(DOC));
COMMIT;
ALTER TRIGGER LOG_COMMIT INACTIVE;
ALTER TRIGGER LOG_DDL INACTIVE;
COMMIT;
SQL
}
if [ -z "$no_legacy_calls" ]; then
    legacy_databases
else
    (
        unset FB_DEBROOT FB_HOME
        # shellcheck source=../../tools/fbenv.sh
        . "$src/tools/fbenv.sh"
        root=$tmp/root3
        fb_make_root "$root" "$tmp/udf"
        legacy_databases
        # The database triggers off before the backup: on Firebird 6 they
        # would call the legacy functions, and with UdfAccess = None there
        # even ALTER TRIGGER fails on their calls ("function ... is not
        # defined").
        fb_isql "$root" -q -user SYSDBA "$db" -i "$tmp/off.sql" > "$tmp/make.out" 2>&1 ||
            { cat "$tmp/make.out"; exit 1; }
        fb_run "$root" gbak -b -user SYSDBA "$db" "$tmp/move.fbk"
        fb_run "$root" gbak -b -user SYSDBA "$tmp/kill.fdb" "$tmp/kill.fbk"
    ) || fail "the legacy databases on Firebird 3.0"
    rm -f "$db" "$tmp/kill.fdb"
    sed -i 's/^UdfAccess = .*/UdfAccess = None/' "$root/firebird.conf"
    fb_run "$root" gbak -c -i -user SYSDBA "$tmp/move.fbk" "$db" > "$tmp/make.out" 2>&1 ||
        { cat "$tmp/make.out"; fail "gbak -c -i"; }
    fb_run "$root" gbak -c -i -user SYSDBA "$tmp/kill.fbk" "$tmp/kill.fdb" > "$tmp/make.out" 2>&1 ||
        { cat "$tmp/make.out"; fail "gbak -c -i"; }
fi
fb_run "$root" gfix -shut single -force 0 -user SYSDBA "$tmp/kill.fdb"
kill_fractions=(5 25 50 75 90 95 98 100 105)   # percent of the move's own time
for i in timed "${!kill_fractions[@]}"; do cp "$tmp/kill.fdb" "$tmp/kill$i.fdb"; done
for r in "${rows[@]}"; do
    if [ -z "$no_legacy_calls" ]; then
        fb_isql "$root" -q -user SYSDBA "$db" -i "$tmp/app$r.sql" > "$tmp/app$r.legacy" 2>&1
    else
        : > "$tmp/app$r.legacy"
    fi
    fb_isql "$root" -q -user SYSDBA "$tmp/udr.fdb" -i "$tmp/app$r.sql" > "$tmp/app$r.udr" 2>&1
    ! grep -q 'Statement failed' "$tmp/app$r.legacy" "$tmp/app$r.udr" || fail "a reference failed"
done
[ -n "$no_legacy_calls" ] || ! cmp -s "$tmp/app7.legacy" "$tmp/app7.udr" ||
    fail "the references of row 7 do not differ"
for a in 1 2; do
    fb_isql "$root" -q -user SYSDBA "$tmp/udr.fdb" -i "$tmp/attached$a.sql" > "$tmp/attached$a.udr" 2>&1
    ! grep -q 'Statement failed' "$tmp/attached$a.udr" || { cat "$tmp/attached$a.udr"; fail "a reference failed"; }
done

# The server, with the default GCPolicy; its security database a fresh copy
# with this run's passwords.
private_server SYSDBA "$password" APP "$app_password" OTHER "$other_password" ||
    fail "the server did not start"
dsn=127.0.0.1/$port:$db
echo "server: pid $server_pid, 127.0.0.1:$port"

# The reconnecting applications: fresh connections in a loop until the file
# stop exists, by turns as APP (with the role) and as SYSDBA.  Each run's
# output is kept with its start time (ms since the epoch).
#
# The server (seen on Firebird 3.0.11 and 5.0.4) now and then never answers
# a client whose attachment gfix -shut -force ended: that client's next
# request stays unread in the server's socket, which the server no longer
# polls (seen with no module loaded at all, docs/firebird-versions.md).
# An application then waits for ever; here a run still going after
# run_limit seconds is killed, as its user would end it, listed in
# $tmp/unanswered, and the application connects again.  Only a run that the
# shutdown had cut short may end so (checked below).
run_limit=30
watchdog() {  # watchdog PID RUN: PID killed after run_limit s; ends on SIGTERM
    local s=
    trap 'kill "$s" 2>/dev/null; exit 0' TERM
    sleep "$run_limit" &
    s=$!
    wait "$s"
    echo "$2" >> "$tmp/unanswered"   # first: once isql dies, the application ends this watchdog
    kill_tree "$1"
}
reconnecting() {
    local r=$1 n=0 t run isql dog
    while [ ! -e "$tmp/stop" ]; do
        n=$((n + 1))
        t=$(date +%s%3N)
        run=app$r.$n.$t
        if [ $((n % 2)) -eq 1 ]; then
            fb_isql "$root" -q -user APP -password "$app_password" -role CLERKS "$dsn" \
                -i "$tmp/app$r.sql" > "$tmp/runs/$run" 2>&1 &
        else
            fb_isql "$root" -q -user SYSDBA -password "$password" "$dsn" \
                -i "$tmp/app$r.sql" > "$tmp/runs/$run" 2>&1 &
        fi
        isql=$!
        watchdog "$isql" "$run" &
        dog=$!
        wait "$isql" 2>/dev/null || true  # (no "Killed" notice)
        kill "$dog" 2>/dev/null || true
        wait "$dog" || true
    done
}
start_reconnecting() {
    local r
    for r in "${rows[@]}"; do
        reconnecting "$r" &
        client_pids+=($!)
    done
}
if [ -z "$no_legacy_calls" ]; then
    start_reconnecting
    sleep 2
fi
kill -0 "$server_pid" 2>/dev/null || fail "the server died before the move"

# The DBA.  retry CMD...: CMD until it does not fail at connection, nor
# with "deadlock" (gfix -shut on Firebird 4.0 while applications come and
# go, seen once in 10).
retry() {
    local i rc
    for i in $(seq 1 200); do
        rc=0
        "$@" > "$tmp/step.out" 2>&1 || rc=$?
        { echo "--- $* (exit status $rc)"; cat "$tmp/step.out"; } >> "$tmp/steps.log"
        # Already in single-user shutdown: an earlier attempt did it.
        if grep -q 'Target shutdown mode is invalid' "$tmp/step.out"; then return 0; fi
        if [ $rc -eq 0 ] || ! grep -Eq 'database .* shutdown|shutdown in progress|^deadlock$' "$tmp/step.out"; then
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
same_connection() {  # on Firebird 6 it reads the declarations, as a call would
    if [ -z "$no_legacy_calls" ]; then
        dba_isql <<SQL
UPDATE ITEMS SET DOC = DOC WHERE ID = 1;
SELECT COUNT(*) FROM ITEM_FIGURES(0, 10);
COMMIT;
INPUT '$sql/tavUDR-move.sql';
SQL
    else
        dba_isql <<SQL
SELECT COUNT(*) FROM RDB\$FUNCTIONS;
COMMIT;
INPUT '$sql/tavUDR-move.sql';
SQL
    fi
}
function_count() {  # function_count DSN: "N legacy, M routines"
    fb_isql "$root" -q -user SYSDBA -password "$password" "$1" <<'SQL'
SET HEADING OFF;
SELECT SUM(IIF(RDB$LEGACY_FLAG = 1, 1, 0)) || ' legacy, '
       || SUM(IIF(RDB$ENGINE_NAME = 'UDR', 1, 0)) || ' routines'
FROM RDB$FUNCTIONS WHERE RDB$SYSTEM_FLAG = 0;
SQL
}
declarations() { retry function_count "$1" | sed -n 's/^ *\([0-9].*routines\).*/\1/p'; }
legacy_left() { declarations "$dsn"; }
refused() {  # refused TEXT CMD...: CMD fails, says TEXT, and nothing changed
    local text=$1 rc=0
    shift
    retry "$@" > "$tmp/refused.out" || rc=$?
    [ $rc -ne 0 ] && grep -q 'tavUDR-move.sql changed nothing' "$tmp/refused.out" &&
        grep -q "$text" "$tmp/refused.out" ||
        { cat "$tmp/refused.out"; fail "the move was not refused: $text"; }
    [ "$(legacy_left)" = "5 legacy, 0 routines" ] || fail "the refused move changed declarations: $(legacy_left)"
    kill -0 "$server_pid" 2>/dev/null || fail "the server died after a refused move"
    echo "refused, nothing changed: $text"
}
started=$(date +%s%3N)
retry dba gfix -shut single -force 0 || fail "gfix -shut"
refused "The garbage collector of this database can run in the background" \
    dba_isql -i "$sql/tavUDR-move.sql"
grep -q 'expression index that may call a routine: ITEMS_SQUARE *$' "$tmp/refused.out" ||
    fail "the refusal does not name the indexes"
cooperative_gc "$db"
for i in timed "${!kill_fractions[@]}"; do cooperative_gc "$tmp/kill$i.fdb"; done
if [ -z "$no_legacy_calls" ]; then
    refused "active database trigger: LOG_COMMIT" dba_isql -i "$sql/tavUDR-move.sql"
    retry dba_isql -i "$tmp/off.sql" || fail "the triggers deactivated"
fi
refused "changed nothing: not a fresh connection" same_connection
# The database reopened with its new policy: the refused attempts above
# closed it, and each new attachment opens it again.
retry dba_isql -i "$sql/tavUDR-move.sql" > "$tmp/move.out" ||
    { cat "$tmp/move.out"; fail "the move"; }
grep -q 'The garbage collector' "$tmp/move.out" && fail "the move ran under a background collector"
if [ -n "$no_legacy_calls" ]; then
    # Every index that gbak left inactive, built now with the routines.
    cat > "$tmp/activate.sql" <<'SQL'
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE NAME VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$INDEX_INACTIVE = 1 INTO NAME DO
    EXECUTE STATEMENT 'ALTER INDEX "' || NAME || '" ACTIVE';
END^
SET TERM ;^
COMMIT;
SQL
    retry dba_isql -i "$tmp/activate.sql" || fail "the indexes activated"
fi
retry dba_isql -i "$tmp/on.sql" || fail "the triggers activated"
retry dba gfix -online normal || fail "gfix -online"
online=$(date +%s%3N)
echo "move: $((online - started)) ms from gfix -shut to online;" \
     "$(grep -c 'index rebuilt' "$tmp/move.out") indexes rebuilt"
[ "$(legacy_left)" = "0 legacy, 7 routines" ] || fail "after the move: $(legacy_left)"

# The attached applications: one attachment each, rounds until stop.
attached() {
    local a=$1
    while [ ! -e "$tmp/stop" ]; do cat "$tmp/attached$a.sql"; done |
        fb_isql "$root" -q -user APP -password "$app_password" -role CLERKS "$dsn" \
            > "$tmp/runs/attached$a" 2>&1 || true
}
# On the 6.0 snapshot, fresh attachments that first compile the trigger at
# the same time fail at random ("Malformed string"), with or without any
# module (docs/firebird-versions.md); one attachment that has been through
# it first, and stays, avoids that.  So there the first attached
# application runs a round before the others start.
first_round() {
    for _ in $(seq 1 300); do
        [ "$(wc -l < "$tmp/runs/attached1" 2>/dev/null || echo 0)" -lt "$(wc -l < "$tmp/attached1.udr")" ] || return 0
        sleep 0.1
    done
}
attached 1 &
client_pids+=($!)
[ -z "$no_legacy_calls" ] || first_round
attached 2 &
client_pids+=($!)
[ -z "$no_legacy_calls" ] || start_reconnecting
sleep "$seconds"
# Every reconnecting application has started a run since the database came
# online (one that waited for the server's answer has reconnected since).
newest_run() {  # newest_run ROW: the start time of its newest run
    find "$tmp/runs" -name "app$1.*" -printf '%f\n' | sed 's/.*[.]//' | sort -n | tail -n 1
}
for _ in $(seq 1 $(( (run_limit + 30) * 10 ))); do
    behind=
    for r in "${rows[@]}"; do [ "$(newest_run "$r")" -gt "$online" ] 2>/dev/null || behind+=" $r"; done
    [ -n "$behind" ] || break
    sleep 0.1
done
[ -z "$behind" ] || echo "no run since the move, rows:$behind"
touch "$tmp/stop"
# Each application ends its run or round, then stops.
for _ in $(seq 1 $(( (run_limit + 30) * 10 ))); do
    running=0
    for p in "${client_pids[@]}"; do kill -0 "$p" 2>/dev/null && running=1; done
    [ "$running" -eq 1 ] || break
    sleep 0.1
done
bad=0
for p in "${client_pids[@]}"; do
    kill -0 "$p" 2>/dev/null || continue
    kill_tree "$p"
    echo "an application still ran $((run_limit + 30)) s after the stop"
    bad=$((bad + 1))
done
for p in "${client_pids[@]}"; do wait "$p" 2>/dev/null || true; done
client_pids=()
kill -0 "$server_pid" 2>/dev/null || fail "the server is NOT RUNNING"
echo "server: still running"

# A run that gfix -shut -force ended part-way: the lines before the
# server's error are the start of one reference (at least MIN lines,
# default 1), and the error says why.
cut_short() {  # cut_short RUN REFERENCE [MIN]
    grep -Eq '335544528|335544856|shutdown' "$1" || return 1
    local kept
    kept=$(sed -n '/Statement failed\|shutdown\|335544/q;p' "$1" | wc -l)
    [ "$kept" -ge "${3:-1}" ] || return 1
    cmp -s <(head -n "$kept" "$1") <(head -n "$kept" "$2")
}
touch "$tmp/unanswered"
for r in "${rows[@]}"; do
    legacy=0 routines=0 refused=0 cut=0 late=0 unanswered=0
    for f in "$tmp/runs/app$r".*; do
        t=${f##*.}
        if grep -qxF "$(basename "$f")" "$tmp/unanswered"; then
            if [ "$t" -lt "$online" ] &&
                { cut_short "$f" "$tmp/app$r.legacy" 0 || cut_short "$f" "$tmp/app$r.udr" 0; }; then
                unanswered=$((unanswered + 1))
            else
                echo "row $r: a run got no answer for $run_limit s, and no shutdown had cut it short ($(basename "$f")):"
                head -n 20 "$f"
                bad=$((bad + 1))
            fi
        elif cmp -s "$f" "$tmp/app$r.legacy"; then
            legacy=$((legacy + 1))
            if [ "$t" -gt "$online" ]; then late=$((late + 1)); fi
        elif cmp -s "$f" "$tmp/app$r.udr"; then
            routines=$((routines + 1))
        elif grep -Eq '335544528|shutdown' "$f" && ! grep -q '^[[:space:]]*[0-9]' "$f"; then
            refused=$((refused + 1))
            if [ "$t" -gt "$online" ]; then late=$((late + 1)); fi
        elif cut_short "$f" "$tmp/app$r.legacy" || cut_short "$f" "$tmp/app$r.udr"; then
            cut=$((cut + 1))
            if [ "$t" -gt "$online" ]; then late=$((late + 1)); fi
        else
            echo "row $r: a run gave other answers ($(basename "$f")):"
            diff "$tmp/app$r.udr" "$f" | head -20 || true
            echo "row $r: against the legacy reference:"
            diff "$tmp/app$r.legacy" "$f" | head -20 || true
            bad=$((bad + 1))
        fi
    done
    unanswered_note=
    [ "$unanswered" -eq 0 ] || unanswered_note=", cut short and then not answered by the server $unanswered"
    echo "row $r: legacy answers $legacy, routines' answers $routines, refused by the shutdown" \
         "$refused, cut short by it $cut$unanswered_note"
    [ "$routines" -gt 0 ] || { echo "row $r: no run after the move"; bad=$((bad + 1)); }
    [ "$late" -eq 0 ] || { echo "row $r: $late runs after the move without the routines' answers"; bad=$((bad + 1)); }
done
for a in 1 2; do
    # Whole rounds, each exactly the reference's.
    n=$(( $(wc -l < "$tmp/runs/attached$a") / $(wc -l < "$tmp/attached$a.udr") ))
    if [ "$n" -lt 1 ] || ! cmp -s "$tmp/runs/attached$a" \
            <(for _ in $(seq 1 "$n"); do cat "$tmp/attached$a.udr"; done); then
        echo "attached application $a: not $n rounds of the routines' answers:"
        diff <(cat "$tmp/attached$a.udr") <(head -n "$(wc -l < "$tmp/attached$a.udr")" "$tmp/runs/attached$a") | head -20 || true
        grep -m 5 -A 3 'Statement failed' "$tmp/runs/attached$a" || true
        bad=$((bad + 1))
    fi
    echo "attached application $a: $n rounds, each the routines' answers"
done

dba_isql -i "$src/test/migrate/indexes.sql" > "$tmp/indexes.out" 2>&1 || true
awk '/^ITEMS_/ { n++; if ($4 != 0) bad++ } END { printf "indexes: %d checked, %d disagreeing\n", n, bad; exit !(n >= 7 && bad == 0) }' \
    "$tmp/indexes.out" || { cat "$tmp/indexes.out"; bad=$((bad + 1)); }

# Who may call the routines: APP with the role every one, OTHER none.
calls_sql="SET LIST ON;
SELECT TAV_VERSION() IS NOT NULL AS V FROM RDB\$DATABASE;
SELECT TAV_POWER(2, 10) AS P FROM RDB\$DATABASE;
SELECT TAV_POWER_N18_4(2, 10) AS P4 FROM RDB\$DATABASE;
SELECT FDOM(TIMESTAMP '2024-02-29 10:00:00') AS F FROM RDB\$DATABASE;
SELECT LIMPA('a-b') AS L, LIMPA_100('c-d') AS L100 FROM RDB\$DATABASE;
SELECT OCTET_LENGTH(STRBLOB('xyz')) AS S FROM RDB\$DATABASE;"
fb_isql "$root" -q -user APP -password "$app_password" -role CLERKS "$dsn" <<< "$calls_sql" \
    > "$tmp/app_calls.out" 2>&1 || true
fb_isql "$root" -q -user OTHER -password "$other_password" "$dsn" <<< "$calls_sql" \
    > "$tmp/other_calls.out" 2>&1 || true
allowed=$(grep -c -E '^(V|P|P4|F|L|L100|S) ' "$tmp/app_calls.out" || true)
denied=$(grep -c 'no permission for EXECUTE access to FUNCTION' "$tmp/other_calls.out" || true)
echo "grants: APP with the role called $allowed of 7, OTHER was refused $denied of 6 statements"
[ "$allowed" -eq 7 ] || { cat "$tmp/app_calls.out"; bad=$((bad + 1)); }
[ "$denied" -eq 6 ] || { cat "$tmp/other_calls.out"; bad=$((bad + 1)); }

# The move killed: the old database or the new one, never a mix.  The
# move's isql is a child of the background shell (through wrappers on
# other engines): every process under it is killed at once (kill_tree).
move_on() { fb_isql "$root" -q -user SYSDBA -password "$password" "$1" -i "$sql/tavUDR-move.sql"; }
t0=$(date +%s%N)
move_on "127.0.0.1/$port:$tmp/killtimed.fdb" > "$tmp/killtimed.out" 2>&1 ||
    { cat "$tmp/killtimed.out"; fail "the move of the copy to kill"; }
took=$(( ($(date +%s%N) - t0) / 1000000 ))
echo "the move of the copy to kill: $took ms"
for i in "${!kill_fractions[@]}"; do
    kdsn=127.0.0.1/$port:$tmp/kill$i.fdb
    at=$(( took * kill_fractions[i] / 100 ))
    move_on "$kdsn" > "$tmp/kill$i.out" 2>&1 &
    mover=$!
    sleep "$(printf '%d.%03d' $((at / 1000)) $((at % 1000)))"
    kill_tree "$mover"
    wait "$mover" 2>/dev/null || true
    state=$(declarations "$kdsn")
    disagreeing=0
    # (On Firebird 6 the indexes are inactive, and the legacy functions
    # cannot be called to build them.)
    if [ -z "$no_legacy_calls" ]; then
        fb_isql "$root" -q -user SYSDBA -password "$password" "$kdsn" \
            -i "$src/test/migrate/indexes.sql" > "$tmp/kill$i.indexes" 2>&1 || true
        disagreeing=$(awk '/^ITEMS_/ { n++; if ($4 != 0) bad++ } END { print (n >= 7 ? bad + 0 : "?") }' \
                      "$tmp/kill$i.indexes")
    fi
    case "$state" in
        "5 legacy, 0 routines") what="the old database" ;;
        "0 legacy, 7 routines") what="the new database" ;;
        *) what="A MIX ($state)"; bad=$((bad + 1)) ;;
    esac
    [ "$disagreeing" = 0 ] || { what+=", $disagreeing INDEXES DISAGREEING"; bad=$((bad + 1)); }
    echo "move killed after $at ms (${kill_fractions[i]}%): $what"
done
kill -0 "$server_pid" 2>/dev/null || { echo "the server is NOT RUNNING"; bad=$((bad + 1)); }
[ "$bad" -eq 0 ] || fail "$bad problems"
echo "ok: server move"
