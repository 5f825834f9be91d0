// power_pairs - Power on sets of pseudo-random operand pairs, the same pairs
// on every target (a fixed generator, no library distribution).
//
//   power_pairs write FILE   the results, as raw doubles, into FILE
//   power_pairs check FILE   the results against FILE's (another target's):
//                            bit for bit for integral exponents, within 1 ulp
//                            for fractional ones; prints how many differ
//
// The aarch64 build checks against the file its x86-64 twin (the same
// source, built with the build machine's compiler) wrote.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "power.h"

namespace {

constexpr int kPairs = 100000;

struct Rng {
    std::uint64_t s;
    std::uint64_t Next() {  // splitmix64
        std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }  // [0, 1)
    std::int32_t Int(std::int32_t lo, std::int32_t hi) {
        return lo + static_cast<std::int32_t>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
};

struct Set {
    const char* name;
    bool integral;
    void (*pair)(Rng&, double&, double&);
};

const Set kSets[] = {
    {"integral, |n| <= 300, |base| in [1/256, 256)", true,
     [](Rng& r, double& b, double& e) {
         // One draw per statement: the order is then the same on every target.
         const double m = 1 + r.Unit();
         const int k = r.Int(-8, 7);
         b = std::ldexp(r.Next() & 1 ? -m : m, k);
         e = r.Int(-300, 300);
     }},
    {"integral, |n| <= 20000, base in [0.95, 1.05)", true,
     [](Rng& r, double& b, double& e) {
         b = 0.95 + 0.1 * r.Unit();
         e = r.Int(-20000, 20000);
     }},
    {"integral, |n| < 2^31, base near 1 and beyond the range", true,
     [](Rng& r, double& b, double& e) {
         b = 1 + (r.Unit() - 0.5) * 0x1p-20;
         e = r.Int(-2147483647, 2147483647);
     }},
    {"integral, |n| in [1500, 2500], base in [1/256, 256): past the x87 format's range", true,
     [](Rng& r, double& b, double& e) {
         // Products beyond 2^16383 (infinite) and below 2^-16382 (denormals
         // of the format, then zero).
         const double m = 1 + r.Unit();
         const int k = r.Int(-8, 7);
         b = std::ldexp(m, k);
         const std::int32_t n = r.Int(1500, 2500);
         e = r.Next() & 1 ? -n : n;
     }},
    {"integral, base 1 + k * 2^-32, n in [2, 64]: products exactly halfway in the format", true,
     [](Rng& r, double& b, double& e) {
         // (1 + k 2^-32)^2 = 1 + k 2^-31 + k^2 2^-64: for odd k the last
         // term lies halfway between two values of the format, and the tie
         // goes to the even one (then carried on by the later products).
         b = 1 + static_cast<double>(r.Int(1, 1 << 20) | 1) * 0x1p-32;
         e = r.Int(2, 64) * (r.Next() & 1 ? -1 : 1);
     }},
    {"fractional, base in (0, 1000), exponent in (-30, 30)", false,
     [](Rng& r, double& b, double& e) {
         b = 1000 * r.Unit() + 0x1p-30;
         e = 60 * r.Unit() - 30;
     }},
    {"fractional, base in [0.5, 2), exponent in (-1000, 1000)", false,
     [](Rng& r, double& b, double& e) {
         b = 0.5 + 1.5 * r.Unit();
         e = 2000 * r.Unit() - 1000;
     }},
};

std::vector<double> Results() {
    std::vector<double> out;
    Rng rng{20241226};
    for (const Set& set : kSets)
        for (int i = 0; i < kPairs; ++i) {
            double b, e;
            set.pair(rng, b, e);
            out.push_back(tav::Power(b, e));
        }
    return out;
}

std::int64_t Ordered(double d) {  // adjacent doubles give adjacent integers
    std::int64_t i;
    std::memcpy(&i, &d, sizeof i);
    return i < 0 ? INT64_MIN - i : i;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: power_pairs write|check FILE\n");
        return 2;
    }
    const std::vector<double> mine = Results();
    if (std::strcmp(argv[1], "write") == 0) {
        FILE* f = std::fopen(argv[2], "wb");
        if (!f || std::fwrite(mine.data(), sizeof(double), mine.size(), f) != mine.size()) return 1;
        return std::fclose(f) == 0 ? 0 : 1;
    }
    std::vector<double> theirs(mine.size());
    FILE* f = std::fopen(argv[2], "rb");
    if (!f || std::fread(theirs.data(), sizeof(double), theirs.size(), f) != theirs.size()) {
        std::fprintf(stderr, "cannot read %zu results from %s\n", theirs.size(), argv[2]);
        return 1;
    }
    std::fclose(f);
    int failures = 0;
    Rng rng{20241226};
    for (std::size_t s = 0; s < sizeof kSets / sizeof kSets[0]; ++s) {
        const Set& set = kSets[s];
        int differ = 0, bad = 0;
        std::int64_t worst = 0;
        for (int i = 0; i < kPairs; ++i) {
            double b, e;
            set.pair(rng, b, e);
            const double m = mine[s * kPairs + i], t = theirs[s * kPairs + i];
            if (std::memcmp(&m, &t, sizeof m) == 0 || (std::isnan(m) && std::isnan(t))) continue;
            ++differ;
            const std::int64_t d = Ordered(m) > Ordered(t) ? Ordered(m) - Ordered(t) : Ordered(t) - Ordered(m);
            if (d > worst) worst = d;
            if (set.integral || d > 1 || std::isnan(m) != std::isnan(t)) {
                if (++bad <= 5)
                    std::printf("  %a ^ %a: %a here, %a there\n", b, e, m, t);
            }
        }
        std::printf("%s: %d of %d differ (%.3f%%), at most %lld ulp%s\n", set.name, differ, kPairs,
                    100.0 * differ / kPairs, static_cast<long long>(worst), bad ? " - FAILED" : "");
        failures += bad;
    }
    return failures ? 1 : 0;
}
