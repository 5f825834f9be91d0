// bench_power - Power's value-level function (power.h) beside std::pow, per
// call, on sets of operand pairs: small and large integral exponents, and
// fractional ones.  Each case cycles through 1024 pairs of its set, so that
// neither side is timed on one operand.  On targets without the x87 unit
// Power's integral path is the format in software; bench/run-bench-aarch64.sh
// runs this program for aarch64 under qemu and writes
// bench/results-aarch64.md.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "power.h"

namespace {

struct Pair {
    double base, exponent;
};

std::vector<Pair> Pairs(int set) {
    std::vector<Pair> pairs;
    std::uint64_t s = 12345 + set;
    auto next = [&s] {  // splitmix64
        std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    };
    auto unit = [&next] { return static_cast<double>(next() >> 11) * 0x1p-53; };
    for (int i = 0; i < 1024; ++i) {
        const double u = unit();
        const double v = unit();
        switch (set) {
            case 0: pairs.push_back({0.5 + 1.5 * u, std::floor(v * 601) - 300}); break;
            case 1: pairs.push_back({0.95 + 0.1 * u, std::floor(v * 40001) - 20000}); break;
            default: pairs.push_back({1000 * u + 0x1p-30, 60 * v - 30}); break;
        }
    }
    return pairs;
}

template <double (*F)(double, double)>
void Case(benchmark::State& state) {
    const std::vector<Pair> pairs = Pairs(static_cast<int>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i++ & 1023];
        benchmark::DoNotOptimize(F(p.base, p.exponent));
    }
}

double StdPow(double b, double e) { return std::pow(b, e); }

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void Register() {
    const char* sets[] = {"integral -300..300", "integral -20000..20000", "fractional"};
    for (int set = 0; set < 3; ++set)
        for (auto [name, fn] : {std::pair{"Power", &Case<tav::Power>}, std::pair{"std::pow", &Case<StdPow>}})
            benchmark::RegisterBenchmark((std::string("power/") + sets[set] + "/" + name).c_str(), fn)
                ->Arg(set)->Repetitions(3)->ReportAggregatesOnly(true)
                ->ComputeStatistics("min", Min)->Unit(benchmark::kNanosecond);
}

const bool kRegistered = (Register(), true);

}  // namespace

BENCHMARK_MAIN();
