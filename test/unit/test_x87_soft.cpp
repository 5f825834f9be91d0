// The x87 format's arithmetic in software (namespace x87 of power.h, which
// targets without the unit compute integral powers with) against the x87
// unit itself, bit for bit: products, reciprocals and whole powers, over the
// format's range with its denormals and the edges of overflow.  The aarch64
// build compares its own answers with this machine's (test/arm64); this
// holds the arithmetic to the unit on every x86-64 build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>

#include "power.h"

using namespace tav;

namespace {

static_assert(TAVUDF_X87 && std::numeric_limits<Extended>::digits == 64, "an x87 unit to compare with");

// splitmix64: the same operands on every run.
struct Draw {
    std::uint64_t s;
    std::uint64_t Next() {
        std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    std::int64_t Between(std::int64_t lo, std::int64_t hi) {  // inclusive
        return lo + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
};

// A value as the tests compare it: every NaN as one.
struct Key {
    int kind;
    bool neg;
    std::uint64_t sig;
    std::int32_t lsb;
    bool operator==(const Key&) const = default;
};
Key KeyOf(const x87::Value& v) {
    if (v.kind == x87::kNaN) return {v.kind, false, 0, 0};
    if (v.kind == x87::kInf) return {v.kind, v.neg, 0, 0};
    return {v.kind, v.neg, v.sig, v.lsb};
}
void PrintTo(const Key& k, std::ostream* os) {
    *os << "{kind " << k.kind << ", neg " << k.neg << ", sig 0x" << std::hex << k.sig << std::dec
        << ", lsb " << k.lsb << "}";
}

long double ToNative(const x87::Value& v) {
    if (v.kind == x87::kNaN) return std::numeric_limits<long double>::quiet_NaN();
    if (v.kind == x87::kInf) return v.neg ? -HUGE_VALL : HUGE_VALL;
    const long double m = std::ldexp(static_cast<long double>(v.sig), v.lsb);  // exact
    return v.neg ? -m : m;
}

x87::Value FromNative(long double x) {
    const bool neg = std::signbit(x);
    if (std::isnan(x)) return {0, 0, neg, x87::kNaN};
    if (std::isinf(x)) return {0, 0, neg, x87::kInf};
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &x, 10);
    std::uint64_t sig;
    std::memcpy(&sig, raw, 8);
    const std::int32_t field = (raw[8] | (raw[9] << 8)) & 0x7fff;
    if (field == 0) return {sig, x87::kMinLsb, neg, x87::kFinite};  // denormal or zero
    return {sig, field - 16383 - 63, neg, x87::kFinite};
}

// An operand of the format, most of them where products underflow, overflow
// or round at a tie.
x87::Value DrawValue(Draw& g) {
    const std::uint64_t pick = g.Next() % 64;
    const bool neg = g.Next() & 1;
    if (pick == 0) return {0, x87::kMinLsb, neg, x87::kFinite};  // zero
    if (pick == 1) return {0, 0, neg, x87::kInf};
    std::uint64_t sig = g.Next() | (std::uint64_t(1) << 63);
    if (pick < 8) sig &= ~((std::uint64_t(1) << g.Between(0, 62)) - 1);  // short: ties
    std::int32_t top;
    if (pick < 24)
        top = static_cast<std::int32_t>(g.Between(-16445, -16300));  // denormals and just above
    else if (pick < 40)
        top = static_cast<std::int32_t>(g.Between(8100, 8200));  // products near overflow
    else if (pick < 48)
        top = static_cast<std::int32_t>(g.Between(-8300, -8100));  // products near underflow
    else
        top = static_cast<std::int32_t>(g.Between(-16445, 16383));
    std::int32_t lsb = top - 63;
    if (lsb < x87::kMinLsb) {  // a denormal: the bits from 2^-16445 up
        sig >>= x87::kMinLsb - lsb;
        lsb = x87::kMinLsb;
    }
    return {sig, lsb, neg, x87::kFinite};
}

// A double over its whole range (NaNs, infinities and subnormals among
// them), and bases near 1, whose large powers stay in range.
double DrawBase(Draw& g) {
    const std::uint64_t pick = g.Next() % 32;
    if (pick == 0) return std::numeric_limits<double>::denorm_min() * static_cast<double>(g.Between(1, 1000));
    if (pick == 1) return (g.Next() & 1) ? -0.0 : 0.0;
    if (pick == 2) return (g.Next() & 1) ? -1.0 : 1.0;
    if (pick < 12) {
        const double d = std::ldexp(static_cast<double>(g.Between(1, 1 << 20)),
                                    -static_cast<int>(g.Between(20, 52)));
        return ((g.Next() & 1) ? -1 : 1) * ((g.Next() & 1) ? 1 + d : 1 - d);
    }
    if (pick < 20) return static_cast<double>(g.Between(-1000, 1000)) / ((g.Next() & 1) ? 1 : 2);
    const std::uint64_t b = g.Next();
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

std::int32_t DrawExponent(Draw& g) {
    switch (g.Next() % 4) {
        case 0: return static_cast<std::int32_t>(g.Between(-300, 300));
        case 1: return static_cast<std::int32_t>(g.Between(-20000, 20000));
        case 2: return static_cast<std::int32_t>(g.Between(INT32_MIN, INT32_MAX));
        default: return static_cast<std::int32_t>(g.Between(-40, 40));
    }
}

TEST(X87Software, ProductsAndReciprocalsAreTheUnits) {
    Draw g{20261226};
    for (int i = 0; i < 1000000; ++i) {
        const x87::Value a = DrawValue(g), b = DrawValue(g);
        const volatile long double na = ToNative(a), nb = ToNative(b);
        ASSERT_EQ(KeyOf(FromNative(na)), KeyOf(a)) << i;  // the conversions themselves
        ASSERT_EQ(KeyOf(x87::Multiply(a, b)), KeyOf(FromNative(na * nb))) << i;
        ASSERT_EQ(KeyOf(x87::Reciprocal(a)), KeyOf(FromNative(1 / na))) << i;
    }
}

TEST(X87Software, IntegralPowersAreTheUnits) {
    Draw g{1812};
    const x87::Value one{std::uint64_t(1) << 63, -63, false, x87::kFinite};
    for (int i = 0; i < 300000; ++i) {
        const double b = DrawBase(g);
        const std::int32_t n = DrawExponent(g);
        if (n == 0) continue;
        const std::uint32_t a = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
        x87::Value r = PowerBySquaring(FromNative(b), a, one, x87::Multiply);
        if (n < 0) r = x87::Reciprocal(r);
        ASSERT_EQ(KeyOf(r), KeyOf(FromNative(IntegralPower(b, n)))) << std::hexfloat << b << " ^ " << n;
    }
}

}  // namespace
