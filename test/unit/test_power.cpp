// Power, RealPower and IntegralPower.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "desc_fixture.h"
#include "myfuncs.h"
#include "tavUDF.h"

using namespace tav;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Same double, or both NaN; -0 and +0 are told apart.
::testing::AssertionResult SameDouble(double got, double want) {
    if ((std::isnan(got) && std::isnan(want)) ||
        (got == want && std::signbit(got) == std::signbit(want)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << "got " << got << ", want " << want;
}

double CallPower(TestDesc base, TestDesc exponent) {
    TestDesc result(dtype_double);
    EXPECT_EQ(Power(&base.desc, &exponent.desc, &result.desc), &result.desc);
    EXPECT_EQ(result.desc.dsc_flags, 0);
    EXPECT_EQ(result.desc.dsc_scale, 0);
    return result.Get<double>();
}

struct PowerCase {
    const char* what;
    TestDesc base;
    TestDesc exponent;
    double want;
};

TEST(Power, Cases) {
    const PowerCase cases[] = {
        {"NUMERIC 123.45 squared", Long(12345, -2), Long(2), 15239.9025},
        {"short -2 cubed", Short(-2), Long(3), -8.0},
        {"-2 ^ -2", Double(-2.0), Double(-2.0), 0.25},
        {"0 ^ 0", Long(0), Long(0), 1.0},
        {"0 ^ 5", Long(0), Long(5), 0.0},
        {"0 ^ -2", Long(0), Long(-2), kInf},
        {"-0 ^ -3", Double(-0.0), Long(-3), -kInf},
        {"-0 ^ 2", Double(-0.0), Long(2), 0.0},
        {"0 ^ -0.5", Long(0), Double(-0.5), kNaN},
        {"-8 ^ 0.5", Double(-8.0), Double(0.5), kNaN},
        {"2 ^ 0.5", Double(2.0), Double(0.5), 1.4142135623730951},
        {"10 ^ 3e9", Long(10), Int64(3000000000), kInf},
        {"-1 ^ 3e9: even", Long(-1), Int64(3000000000), 1.0},
        {"-1 ^ 2147483647", Long(-1), Long(INT32_MAX), -1.0},
        {"2 ^ -2147483647", Long(2), Long(-INT32_MAX), 0.0},
        // The last exponents of the integral path (repeated squaring), with a
        // base whose power the logarithm path gives otherwise
        // (1.2395499652080559, 0.8067444056861007): -1 and 2 agree on both.
        {"1.0000000001 ^ 2147483647", Double(1.0000000001), Long(INT32_MAX), 1.2395499651547905},
        {"1.0000000001 ^ -2147483647", Double(1.0000000001), Long(-INT32_MAX), 0.80674440572076778},
        {"2 ^ -1074 (smallest subnormal)", Long(2), Long(-1074), 4.9406564584124654e-324},
        {"2 ^ 1024 overflows", Long(2), Long(1024), kInf},
        {"NaN ^ 0 is 1", Double(kNaN), Long(0), 1.0},
        {"NaN ^ 2 is NaN", Double(kNaN), Long(2), kNaN},
        {"2 ^ NaN is NaN", Long(2), Double(kNaN), kNaN},
        {"0 ^ NaN is NaN", Long(0), Double(kNaN), kNaN},
        {"inf ^ 2", Double(kInf), Long(2), kInf},
        {"inf ^ 0.5", Double(kInf), Double(0.5), kNaN},
        {"2 ^ inf", Long(2), Double(kInf), kNaN},
        {"4 ^ -0.5", Long(4), Double(-0.5), 0.5},
        {"real base", Real(1.5f), Short(2), 2.25},
        {"int64 scale -4 base", Int64(123456789, -4), Long(2),
         static_cast<double>(static_cast<long double>(123456789.0 / 10 / 10 / 10 / 10) *
                             (123456789.0 / 10 / 10 / 10 / 10))},
        {"scaled exponent 2.5", Long(4), Long(25, -1), 32.0},
        {"scaled exponent 20 (scale +1)", Long(2), Short(2, 1), 1048576.0},
        // Firebird 4: SUM, division and product of BIGINTs arrive as INT128.
        {"INT128 30 squared", Int128(30), Long(2), 900.0},
        {"NUMERIC(38,2) 1.50 squared", Int128(150, -2), Int128(2), 2.25},
        {"INT128 2^64 squared", Int128Words(0, 1), Short(2), 0x1p128},
        {"INT128 smallest ^ 1", Int128Words(0, 0x8000000000000000ull), Long(1), -0x1p127},
        {"DECFLOAT(16) 123.45 squared", Dec16(0x22300000000049c5ull), Long(2),
         static_cast<double>(static_cast<long double>(123.45) * 123.45)},
        {"2 ^ DECFLOAT(34) 0.1", Long(2), Dec34(1, 0x2207c00000000000ull),
         CallPower(Long(2), Double(0.1))},
        {"DECFLOAT(34) -Inf ^ 2", Dec34(0, 0xf800000000000000ull), Long(2), kInf},
        {"DECFLOAT(16) NaN ^ 0 is 1", Dec16(0x7c00000000000000ull), Long(0), 1.0},
    };
    for (const auto& c : cases) EXPECT_TRUE(SameDouble(CallPower(c.base, c.exponent), c.want)) << c.what;
}

TEST(Power, NullAndUnhandledGiveNullAndWriteNothing) {
    struct Case {
        const char* what;
        TestDesc base;
        TestDesc exponent;
    };
    TestDesc nullLong = Long(2);
    nullLong.desc.dsc_flags = DSC_null | 0x10;
    const Case cases[] = {
        {"NULL base", nullLong, Long(2)},
        {"NULL exponent", Long(2), nullLong},
        {"text base", TestDesc(1).Set<char>('2'), Long(2)},
        {"quad exponent", Long(2), TestDesc(dtype_quad)},
        {"timestamp base", TestDesc(16), Long(2)},
        {"blob exponent", Long(2), TestDesc(17)},
        {"boolean base", TestDesc(21), Long(2)},
        {"timestamp with time zone exponent", Long(2), TestDesc(26)},
        {"time with time zone base", TestDesc(25), Long(2)},
    };
    for (const auto& c : cases) {
        TestDesc base = c.base, exponent = c.exponent;
        TestDesc result(dtype_double, -2, 0x20 | 0x4);
        EXPECT_EQ(Power(&base.desc, &exponent.desc, &result.desc), &result.desc);
        EXPECT_EQ(result.desc.dsc_flags, DSC_null) << c.what;  // exactly 1
        EXPECT_EQ(result.desc.dsc_scale, -2) << c.what;
        EXPECT_TRUE(result.Untouched()) << c.what;
    }
    TestDesc two = Long(2);
    TestDesc result(dtype_double, 0, 0x20);
    EXPECT_EQ(Power(nullptr, &two.desc, &result.desc), &result.desc);
    EXPECT_EQ(result.desc.dsc_flags, DSC_null);
    result.desc.dsc_flags = 0;
    EXPECT_EQ(Power(&two.desc, nullptr, &result.desc), &result.desc);
    EXPECT_EQ(result.desc.dsc_flags, DSC_null);
    EXPECT_TRUE(result.Untouched());
    EXPECT_EQ(Power(&two.desc, &two.desc, nullptr), nullptr);
}

TEST(Power, ResultTypes) {
    TestDesc base = Double(0.1), exponent = Long(1);
    TestDesc real(dtype_real, -3, 0x4);
    Power(&base.desc, &exponent.desc, &real.desc);
    EXPECT_EQ(real.Get<float>(), 0.1f);
    EXPECT_EQ(real.desc.dsc_scale, 0);
    EXPECT_EQ(real.desc.dsc_flags, 0x4);

    // A FLOAT result that is not finite is NULL, with the scale set to 0 as
    // for any value; a DOUBLE PRECISION one keeps NaN and infinities.
    enum AsDouble { kFinite, kNaN, kInfinite };
    const struct { const char* what; TestDesc base, exponent; AsDouble asDouble; } notFinite[] = {
        {"10^40, beyond a single", Long(10), Long(40), kFinite},
        {"(-8)^0.5", Long(-8), Double(0.5), kNaN},
        {"0^-2", Long(0), Long(-2), kInfinite},
        {"0^-0.5", Long(0), Double(-0.5), kNaN},
        {"10^3e9", Long(10), Double(3e9), kInfinite},
    };
    for (const auto& c : notFinite) {
        TestDesc b = c.base, e = c.exponent;
        TestDesc single(dtype_real, -3, 0x4);
        EXPECT_EQ(Power(&b.desc, &e.desc, &single.desc), &single.desc) << c.what;
        EXPECT_EQ(single.desc.dsc_flags, DSC_null) << c.what;
        EXPECT_TRUE(single.Untouched()) << c.what;
        EXPECT_EQ(single.desc.dsc_scale, 0) << c.what;

        TestDesc dbl(dtype_double, -3, 0x4);
        Power(&b.desc, &e.desc, &dbl.desc);
        const double got = dbl.Get<double>();
        EXPECT_EQ(dbl.desc.dsc_flags, 0x4) << c.what;
        EXPECT_EQ(std::isnan(got) ? kNaN : std::isinf(got) ? kInfinite : kFinite, c.asDouble) << c.what;
    }

    // Any other result type is not written: NULL, its flags exactly
    // DSC_null, its scale and value area as they were (an INTEGER,
    // NUMERIC(18,4), VARCHAR, BIGINT or Firebird 4 result would otherwise
    // reach the server as the 0 or '' it held).
    // (1, 2, 3: text, CSTRING, VARCHAR; 16 timestamp; 17 blob.)
    for (int dtype : {dtype_short, dtype_long, dtype_int64, dtype_quad, 1, 2, 3, 16, 17,
                      dtype_int128, dtype_dec64, dtype_dec128}) {
        TestDesc other(static_cast<unsigned char>(dtype), -4, 0x4);
        EXPECT_EQ(Power(&base.desc, &exponent.desc, &other.desc), &other.desc);
        EXPECT_TRUE(other.Untouched()) << int(dtype);
        EXPECT_EQ(other.desc.dsc_scale, -4) << int(dtype);
        EXPECT_EQ(other.desc.dsc_flags, DSC_null) << int(dtype);
    }
}

// What a FLOAT result of Power may hold: a single that is finite.  The
// legacy Power makes any other NULL (above), the UDR routine an error.
TEST(FitsSingle, FiniteSinglesOnly) {
    const double limit = 0x1.ffffffp127;  // the first double that rounds to an infinite single
    const struct { const char* what; double value; bool fits; } cases[] = {
        {"NaN", kNaN, false},
        {"-NaN", -kNaN, false},
        {"+inf", kInf, false},
        {"-inf", -kInf, false},
        {"1e300", 1e300, false},
        {"-1e39", -1e39, false},
        {"FLT_MAX and half an ulp", limit, false},
        {"-(FLT_MAX and half an ulp)", -limit, false},
        {"DBL_MAX", std::numeric_limits<double>::max(), false},
        {"just below FLT_MAX and half an ulp", std::nextafter(limit, 0.0), true},
        {"FLT_MAX", FLT_MAX, true},
        {"-FLT_MAX", -FLT_MAX, true},
        {"1e-300, rounds to zero", 1e-300, true},
        {"-0", -0.0, true},
        {"0.1", 0.1, true},
    };
    for (const auto& c : cases) EXPECT_EQ(FitsSingle(c.value), c.fits) << c.what;
}

TEST(Power, NegativeBaseWithAnIntegralExponentBeyond32Bits) {
    // The sign comes from the exponent's parity, as for the built-in POWER;
    // the magnitude is |base|^exponent, as a positive base gives it.
    const struct { const char* what; double base, exponent, want; } cases[] = {
        {"-1 ^ 2^31", -1, 2147483648.0, 1},
        {"-1 ^ 2^31 + 1", -1, 2147483649.0, -1},
        {"-1 ^ -2^31", -1, -2147483648.0, 1},
        {"-1 ^ 1e10", -1, 1e10, 1},
        {"-1 ^ 3e9", -1, 3e9, 1},
        {"-1 ^ 2^53 - 1 (odd)", -1, 9007199254740991.0, -1},
        {"-1 ^ 2^53", -1, 9007199254740992.0, 1},
        {"-1 ^ 1e300", -1, 1e300, 1},
        {"-2 ^ -2^31", -2, -2147483648.0, 0},
        {"-2 ^ -(2^31 + 1)", -2, -2147483649.0, -0.0},
        {"-2 ^ 2^31", -2, 2147483648.0, kInf},
        {"-2 ^ 2^31 + 1", -2, 2147483649.0, -kInf},
        {"-0.5 ^ 2^31 + 1", -0.5, 2147483649.0, -0.0},
        {"-1 ^ 2^31 + 0.5 is NaN", -1, 2147483648.5, kNaN},
        {"-1 ^ inf is NaN", -1, kInf, kNaN},
        {"-inf ^ 2^31 as +inf ^ 2^31", -kInf, 2147483648.0,
         static_cast<double>(RealPower(kInf, 2147483648.0))},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SameDouble(CallPower(Double(c.base), Double(c.exponent)), c.want)) << c.what;
        // The same from a BIGINT exponent, where the value is one.
        const bool bigint = std::fabs(c.exponent) < 9.2e18 &&
                            c.exponent == std::trunc(c.exponent);
        if (bigint) {
            const auto n = static_cast<std::int64_t>(c.exponent);
            EXPECT_TRUE(SameDouble(CallPower(Double(c.base), Int64(n)), c.want))
                << c.what << " (BIGINT exponent)";
        }
    }
    // Against the positive base, bit for bit, for random bases and
    // exponents: the sign is the only difference.
    std::mt19937_64 rng(22);
    std::uniform_real_distribution<double> base(0, 3);
    std::uniform_int_distribution<std::int64_t> exponent(2147483648LL, 1LL << 56);
    for (int i = 0; i < 20000; ++i) {
        const double b = base(rng);
        const double e = static_cast<double>(exponent(rng)) * (i % 2 ? 1 : -1);
        const double magnitude = CallPower(Double(b), Double(e));
        const bool odd = std::fmod(e, 2.0) != 0;
        ASSERT_TRUE(SameDouble(CallPower(Double(-b), Double(e)), odd ? -magnitude : magnitude))
            << std::hexfloat << -b << " ^ " << e;
    }
}

TEST(ExponentParity, AgainstFmod) {
    for (double e : {2147483648.0, 2147483649.0, 4294967295.0, 1e15 + 1, 9007199254740991.0,
                     9007199254740992.0, 1e19, 1.8446744073709552e19, 1e300, 2147483648.5,
                     4503599627370495.5}) {
        const int want = std::fmod(e, 2.0) == 0 ? 0 : std::fmod(e, 2.0) == 1 ? 1 : -1;
        EXPECT_EQ(ExponentParity(e), want) << std::hexfloat << e;
        EXPECT_EQ(ExponentParity(-e), want) << std::hexfloat << -e;
    }
    EXPECT_EQ(ExponentParity(kInf), -1);
    EXPECT_EQ(ExponentParity(kNaN), -1);
#if defined(__x86_64__) || defined(__i386__)
    // The x87 format holds odd integers up to 2^64 - 1.
    EXPECT_EQ(ExponentParity(18446744073709551615.0L), 1);
    EXPECT_EQ(ExponentParity(18446744073709551614.0L), 0);
    EXPECT_EQ(ExponentParity(9223372036854775807.5L), -1);
#endif
}

TEST(Power, SameDescriptorForBaseAndExponent) {
    TestDesc x = Long(3);
    TestDesc result(dtype_double);
    Power(&x.desc, &x.desc, &result.desc);
    EXPECT_EQ(result.Get<double>(), 27.0);
    Power(&result.desc, &result.desc, &result.desc);  // 27^27, in place
    EXPECT_EQ(result.Get<double>(), static_cast<double>(IntegralPower(27, 27)));
}

TEST(RealPower, KeepsTheExtendedFormat) {
#if defined(__x86_64__) || defined(__i386__)
    ASSERT_EQ(std::numeric_limits<Extended>::digits, 64);
    // 3^40 needs 64 significant bits: exact in the x87 format, not in a double.
    const unsigned long long exact = 12157665459056928801ull;
    EXPECT_EQ(RealPower(3.0L, 40.0L), static_cast<Extended>(exact));
    EXPECT_NE(static_cast<Extended>(static_cast<double>(exact)), static_cast<Extended>(exact));
    // Power rounds that once to double.
    EXPECT_EQ(CallPower(Long(3), Long(40)), static_cast<double>(exact));
#else
    GTEST_SKIP() << "no x87 unit";
#endif
}

TEST(IntegralPower, OrderOfSquarings) {
    // The exact sequence for n = 13 (binary 1101): r=x, x=x^2, x=x^4, r*=x^4,
    // x=x^8, r*=x^8.
    // Computed by hand in the same format (X87Multiply: the x87 unit's
    // product, or the same in software).
    const Extended b = 1.0000001;
    const Extended x2 = X87Multiply(b, b), x4 = X87Multiply(x2, x2), x8 = X87Multiply(x4, x4);
    const Extended want = X87Multiply(X87Multiply(b, x4), x8);
    EXPECT_EQ(IntegralPower(b, 13), want);
    EXPECT_EQ(IntegralPower(b, -13), X87Reciprocal(want));
    EXPECT_EQ(IntegralPower(b, 0), 1);
    EXPECT_EQ(IntegralPower(-2, INT32_MIN + 1), -0.0L);  // no overflow of |n|
    EXPECT_EQ(IntegralPower(1, INT32_MIN), 1);
}

// Units in the last place of a double between got and want.
double UlpDistance(double got, long double want) {
    const double w = static_cast<double>(want);
    if (got == w) return 0;
    return std::fabs(static_cast<long double>(got) - want) /
           (std::nextafter(std::fabs(w), kInf) - std::fabs(w));
}

// How far the reference, the C library's powl, may itself be from the true
// value, in ulps of the double result.  glibc's is accurate to a fraction of
// an ulp of the extended format; MinGW-w64's is not (on these inputs up to
// 0.3 ulp off, on x86-64 and 32-bit x86 alike); SameBitsOnEveryX86Target
// shows that the Windows builds compute the bits that Linux builds check.
#if defined(_WIN32)
constexpr double kReferenceError = 0.5;
#else
constexpr double kReferenceError = 0;
#endif

TEST(Power, RandomAgainstLibm) {
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> logBase(-20, 20), fractional(-30, 30);
    std::uniform_int_distribution<int> integral(-60, 60);
    for (int i = 0; i < 200000; ++i) {
        const double b = std::exp(logBase(rng)) * (i % 3 == 0 ? -1 : 1);
        const bool whole = i % 2 == 0;
        const double e = whole ? integral(rng) : fractional(rng);
        if (b < 0 && !whole) {
            ASSERT_TRUE(std::isnan(CallPower(Double(b), Double(e))));
            continue;
        }
        const long double want = std::pow(static_cast<long double>(b), static_cast<long double>(e));
        if (std::fabs(want) > DBL_MAX || std::fabs(want) < DBL_MIN) continue;
        const double got = CallPower(Double(b), Double(e));
        ASSERT_LE(UlpDistance(got, want), 1.0 + kReferenceError) << std::hexfloat << b << " ^ " << e;
    }
}

TEST(Power, SameBitsOnEveryX86Target) {
#if defined(__x86_64__) || defined(__i386__)
    // The same x87 instructions under the same precision control give the
    // same bits on x86-64 and 32-bit x86, Linux and Windows, so the accuracy
    // that RandomAgainstLibm shows against glibc's powl holds on Windows too,
    // where the C library's powl is too coarse to show it.  Inputs are made
    // from integers alone (no libm: the same inputs on every target), in the
    // same ranges, and the results hashed (FNV-1a, NaNs as one pattern).  A
    // change to the power routines changes the hash: take the new value from
    // the x86-64 Linux build once RandomAgainstLibm passes there; every other
    // target must then agree.
    std::mt19937_64 rng(20261223);
    std::uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t r = rng(), s = rng();
        const double mantissa = 1 + static_cast<double>(r >> 12) / 4503599627370496.0;  // [1, 2)
        const double b = std::ldexp(mantissa, static_cast<int>(r % 57) - 28) * (i % 3 ? 1 : -1);
        const std::int64_t steps = static_cast<std::int64_t>(s % 62914561) - 31457280;
        const double e = i % 2 == 0 ? static_cast<double>(static_cast<int>(s % 121) - 60)
                                    : static_cast<double>(steps) / 1048576.0;  // |e| <= 30
        double got = CallPower(Double(b), Double(e));
        if (std::isnan(got)) got = kNaN;
        std::uint64_t bits;
        std::memcpy(&bits, &got, sizeof bits);
        for (int k = 0; k < 8; ++k) {
            hash ^= (bits >> (8 * k)) & 0xFF;
            hash *= 1099511628211ull;
        }
    }
    EXPECT_EQ(hash, 0x25a3bae2292ab753ull) << std::hex << "hash 0x" << hash;
#else
    GTEST_SKIP() << "no x87 unit";
#endif
}

