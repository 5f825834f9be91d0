#!/usr/bin/env bash
# gc-policy.sh [BUILD_DIR]
#
# What GCPolicy = cooperative costs a SuperServer next to its default
# (combined: a background garbage collector beside the attachments' own
# collection) on a write load under an expression index.  A UDR routine in an
# expression index crashes the server with the default policy as soon as the
# background collector removes that table's old versions, so a database whose
# indexes call TAV_POWER (tavUDR.sql) runs with GCPolicy = cooperative; this
# measures what that setting alone changes.
#
# For each engine (Firebird 3.0 as installed; Firebird 5.0 too where the fb5
# tests unpacked its release tarball under build/engines/firebird-5.0), a
# private SuperServer on a free loopback port, its own root, lock directory,
# security database and a made-up SYSDBA password, with the module of
# BUILD_DIR (default build/release) and its scripts (tavUDR.sql), runs:
#
#   combined     X * X       the default policy, built-in expression index
#   cooperative  X * X       the same table, collection by the attachments
#   combined     PSQL_SQ(X)  a PSQL function (RETURN X * X) in the index: a
#   cooperative  PSQL_SQ(X)  routine call per key, as TAV_POWER makes, but one
#                            the background collector can call
#   cooperative  TAV_POWER   the index users run: COMPUTED BY (TAV_POWER(X, 2))
#
# (combined with TAV_POWER is the crash, never run here).  A table of
# GC_ROWS rows (default 20000); GC_CLIENTS clients (default 4) for GC_SECONDS
# seconds (default 20), each updating X of a random row and committing, one
# operation in ten a delete committed then the row inserted again; one more
# client counts the table (SELECT COUNT(*), a natural scan that meets the old
# versions) every 500 ms.  An operation that meets a concurrent one (an
# update conflict, a duplicate key, or "cannot update erased record" when the
# row's delete is being collected) is rolled back and counted, not retried.
# Each configuration GC_RUNS times (default 3) on a
# fresh copy of the database and a fresh server.  Writes are asynchronous
# (gfix -write async) so that the disk's flushes do not hide the collector's
# work; GC_SYNC=1 keeps the forced writes of a new database.  GC_ENGINES
# (default "3.0 5.0") picks the engines.
#
# Prints a Markdown table: medians of the runs with their range (min-max).
#   Updates/s            committed UPDATE transactions of all writers
#   Scan median, worst   the COUNT(*) scans during the load
#   Old versions made    updates plus deletes: each leaves a version behind
#   Collected by clients purges and expunges in the record statistics of the
#                        writers' and the scanner's own attachments
#                        (MON$RECORD_STATS), in brackets the scanner's
#                        share; the rest of what was made was
#                        collected by the "Garbage Collector" attachment
#                        (only with the default policy) or is still there
#   Versions left        gstat -r of the table right after the load
#   Scan after load      the first COUNT(*) after that, and the versions its
#                        attachment collected
# Absolute figures on a shared machine move with its load (printed with the
# table): compare the rows of one run of this script.  Everything it starts
# it stops, and its temporary directory goes, also on failure; GC_KEEP=1
# keeps the directory.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build/release}" && pwd)
rows=${GC_ROWS:-20000}
seconds=${GC_SECONDS:-20}
clients=${GC_CLIENTS:-4}
runs=${GC_RUNS:-3}
which=${GC_ENGINES:-3.0 5.0}
fb5_home=$src/build/engines/firebird-5.0/opt/firebird
module=$build/src/tavUDF.so
udr_module=$build/src/udr/libtavUDR.so
for f in "$module" "$udr_module"; do
    [ -e "$f" ] || { echo "gc-policy: $f missing: build $build first" >&2; exit 1; }
done

top=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-gc.XXXXXX")
# shellcheck disable=SC2317  # called by the trap
cleanup() {
    if [ -n "${GC_KEEP:-}" ]; then echo "gc-policy: kept $top" >&2; else rm -rf "$top"; fi
}
trap cleanup EXIT

