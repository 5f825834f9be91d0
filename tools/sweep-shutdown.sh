#!/usr/bin/env bash
# sweep-shutdown.sh [RUNS] - under GCPolicy = cooperative, does the automatic
# sweep of a table with an expression index over a UDR routine leave its
# attachment open, and does the server then crash when it is stopped?
#
# A private SuperServer of this machine's engine (or of a row of
# test/engines.txt, run as build/release/test/engines/NAME run
# tools/sweep-shutdown.sh) with GCPolicy = cooperative in its firebird.conf,
# the UDR module of BUILD (default build/release) and tavUDR.sql.  A table
# M(ID, X NUMERIC(9,2)) of SWEEP_ROWS rows (default 500), an index COMPUTED BY
# (TAV_POWER(X, 2)).  In each run, on a fresh copy of the database and a
# fresh server: a client updates every row in a transaction started with
# SWEEP_UNDO (default NO AUTO UNDO) and is killed (SIGKILL, from its own
# isql's SHELL) before it commits; the server cannot undo what it did, so
# it marks the transaction dead and its old versions stay (SWEEP_UNDO=
# SWEEP_ROWS=200000, a plain transaction too large for the server to undo,
# does the same).  Then SWEEP_TRANSACTIONS (default 80) committed
# transactions, one row updated in each, move the next transaction that
# far past it; then, by mode:
#
#   auto      sweep interval SWEEP_INTERVAL (gfix -housekeeping, default
#             50): the transactions pass it and the server starts its
#             automatic sweep
#   manual    sweep interval 20000 (a new database's): none starts; then
#             gfix -sweep
#   off       sweep interval 0 (gfix -housekeeping 0): none starts; then
#             gfix -sweep
#   builtin   as auto, the index COMPUTED BY (X * X): no routine in it
#   none      sweep interval 0, no sweep at all
#   shut      as auto, then gfix -shut single -force 0 and gfix -online
#             normal before the server is stopped
#
# Then it waits until the oldest interesting transaction has passed the
# dead one (at most 20 s: the sweep is done), lists the attachments
# MON$ATTACHMENTS still has besides its own SWEEP_LINGER seconds later
# (default 2; the Cache Writer, a system attachment always there, is listed
# but not counted), and stops the server (SIGTERM, SIGKILL after 20 s).
# One line a run: what the attachments were (in mode shut, before the
# shutdown and after it), how the server ended (its exit status, "SIGSEGV"
# where a segmentation fault ended it), and what gfix -validate -full then
# says of the database; then a count per mode.  SWEEP_MODES (default
# "auto manual off") picks the modes, each RUNS times (default 3).  Seen on
# 3.0.11: auto leaves an attachment of user SWEEPER and the server dies
# with SIGSEGV at its stop; 4.0.5 to 6.0 leave the attachment and stop.
set -euo pipefail
runs=${1:-3}
modes=${SWEEP_MODES:-auto manual off}
interval=${SWEEP_INTERVAL:-50}
transactions=${SWEEP_TRANSACTIONS:-80}
rows=${SWEEP_ROWS:-500}
undo=${SWEEP_UNDO:-NO AUTO UNDO}
linger=${SWEEP_LINGER:-2}
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD:-$src/build/release}" && pwd)
module=$build/src/tavUDF.so
udr_module=$build/src/udr/libtavUDR.so
for f in "$module" "$udr_module"; do
    [ -e "$f" ] || { echo "sweep-shutdown: $f missing: build $build first" >&2; exit 1; }
done
# shellcheck source=fbenv.sh
. "$src/tools/fbenv.sh"
# shellcheck source=../test/lib/server.sh
. "$src/test/lib/server.sh"
server_or_skip

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-sweep-shutdown.XXXXXX")
cleanup() {
    stop_server
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

module_root
echo "GCPolicy = cooperative" >> "$root/firebird.conf"
cp "$root/firebird.conf" "$tmp/firebird.conf.base"
password=$(server_password)
sql=$(fb_scripts_dir)

# The pristine databases, made embedded: one per index.
for index in udr builtin; do
    case $index in udr) expr='TAV_POWER(X, 2)' ;; builtin) expr='X * X' ;; esac
    fb_isql "$root" -q -user SYSDBA > "$tmp/make-$index.out" 2>&1 <<SQL ||
SET BAIL ON;
CREATE DATABASE '$tmp/$index.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
INPUT '$sql/tavUDR.sql';
CREATE TABLE M (ID INTEGER NOT NULL PRIMARY KEY, X NUMERIC(9,2));
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN
  WHILE (I < $rows) DO BEGIN INSERT INTO M VALUES (:I, :I / 4.0); I = I + 1; END
END^
SET TERM ;^
COMMIT;
CREATE INDEX M_SQ ON M COMPUTED BY ($expr);
COMMIT;
SQL
        { cat "$tmp/make-$index.out"; exit 1; }
done

# The client that dies mid-transaction, and the transactions after it.
cat > "$tmp/dead.sql" <<SQL
SET TRANSACTION WAIT $undo;
UPDATE M SET X = X + 1;
SHELL kill -KILL \$PPID;
COMMIT;
SQL
{
    echo "SET TRANSACTION WAIT;"
    for i in $(seq 1 "$transactions"); do
        echo "UPDATE M SET X = X - 1 WHERE ID = $((i % rows)); COMMIT;"
    done
} > "$tmp/later.sql"

