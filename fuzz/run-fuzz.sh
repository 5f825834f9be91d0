#!/usr/bin/env bash
# run-fuzz.sh TARGET SEEDS WORKDIR SECONDS
#
# Runs the libFuzzer TARGET for SECONDS (or $TAVUDF_FUZZ_SECONDS) from the
# committed SEEDS directory, keeping what it finds in WORKDIR/corpus (the
# seeds are only read) and a failing input in WORKDIR/crashes.  Fails when
# the target finds a crash, a sanitizer report, a leak or a wrong answer.
set -euo pipefail
target=$1 seeds=$2 work=$3
seconds=${TAVUDF_FUZZ_SECONDS:-$4}
mkdir -p "$work/corpus" "$work/crashes"
echo "fuzzing $(basename "$target") for $seconds s from $seeds"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$work/crashes/" "$work/corpus" "$seeds"