# --- the client -------------------------------------------------------------
# bench/gc_load.cpp, built with the benchmarks: CLIENTS writer threads and a
# scanning thread, each with its own attachment.
gc_load=$build/bench/gc_load
[ -x "$gc_load" ] || { echo "gc-policy: $gc_load missing: build $build first" >&2; exit 1; }

# --- one engine -------------------------------------------------------------
# engine_runs LABEL: every configuration on the engine fbenv.sh gives (FB_HOME
# set or not), GC_RUNS times; one line per run into $top/results.tsv.  Run it
# in a subshell of its own: it sources fbenv.sh and is its servers' parent.
engine_runs() {
    local label=$1 tmp policy index run dsn r gstat
    tmp=$top/$label
    mkdir -p "$tmp"
    # shellcheck source=../tools/fbenv.sh
    . "$src/tools/fbenv.sh"
    out=$tmp/lib.out
    # shellcheck source=../test/migrate/lib.sh
    . "$src/test/migrate/lib.sh"
    module_root
    cp "$root/firebird.conf" "$tmp/firebird.conf.base"
    if [ -n "${FB_HOME:-}" ]; then gstat=$FB_HOME/bin/gstat; else gstat=$(command -v fbstat || command -v gstat); fi
    password=$(new_password)
    trap stop_server EXIT

    # The pristine databases, made embedded: one per index.
    for index in xx psql udr; do
        local expr
        case $index in xx) expr='X * X' ;; psql) expr='PSQL_SQ(X)' ;; udr) expr='TAV_POWER(X, 2)' ;; esac
        printf '+ %s: database of %s rows, index COMPUTED BY (%s)\n' "$label" "$rows" "$expr" >&2
        fb_isql "$root" -q -user SYSDBA > "$tmp/setup-$index.out" 2>&1 <<SQL ||
SET BAIL ON;
CREATE DATABASE '$tmp/$index.fdb' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;
INPUT '$sql/tavUDR.sql';
CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, X INTEGER, PAD VARCHAR(100));
SET TERM ^;
CREATE FUNCTION PSQL_SQ (X DOUBLE PRECISION) RETURNS DOUBLE PRECISION DETERMINISTIC AS
BEGIN
  RETURN X * X;
END^
COMMIT^
EXECUTE BLOCK AS
  DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= $rows) DO
  BEGIN
    INSERT INTO T (ID, X, PAD) VALUES (:I, CAST(RAND() * 1000000 AS INTEGER) - 1, LPAD('', 80, 'p'));
    I = I + 1;
  END
END^
SET TERM ;^
COMMIT;
CREATE INDEX T_X ON T COMPUTED BY ($expr);
COMMIT;
SQL
            { cat "$tmp/setup-$index.out" >&2; return 1; }
        [ -n "${GC_SYNC:-}" ] || fb_run "$root" gfix -write async -user SYSDBA "$tmp/$index.fdb"
    done

    for run in $(seq 1 "$runs"); do
        for cfg in combined:xx cooperative:xx combined:psql cooperative:psql cooperative:udr; do
            policy=${cfg%%:*} index=${cfg#*:}
            cp "$tmp/$index.fdb" "$tmp/run.fdb"
            cp "$tmp/firebird.conf.base" "$root/firebird.conf"
            echo "GCPolicy = $policy" >> "$root/firebird.conf"
            private_server SYSDBA "$password"
            dsn=localhost/$port:$tmp/run.fdb
            printf '+ %s run %s: %s, %s (load %s)\n' "$label" "$run" "$policy" "$index" \
                "$(cut -d' ' -f1 /proc/loadavg)" >&2
            r=$(fb_run "$root" "$gc_load" "$dsn" SYSDBA "$password" load "$seconds" "$clients" "$rows")
            r+=" versions=$(fb_run "$root" "$gstat" -r -t T -user SYSDBA -password "$password" "$dsn" |
                sed -n 's/.*total versions: \([0-9]*\).*/\1/p' | head -n 1)"
            r+=" $(fb_run "$root" "$gc_load" "$dsn" SYSDBA "$password" scan)"
            kill -0 "$server_pid" 2>/dev/null || { echo "gc-policy: the server died" >&2; return 1; }
            stop_server
            printf '%s\t%s\t%s\t%s\t%s\n' "$label" "$policy" "$index" "$run" "$r" >> "$top/results.tsv"
            printf '  %s\n' "$r" >&2
        done
    done
}

