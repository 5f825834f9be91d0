#!/usr/bin/env bash
# run-bench.sh BUILD_DIR [OUTPUT.md]
#
# Runs both benchmarks of a Release build and prints one table, also written
# to OUTPUT.md (default bench/results.md):
#   per call  bench_calls (Google Benchmark): each entry point beside what a
#             C++ programmer would write instead, best of 5 repetitions;
#   per row   bench_rows on a private embedded engine that loads tavUDF.so,
#             benchfloor.so (the host's floor) and the server's fbudf.so: a
#             query per function over a table of BENCH_ROWS rows (default
#             300,000), best of BENCH_RUNS runs (default 5); when the UDR
#             module is built, also its routines (libtavUDR.so) and the UDR
#             floor (libbenchfloorudr.so), declared beside the legacy ones;
#   on Firebird 4.0  the same per-row queries again on Debian 13's Firebird
#             4.0 in the root of the fb4 tests (build/roots/trixie-firebird4,
#             tools/fbenv.sh), where that root exists and may be entered
#             (as root), with their ratios beside the Firebird 3.0 ones;
#   on Firebird 5.0  the same again on the engine of Firebird's 5.0 release
#             tarball as the fb5 tests unpacked it (build/engines/firebird-5.0,
#             tools/fbenv.sh), where it exists.
# Per-row figures are whole-query time divided by the row count; nothing is
# subtracted (the scan alone has its own line).
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
output=${2:-$src/bench/results.md}
rows=${BENCH_ROWS:-300000}
runs=${BENCH_RUNS:-5}
# shellcheck source=../tools/fbenv.sh
. "$src/tools/fbenv.sh"

step() { printf '+ %s\n' "$*" >&2; "$@"; }

for f in src/tavUDF.so bench/benchfloor.so bench/bench_calls bench/bench_rows; do
    [ -e "$build/$f" ] || { echo "run-bench: $build/$f missing (configure with TAVUDF_BENCH=ON)" >&2; exit 1; }
