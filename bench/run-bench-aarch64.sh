#!/usr/bin/env bash
# run-bench-aarch64.sh OUT - bench_power of the aarch64 build (preset
# linux-aarch64, built in the cross root: tools/aarch64-cross.sh) run under
# qemu-aarch64 on this machine, written to OUT as a table: Power beside
# std::pow per call on each set of pairs.  No Arm hardware was reachable:
# the figures are emulated instructions, whose costs qemu does not weigh as
# a processor would, and say how Power compares with pow, not how fast
# either runs on an Arm server.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: run-bench-aarch64.sh OUT}
cross=$src/tools/aarch64-cross.sh
"$cross" run cmake --build --preset linux-aarch64 --target bench_power >/dev/null
csv=$("$cross" run qemu-aarch64-static -L / build/linux-aarch64/bench/bench_power \
          --benchmark_min_time=0.2 --benchmark_format=csv 2>/dev/null)
{
    echo "# Power per call on aarch64, under qemu (bench/run-bench-aarch64.sh)"
    echo
    echo "Measured under qemu-aarch64 (user mode) on an x86-64 machine: no Arm hardware"
    echo "was reachable.  Each case cycles through 1024 pairs of its set; best of 3"
    echo "repetitions.  The ratio is what the port is held to (integral exponents"
    echo "within 4 times std::pow, fractional within 8 times)."
    echo
    echo "| set | Power (ns) | std::pow (ns) | ratio |"
    echo "|---|---:|---:|---:|"
    awk -F, '/_min"/ {
        name = $1; gsub(/"/, "", name)
        split(name, part, "/")
        t[part[2] "|" part[3]] = $4
        if (!(part[2] in seen)) { seen[part[2]] = 1; order[++n] = part[2] }
    }
    END {
        for (i = 1; i <= n; ++i) {
            s = order[i]; p = t[s "|Power"]; q = t[s "|std::pow"]
            printf "| %s | %.0f | %.0f | %.2f |\n", s, p, q, p / q
        }
    }' <<<"$csv"
} > "$out"
cat "$out"