TEST(Power, DoubleOperandsAgreeWithRealPowerBitForBit) {
    // The entry point decides RealPower's branches on the doubles it read;
    // every operand pair must give RealPower's result on the operands widened
    // to the extended format, rounded once to double.
    const double special[] = {0.0, -0.0, 1.0, -1.0, 2.0, -2.0, 0.5, -0.5, 3.0, 10.0,
                              1e-300, -1e-300, 1e300, 2147483647.0, -2147483647.0,
                              2147483648.0, -2147483648.0, 2147483646.5, 4294967296.0,
                              1e19, -1e19, 0.1, 123.45, -8.0, DBL_MIN, DBL_TRUE_MIN,
                              DBL_MAX, -DBL_MAX, kInf, -kInf, kNaN};
    std::mt19937_64 rng(21);
    std::vector<double> values(std::begin(special), std::end(special));
    std::uniform_int_distribution<int> small(-40, 40);
    std::uniform_real_distribution<double> real(-50, 50);
    for (int i = 0; i < 300; ++i) {
        values.push_back(small(rng));                    // integral exponents
        values.push_back(real(rng));                     // fractional ones
        std::uint64_t bits = rng();                      // any double at all
        double any;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
    }
    for (double b : values)
        for (double e : values) {
            const double want =
                static_cast<double>(RealPower(static_cast<Extended>(b), static_cast<Extended>(e)));
            ASSERT_TRUE(SameDouble(CallPower(Double(b), Double(e)), want))
                << std::hexfloat << b << " ^ " << e;
        }
}

}  // namespace
