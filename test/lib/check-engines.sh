#!/usr/bin/env bash
# check-engines.sh ROW... - test/lib/engines.sh reads test/engines.txt as
# test/engines.cmake does: each ROW is one engine as CMake read it,
# NAME|VERSION|OBTAIN|PACKAGES|ENGINE|RUNS_IN|EXPECTED|LEGACY|SERVER|TIMEOUT|SUITES
# (lists comma-separated, empty for none; ENGINE under the source tree), in
# the table's order; the same fields from engine_row must match, and
# engine_names must list the same rows.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=engines.sh
. "$src/test/lib/engines.sh"
join() { local IFS=,; echo "$*"; }
bad=0
names=()
for want in "$@"; do
    name=${want%%|*}
    names+=("$name")
    engine_row "$name" || { bad=1; continue; }
    got="$engine_name|$engine_version|$engine_obtain|$(join "${engine_packages[@]}")|${engine_dir#"$src/"}|$engine_runs_in|${engine_expected// /,}|$engine_legacy|$engine_server|$engine_timeout|$engine_suites"
    [ "$got" = "$want" ] || { echo "CMake: $want"; echo "shell: $got"; bad=1; }
done
listed=$(engine_names | tr '\n' ' ')
[ "$listed" = "${names[*]} " ] || { echo "CMake's rows: ${names[*]}; shell's: $listed"; bad=1; }
[ "$bad" -eq 0 ] && echo "ok: ${#names[@]} rows read alike"
exit "$bad"