done
fbudf=$(fb_install_dir)/UDF/fbudf.so
[ -e "$fbudf" ] || { echo "run-bench: $fbudf missing" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tavudf-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/udf"
cp "$build/src/tavUDF.so" "$build/bench/benchfloor.so" "$fbudf" "$tmp/udf/"
fb_make_root "$tmp/root" "$tmp/udf"
udr_sql=
if [ -e "$build/src/udr/libtavUDR.so" ] && [ -e "$build/bench/libbenchfloorudr.so" ]; then
    mkdir "$tmp/udr"
    cp "$build/src/udr/libtavUDR.so" "$build/bench/libbenchfloorudr.so" "$tmp/udr/"
    fb_udr_dir "$tmp/root" "$tmp/udr"
    udr_sql="INPUT '$src/bench/rows_udr.sql';"
else
    echo "run-bench: no UDR module in $build: its rows are left out" >&2
fi

# --- per call --------------------------------------------------------------
step "$build/bench/bench_calls" --benchmark_format=csv --benchmark_out_format=csv \
    --benchmark_out="$tmp/calls.csv" --benchmark_min_time=0.1 >/dev/null

# --- per row ---------------------------------------------------------------
sed "s/@ROWS@/$rows/g" "$src/bench/rows.sql" > "$tmp/rows.sql"
cat > "$tmp/setup.sql" <<SQL
SET BAIL ON;
CREATE DATABASE '$tmp/bench.fdb' USER 'SYSDBA' PAGE_SIZE 16384 DEFAULT CHARACTER SET NONE;
INPUT '$(fb_scripts_dir)/tavUDF.sql';
INPUT '$tmp/rows.sql';
$udr_sql
SQL
printf '+ isql-fb: database of %s rows\n' "$rows" >&2
fb_isql "$tmp/root" -q -user SYSDBA -i "$tmp/setup.sql" > "$tmp/setup.out" 2>&1 ||
    { cat "$tmp/setup.out" >&2; exit 1; }

cat > "$tmp/queries.tsv" <<'Q'
scan	SELECT MAX(D) FROM T
tav_power	SELECT MAX(TAV_POWER(D, 2)) FROM T
floor_power	SELECT MAX(FLOOR_POWER(D, 2)) FROM T
fbudf_power	SELECT MAX(DPOWER(D, 2)) FROM T
builtin_power	SELECT MAX(POWER(D, 2)) FROM T
tav_fdom	SELECT MAX(FDOM(TS)) FROM T
floor_fdom	SELECT MAX(FLOOR_FDOM(TS)) FROM T
builtin_fdom	SELECT MAX(DATEADD(1 - EXTRACT(DAY FROM TS) DAY TO TS)) FROM T
tav_limpa	SELECT MAX(LIMPA(S)) FROM T
floor_limpa	SELECT MAX(FLOOR_LIMPA(S)) FROM T
psql_limpa	SELECT MAX(PSQL_LIMPA(S)) FROM T
tav_strblob	SELECT COUNT(STRBLOB(S)) FROM T
floor_strblob	SELECT COUNT(FLOOR_STRBLOB(S)) FROM T
fbudf_string2blob	SELECT COUNT(STRING2BLOB(S)) FROM T
tav_strblob_300	SELECT COUNT(STRBLOB_300(S)) FROM T
Q
[ -z "$udr_sql" ] || cat >> "$tmp/queries.tsv" <<'Q'
udr_power	SELECT MAX(UDR_POWER(D, 2)) FROM T
udr_floor_power	SELECT MAX(UDR_FLOOR_POWER(D, 2)) FROM T
udr_fdom	SELECT MAX(UDR_FDOM(TS)) FROM T
udr_floor_fdom	SELECT MAX(UDR_FLOOR_FDOM(TS)) FROM T
udr_limpa	SELECT MAX(UDR_LIMPA(S)) FROM T
udr_floor_limpa	SELECT MAX(UDR_FLOOR_LIMPA(S)) FROM T
udr_limpa_100	SELECT MAX(UDR_LIMPA_100(S)) FROM T
udr_floor_limpa_100	SELECT MAX(UDR_FLOOR_LIMPA_100(S)) FROM T
udr_strblob	SELECT COUNT(UDR_STRBLOB(S)) FROM T
udr_floor_strblob	SELECT COUNT(UDR_FLOOR_STRBLOB(S)) FROM T
Q
FIREBIRD=$tmp/root step "$build/bench/bench_rows" "$tmp/bench.fdb" "$runs" "$tmp/queries.tsv" > "$tmp/rows.tsv"

# --- per row on Firebird 4.0 and 5.0 -----------------------------------------
# other_engine_rows NAME: the same database and queries on the engine that
# the environment names for tools/fbenv.sh (FB_DEBROOT, FB_HOME), in a
# subshell; its cases are named NAME:CASE, in $tmp/rows-NAME.tsv.
other_engine_rows() {
    local name=$1
    (
        # shellcheck source=../tools/fbenv.sh
        . "$src/tools/fbenv.sh"
        fb_make_root "$tmp/root-$name" "$tmp/udf"
        [ -z "$udr_sql" ] || fb_udr_dir "$tmp/root-$name" "$tmp/udr"
        sed "s#$tmp/bench.fdb#$tmp/bench-$name.fdb#" "$tmp/setup.sql" > "$tmp/setup-$name.sql"
        printf '+ isql (%s): database of %s rows\n' "$name" "$rows" >&2
        fb_isql "$tmp/root-$name" -q -user SYSDBA -i "$tmp/setup-$name.sql" > "$tmp/setup-$name.out" 2>&1 ||
            { cat "$tmp/setup-$name.out" >&2; exit 1; }
        printf '+ bench_rows on %s\n' "$name" >&2
        fb_run "$tmp/root-$name" "$build/bench/bench_rows" "$tmp/bench-$name.fdb" "$runs" "$tmp/queries.tsv"
    ) | sed "s/^/$name:/" > "$tmp/rows-$name.tsv"
}

# Firebird 4.0 in the root of the fb4 tests.
fb4_root=$src/build/roots/trixie-firebird4
firebird4=
: > "$tmp/rows-fb4.tsv"
# shellcheck source=../tools/debroot.sh
if [ -e "$fb4_root/.debroot-complete" ] && [ -z "$(. "$src/tools/debroot.sh"; debroot_skip_reason)" ]; then
    FB_DEBROOT=$fb4_root other_engine_rows fb4
    firebird4=$(chroot "$fb4_root" dpkg-query -W -f='${Version}' firebird4.0-server-core 2>/dev/null || echo unknown)
else
    echo "run-bench: no Firebird 4.0 root in $fb4_root (made by the fb4 tests, as root): its rows are left out" >&2
fi

# Firebird 5.0 from its release tarball, as the fb5 tests unpacked it.
# shellcheck source=../tools/fbtarball.sh
. "$src/tools/fbtarball.sh"
firebird5=
: > "$tmp/rows-fb5.tsv"
if fb5_home=$(fbtarball_home "$src/build/engines/firebird-5.0"); then
    FB_HOME=$fb5_home other_engine_rows fb5
    firebird5=$(sed -n 's/^BuildVersion=//p' "$src/build/engines/firebird-5.0/install.sh")
else
    echo "run-bench: no Firebird 5.0 in build/engines/firebird-5.0 (unpacked by the fb5 tests): its rows are left out" >&2
fi

# --- the table ---------------------------------------------------------------
cpu=$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -1)
cores=$(nproc)
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
compiler=$("${compiler:-c++}" --version | head -1)
firebird=$(dpkg-query -W -f='${Version}' firebird3.0-server-core 2>/dev/null || echo unknown)
features=$(grep -m1 -E '^flags' /proc/cpuinfo | grep -o -w -E 'sse2|ssse3|avx2|popcnt' | sort -u | paste -sd' ' || true)