: > "$top/results.tsv"
version() { "$1" -z 2>&1 < /dev/null | sed -n 's/.*Version: [A-Z]*-V\([^ ]*\).*/\1/p' | head -n 1; }
engines=
case " $which " in *" 3.0 "*)
    (engine_runs fb3)
    engines="Firebird $(version isql-fb)" ;;
esac
case " $which " in *" 5.0 "*)
    if [ -x "$fb5_home/bin/firebird" ]; then
        (FB_HOME=$fb5_home; export FB_HOME; engine_runs fb5)
        engines+="${engines:+, }Firebird $(version "$fb5_home/bin/isql")"
    else
        echo "gc-policy: no Firebird 5.0 tree in $fb5_home (the fb5 tests unpack it): 5.0 left out" >&2
    fi ;;
esac

# --- the table ---------------------------------------------------------------
echo
echo "GCPolicy on a SuperServer, $(date -u '+%Y-%m-%d %H:%M UTC'): $engines; $(nproc) cores," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end."
echo "$rows rows, $clients writers for ${seconds} s (one operation in ten a delete and a re-insert)," \
    "a COUNT(*) every 500 ms; median of $runs runs (min-max)."
echo
echo "| Engine | GCPolicy | Expression index | Updates/s | Scan median, ms | Scan worst, ms | Old versions made | Collected by clients (by the scanner) | Versions left | Scan after load, ms | Collected by it |"
echo "|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|"
awk -F'\t' '
function val(s, key) {
    if (!match(" " s " ", " " key "=[^ ]*")) return ""
    return substr(" " s " ", RSTART + length(key) + 2, RLENGTH - length(key) - 2)
}
function add(k, name, x) { v[k, name] = v[k, name] " " x }
function med(list, fmt,   a, n, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    if (n == 1) return sprintf(fmt, a[1])
    return sprintf(fmt, a[int((n + 1) / 2)]) " (" sprintf(fmt, a[1]) "–" sprintf(fmt, a[n]) ")"
}
{
    k = $1 "\t" $2 "\t" $3
    if (!(k in seen)) { seen[k] = 1; order[++count] = k }
    add(k, "ups", val($5, "updates_per_s")); add(k, "sm", val($5, "scan_median_ms"))
    add(k, "sx", val($5, "scan_max_ms")); add(k, "left", val($5, "versions"))
    add(k, "made", val($5, "updates") + val($5, "deletes"))
    add(k, "clients", val($5, "purges") + val($5, "expunges")); add(k, "scanner", val($5, "scanner_collected"))
    add(k, "fs", val($5, "final_scan_ms")); add(k, "fc", val($5, "final_scan_collected"))
}
END {
    name["xx"] = "`X * X`"; name["psql"] = "`PSQL_SQ(X)`"; name["udr"] = "`TAV_POWER(X, 2)`"
    for (c = 1; c <= count; c++) {
        k = order[c]; split(k, f, "\t")
        printf "| %s | %s | %s | %s | %s | %s | %s | %s (%s) | %s | %s | %s |\n",
            f[1] == "fb3" ? "3.0" : "5.0", f[2], name[f[3]],
            med(v[k, "ups"], "%.0f"), med(v[k, "sm"], "%.1f"), med(v[k, "sx"], "%.1f"),
            med(v[k, "made"], "%.0f"), med(v[k, "clients"], "%.0f"), med(v[k, "scanner"], "%.0f"), med(v[k, "left"], "%.0f"),
            med(v[k, "fs"], "%.1f"), med(v[k, "fc"], "%.0f")
    }
}' "$top/results.tsv"