# as_sysdba SQL: SQL on the server as SYSDBA, its answers without blanks.
as_sysdba() {
    fb_isql "$root" -q -user SYSDBA -password "$password" "$dsn" 2>&1 <<SQL | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
SET HEADING OFF;
$1
SQL
}
# shellcheck disable=SC2016  # the names are SQL's
oit() { as_sysdba 'SELECT MON$OLDEST_TRANSACTION FROM MON$DATABASE;'; }
others() {
    as_sysdba "SELECT '[' || MON\$ATTACHMENT_ID || ' ' || TRIM(COALESCE(MON\$USER, '-')) || ' ' ||
  COALESCE(TRIM(MON\$REMOTE_PROTOCOL), 'local') || ' system=' || MON\$SYSTEM_FLAG || ' ' ||
  COALESCE(TRIM(MON\$REMOTE_PROCESS), '-') || ']'
FROM MON\$ATTACHMENTS WHERE MON\$ATTACHMENT_ID <> CURRENT_CONNECTION;"
}
tool() {
    fb_run "$root" gfix "$@" -user SYSDBA -password "$password" "$dsn" > "$tmp/gfix.out" 2>&1 ||
        { echo "gfix $*: $(tr '\n' ' ' < "$tmp/gfix.out")"; return 1; }
}

# stop: SIGTERM, SIGKILL after 20 s; sets how to what ended the server.
stop() {
    local waited=0 rc=0
    # (bash's own "Segmentation fault" notice silenced: the line says it)
    {
        kill -TERM "$server_pid" || true
        while [ "$waited" -lt 200 ] && kill -0 "$server_pid"; do sleep 0.1; waited=$((waited + 1)); done
        if kill -0 "$server_pid"; then
            kill -KILL "$server_pid" || true
            how="still running 20 s after SIGTERM"
        fi
        wait "$server_pid" || rc=$?
    } 2>/dev/null
    server_pid=
    fb_release_port "$port"
    case ${how:-$rc} in
        0) how="exit 0 in $((waited * 100)) ms" ;;
        139) how="SIGSEGV ($((waited * 100)) ms after SIGTERM)" ;;
        [0-9]*) how="exit status $rc ($((waited * 100)) ms after SIGTERM)" ;;
    esac
}

: > "$tmp/results"
for mode in $modes; do
    case $mode in
        auto) index=udr sweep=$interval manual='' shut='' ;;
        manual) index=udr sweep=20000 manual=1 shut='' ;;
        off) index=udr sweep=0 manual=1 shut='' ;;
        builtin) index=builtin sweep=$interval manual='' shut='' ;;
        none) index=udr sweep=0 manual='' shut='' ;;
        shut) index=udr sweep=$interval manual='' shut=1 ;;
        *) echo "sweep-shutdown: no mode $mode (auto manual off builtin none shut)" >&2; exit 2 ;;
    esac
    for run in $(seq 1 "$runs"); do
        db=$tmp/run.fdb
        cp "$tmp/$index.fdb" "$db"
        fb_run "$root" gfix -housekeeping "$sweep" -user SYSDBA "$db"
        cp "$tmp/firebird.conf.base" "$root/firebird.conf"
        private_server SYSDBA "$password" || { echo "the server did not start"; exit 1; }
        dsn=127.0.0.1/$port:$db
        fb_isql "$root" -q -user SYSDBA -password "$password" -i "$tmp/dead.sql" "$dsn" \
            > "$tmp/dead.out" 2>&1 && { echo "the client was not killed: $(cat "$tmp/dead.out")"; exit 1; }
        before=$(oit)
        fb_isql "$root" -q -user SYSDBA -password "$password" -i "$tmp/later.sql" "$dsn" \
            > "$tmp/later.out" 2>&1 || { cat "$tmp/later.out"; exit 1; }
        [ -z "$manual" ] || tool -sweep
        swept=no
        for _ in $(seq 1 40); do
            after=$(oit)
            if [ "$after" != "$before" ]; then swept=yes; break; fi
            sleep 0.5
        done
        sleep "$linger"
        left=$(others)
        # (the Cache Writer, a system attachment of 3.0 and later, is always there)
        rest=$(sed 's/\[[0-9]* Cache Writer [^]]*\]//; s/^ *//' <<< "$left")
        if [ -n "$shut" ]; then
            tool -shut single -force 0
            tool -online normal
            left+="; after gfix -shut and -online: $(others)"
        fi
        how=
        stop
        # the database after it, embedded: gfix -validate prints nothing where it is sound
        fb_run "$root" gfix -validate -full -user SYSDBA "$db" > "$tmp/validate.out" 2>&1 || true
        sound=$(if [ -s "$tmp/validate.out" ]; then tr -s ' \n' ' ' < "$tmp/validate.out"; else echo sound; fi)
        line="$mode run $run: OIT $before -> $after (swept: $swept); attachments left: ${left:-none}; at stop: $how; database: $sound"
        echo "$line"
        printf '%s\t%s\t%s\t%s\t%s\n' "$mode" "$swept" "${rest:+left}" "$how" "$sound" >> "$tmp/results"
    done
done

echo
echo "$(fb_isql "$root" -z -q < /dev/null 2>/dev/null | sed -n 's/^ISQL Version: //p' | head -n 1)," \
     "GCPolicy = cooperative, sweep interval $interval, $transactions transactions after the dead one:"
for mode in $modes; do
    awk -F'\t' -v m="$mode" '$1 == m { n++; if ($2 == "yes") s++; if ($3 == "left") l++; if ($4 ~ /^SIGSEGV/) c++; else if ($4 !~ /^exit 0/) o++; if ($5 != "sound") v++ }
        END { printf "  %-8s %d runs: swept in %d, an attachment left in %d, SIGSEGV at stop in %d%s%s\n", m, n, s, l, c,
                  o ? ", otherwise not a clean exit in " o : "", v ? ", gfix -validate reported errors after " v : "" }' "$tmp/results"
done