# Pairs: kind|tavUDF case|label|alternative case|alternative's label
cat > "$tmp/pairs" <<'P'
call|call/Power/integral|`Power`, DOUBLE 1.0001 ^ 3 (integral exponent)|call/std::pow/integral|`std::pow` on the same doubles
call|call/Power/fractional|`Power`, DOUBLE 1.0001 ^ 0.5 (fractional exponent)|call/std::pow/fractional|`std::pow` on the same doubles
call|call/Power/numeric|`Power`, NUMERIC(18,4) 1234.5678 ^ 2|call/std::pow/numeric|`std::pow(1234.5678, 2.0)`
call|call/FDOM|`FDOM`|call/chrono|`<chrono>` first of the month
call|call/FDOM|`FDOM`|call/FDOM on the date-time operations|the same on the date-time operations that define it (`datetime.h`)
bytes|call/Limpa/16|`Limpa`, 16 bytes|call/byte loop/16|plain byte loop
bytes|call/Limpa/16|`Limpa`, 16 bytes|call/memcpy/16|`memcpy` of the same bytes
bytes|call/Limpa/256|`Limpa`, 256 bytes|call/byte loop/256|plain byte loop
bytes|call/Limpa/256|`Limpa`, 256 bytes|call/memcpy/256|`memcpy` of the same bytes
bytes|call/Limpa/32768|`Limpa`, 32 KiB|call/byte loop/32768|plain byte loop
bytes|call/Limpa/32768|`Limpa`, 32 KiB|call/memcpy/32768|`memcpy` of the same bytes
bytes|call/KeepAlnumAvx2/32768|its AVX2 filter alone, 32 KiB|call/memcpy/32768|`memcpy` of the same bytes
bytes|call/KeepAlnumSsse3/32768|its SSSE3 filter alone, 32 KiB|call/memcpy/32768|`memcpy` of the same bytes
bytes|call/KeepAlnumSse2/32768|its SSE2 filter alone, 32 KiB|call/memcpy/32768|`memcpy` of the same bytes
bytes|call/KeepAlnumBytes/32768|its byte loop alone, 32 KiB|call/memcpy/32768|`memcpy` of the same bytes
call|call/StrBlob/16|`StrBlob`, 16 bytes, callback doing nothing|call/strlen/16|`strlen`
call|call/StrBlob/256|`StrBlob`, 256 bytes, callback doing nothing|call/strlen/256|`strlen`
row|tav_power|`MAX(TAV_POWER(D, 2))`|floor_power|floor: descriptor UDF writing a constant
row|tav_power|`MAX(TAV_POWER(D, 2))`|fbudf_power|fbudf `power` (`DPOWER`)
row|tav_power|`MAX(TAV_POWER(D, 2))`|builtin_power|built-in `POWER(D, 2)`
row|tav_fdom|`MAX(FDOM(TS))`|floor_fdom|floor: timestamp UDF returning its argument
row|tav_fdom|`MAX(FDOM(TS))`|builtin_fdom|built-in `DATEADD(1 - EXTRACT(DAY FROM TS) DAY TO TS)`
row|tav_limpa|`MAX(LIMPA(S))`|floor_limpa|floor: CSTRING UDF writing ''
row|tav_limpa|`MAX(LIMPA(S))`|psql_limpa|PSQL function `PSQL_LIMPA(S)`
row|tav_strblob|`COUNT(STRBLOB(S))`|floor_strblob|floor: blob UDF writing nothing
row|tav_strblob|`COUNT(STRBLOB(S))`|fbudf_string2blob|fbudf `string2blob`
row|tav_strblob_300|`COUNT(STRBLOB_300(S))`: `StrBlob` declared CSTRING(300)|fbudf_string2blob|fbudf `string2blob` (VARCHAR(300) by descriptor)
row|scan|`MAX(D)`: the scan and aggregate alone|-|-
udr|udr_power|`MAX(UDR_POWER(D, 2))`: `tavUDR!Power` (DOUBLE PRECISION, DOUBLE PRECISION)|tav_power|the legacy function `TAV_POWER`
udr|udr_power|`MAX(UDR_POWER(D, 2))`|floor_power|floor: descriptor UDF writing a constant
udr|udr_power|`MAX(UDR_POWER(D, 2))`|udr_floor_power|floor: UDR routine writing a constant
udr|udr_fdom|`MAX(UDR_FDOM(TS))`: `tavUDR!FDOM`|tav_fdom|the legacy function `FDOM`
udr|udr_fdom|`MAX(UDR_FDOM(TS))`|floor_fdom|floor: timestamp UDF returning its argument
udr|udr_fdom|`MAX(UDR_FDOM(TS))`|udr_floor_fdom|floor: UDR routine returning its argument
udr|udr_limpa|`MAX(UDR_LIMPA(S))`: `tavUDR!Limpa` at VARCHAR(32765), as shipped|tav_limpa|the legacy function `LIMPA` (CSTRING(32767))
udr|udr_limpa|`MAX(UDR_LIMPA(S))`|floor_limpa|floor: CSTRING UDF writing ''
udr|udr_limpa|`MAX(UDR_LIMPA(S))`|udr_floor_limpa|floor: UDR routine writing '', VARCHAR(32765)
udr|udr_limpa_100|`MAX(UDR_LIMPA_100(S))`: `tavUDR!Limpa` at VARCHAR(100)|tav_limpa|the legacy function `LIMPA` (CSTRING(32767))
udr|udr_limpa_100|`MAX(UDR_LIMPA_100(S))`|floor_limpa|floor: CSTRING UDF writing ''
udr|udr_limpa_100|`MAX(UDR_LIMPA_100(S))`|udr_floor_limpa_100|floor: UDR routine writing '', VARCHAR(100)
udr|udr_strblob|`COUNT(UDR_STRBLOB(S))`: `tavUDR!StrBlob` at VARCHAR(8191), as shipped|tav_strblob|the legacy function `STRBLOB` (CSTRING(32767))
udr|udr_strblob|`COUNT(UDR_STRBLOB(S))`|floor_strblob|floor: blob UDF writing nothing
udr|udr_strblob|`COUNT(UDR_STRBLOB(S))`|udr_floor_strblob|floor: UDR routine creating an empty blob, VARCHAR(8191)
udr|udr_floor_power|UDR floor, DOUBLE PRECISION result|floor_power|UDF floor, descriptor
udr|udr_floor_fdom|UDR floor, TIMESTAMP result|floor_fdom|UDF floor, timestamp
udr|udr_floor_limpa_100|UDR floor, VARCHAR(100)|floor_limpa|UDF floor, CSTRING(32767)
udr|udr_floor_strblob|UDR floor, blob|floor_strblob|UDF floor, blob
fb4|fb4:tav_power|`MAX(TAV_POWER(D, 2))`|tav_power|the same on Firebird 3.0
fb4|fb4:tav_power|`MAX(TAV_POWER(D, 2))`|fb4:floor_power|floor: descriptor UDF writing a constant
fb4|fb4:tav_power|`MAX(TAV_POWER(D, 2))`|fb4:builtin_power|built-in `POWER(D, 2)`
fb4|fb4:tav_fdom|`MAX(FDOM(TS))`|tav_fdom|the same on Firebird 3.0
fb4|fb4:tav_fdom|`MAX(FDOM(TS))`|fb4:floor_fdom|floor: timestamp UDF returning its argument
fb4|fb4:tav_fdom|`MAX(FDOM(TS))`|fb4:builtin_fdom|built-in `DATEADD(1 - EXTRACT(DAY FROM TS) DAY TO TS)`
fb4|fb4:tav_limpa|`MAX(LIMPA(S))`|tav_limpa|the same on Firebird 3.0
fb4|fb4:tav_limpa|`MAX(LIMPA(S))`|fb4:floor_limpa|floor: CSTRING UDF writing ''
fb4|fb4:tav_strblob|`COUNT(STRBLOB(S))`|tav_strblob|the same on Firebird 3.0
fb4|fb4:tav_strblob|`COUNT(STRBLOB(S))`|fb4:floor_strblob|floor: blob UDF writing nothing
fb4|fb4:scan|`MAX(D)`: the scan and aggregate alone|scan|the same on Firebird 3.0
fb4|fb4:udr_power|`MAX(UDR_POWER(D, 2))`: `tavUDR!Power`|udr_power|the same on Firebird 3.0
fb4|fb4:udr_power|`MAX(UDR_POWER(D, 2))`|fb4:udr_floor_power|floor: UDR routine writing a constant
fb4|fb4:udr_power|`MAX(UDR_POWER(D, 2))`|fb4:tav_power|the legacy function `TAV_POWER`
fb4|fb4:udr_fdom|`MAX(UDR_FDOM(TS))`: `tavUDR!FDOM`|udr_fdom|the same on Firebird 3.0
fb4|fb4:udr_fdom|`MAX(UDR_FDOM(TS))`|fb4:udr_floor_fdom|floor: UDR routine returning its argument
fb4|fb4:udr_limpa_100|`MAX(UDR_LIMPA_100(S))`: `tavUDR!Limpa` at VARCHAR(100)|udr_limpa_100|the same on Firebird 3.0
fb4|fb4:udr_limpa_100|`MAX(UDR_LIMPA_100(S))`|fb4:udr_floor_limpa_100|floor: UDR routine writing '', VARCHAR(100)
fb4|fb4:udr_strblob|`COUNT(UDR_STRBLOB(S))`: `tavUDR!StrBlob`|udr_strblob|the same on Firebird 3.0
fb4|fb4:udr_strblob|`COUNT(UDR_STRBLOB(S))`|fb4:udr_floor_strblob|floor: UDR routine creating an empty blob
P
# Firebird 5.0: the rows of 4.0, and the routines against the built-ins too.
{
    sed -n 's/^fb4|/fb5|/p' "$tmp/pairs" | sed 's/fb4:/fb5:/g'
    echo 'fb5|fb5:udr_power|`MAX(UDR_POWER(D, 2))`|fb5:builtin_power|built-in `POWER(D, 2)`'
    echo 'fb5|fb5:udr_fdom|`MAX(UDR_FDOM(TS))`|fb5:builtin_fdom|built-in `DATEADD(1 - EXTRACT(DAY FROM TS) DAY TO TS)`'
} >> "$tmp/pairs"

{
    echo "# tavUDF benchmarks"
    echo
    echo "Written by \`./run bench\` on $(date -u '+%Y-%m-%d %H:%M UTC'): $cpu, $cores cores" \
         "($features); $compiler; Firebird $firebird${firebird4:+, Firebird $firebird4 (Debian 13, in a root)}${firebird5:+, Firebird $firebird5 (its release tarball)}, embedded engine."
    echo "Per call: Google Benchmark, best of 5 repetitions. Per row: whole-query time divided by" \
         "$rows rows, best of $runs runs taken round-robin; nothing subtracted. Absolute times on a" \
         "shared machine are noise: read the ratios, taken in this one run."
    echo
    awk -F'|' -v rows="$rows" '
        FILENAME == ARGV[1] {   # Google Benchmark CSV: name,iterations,real_time,cpu_time,time_unit,...
            if ($0 ~ /_min"?,/) {
                split($0, f, ",")
                name = f[1]; gsub(/"/, "", name); sub(/\/repeats:[0-9]+_min$/, "", name)
                scale = f[5] ~ /us/ ? 1e3 : f[5] ~ /ms/ ? 1e6 : 1
                ns[name] = f[3] * scale
                b = name; sub(/.*\//, "", b); bytes[name] = b + 0
            }
            next
        }
        FILENAME == ARGV[2] || FILENAME == ARGV[3] || FILENAME == ARGV[4] { split($0, f, "\t"); ns[f[1]] = f[2] * 1e9 / rows; next }
        function t(x) {
            if (x >= 1e6) return sprintf("%.2f ms", x / 1e6)
            if (x >= 1e3) return sprintf("%.2f µs", x / 1e3)
            return sprintf("%.1f ns", x)
        }
        function bw(name, x, n) { return sprintf("%s (%.2f GB/s)", t(x), n / x) }
        BEGIN { print "| Case | tavUDF | Alternative | Alternative'"'"'s time | tavUDF ÷ alternative |"
                print "|---|---|---|---|---|" }
        {
            kind = $1; a = $2; b = $4
            if (!(a in ns)) next                       # a variant this processor lacks
            if (kind != last) {
                if (kind == "call") print "| **Per call** | | | | |"
                if (kind == "row") printf "| **Per row**, %d rows | | | | |\n", rows
                if (kind == "udr") printf "| **Per row, UDR routines** (module tavUDR), %d rows | | | | |\n", rows
                if (kind == "fb4") printf "| **Per row on Firebird 4.0**, %d rows | | | | |\n", rows
                if (kind == "fb5") printf "| **Per row on Firebird 5.0**, %d rows | | | | |\n", rows
                last = kind == "bytes" ? "call" : kind
            }
            if (b == "-") { printf "| %s | %s | | | |\n", $3, t(ns[a]); next }
            if (!(b in ns)) { printf "| %s | %s | %s | not measured | |\n", $3, t(ns[a]), $5; next }
            if (kind == "bytes") {
                n = bytes[a]
                printf "| %s | %s | %s | %s | %.2f (bandwidth %.0f%% of it) |\n", $3, bw(a, ns[a], n), $5,
                       bw(b, ns[b], n), ns[a] / ns[b], 100 * ns[b] / ns[a]
            } else {
                printf "| %s | %s | %s | %s | %.3f |\n", $3, t(ns[a]), $5, t(ns[b]), ns[a] / ns[b]
            }
        }' "$tmp/calls.csv" "$tmp/rows.tsv" "$tmp/rows-fb4.tsv" "$tmp/rows-fb5.tsv" "$tmp/pairs"
    echo
    echo "Results of the per-row queries (each run must give the same):"
    echo
    echo '```'
    cat "$tmp/rows.tsv" "$tmp/rows-fb4.tsv" "$tmp/rows-fb5.tsv" | cut -f1,4 | sed 's/\t/  /'
    echo '```'
} > "$tmp/results.md"

cp "$tmp/results.md" "$output"
cat "$output"
echo >&2
echo "written: $output" >&2
