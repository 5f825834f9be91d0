// Reading and writing parameter descriptors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "desc_fixture.h"
#include "fb_descriptors.h"

using namespace tav;

namespace {

struct ReadCase {
    const char* what;
    TestDesc desc;
    double value;  // expected, bit for bit
};

// Scales applied as the server's numeric columns mean them, one rounded step
// per decimal place.
double Divided(double v, int times) {
    for (int i = 0; i < times; ++i) v /= 10.0;
    return v;
}

TEST(ReadNumericDesc, HandledTypesAndScales) {
    const ReadCase cases[] = {
        {"long 12345 scale -2", Long(12345, -2), Divided(12345.0, 2)},
        {"short -7", Short(-7), -7.0},
        {"short 5 scale +2", Short(5, 2), 500.0},
        {"short min", Short(-32768), -32768.0},
        {"long min scale -9", Long(INT32_MIN, -9), Divided(-2147483648.0, 9)},
        {"int64 max", Int64(INT64_MAX), 9223372036854775808.0},
        {"int64 min scale -4", Int64(INT64_MIN, -4), Divided(-9223372036854775808.0, 4)},
        {"int64 scale -18", Int64(123456789012345678, -18), Divided(123456789012345678.0, 18)},
        {"long scale +3", Long(-42, 3), -42000.0},
        {"real 0.1", Real(0.1f), static_cast<double>(0.1f)},
        {"real scale ignored", Real(1.5f, -2), 1.5},
        {"double scale ignored", Double(123.45, 3), 123.45},
        {"double -0", Double(-0.0), -0.0},
    };
    for (const auto& c : cases) {
        TestDesc d = c.desc;
        double v = -1;
        EXPECT_TRUE(ReadNumericDesc(&d.desc, v)) << c.what;
        EXPECT_EQ(std::memcmp(&v, &c.value, sizeof v), 0) << c.what << ": got " << v;
    }
}

TEST(ReadNumericDesc, RepeatedDivisionIsNotOneDivision) {
    // 12345 / 10 / 10 and 12345 / 100 differ in the last bit for some n;
    // the reader must give the former.
    int differing = 0;
    for (std::int32_t n = 1; n < 200000; ++n) {
        TestDesc d = Long(n, -2);
        double v;
        ASSERT_TRUE(ReadNumericDesc(&d.desc, v)) << n;
        ASSERT_EQ(v, (n / 10.0) / 10.0) << n;
        differing += v != n / 100.0;
    }
    EXPECT_GT(differing, 0);  // the distinction is real, so the test can fail
}

// Inputs whose scaled value comes out differently when the steps are carried
// in the x87 unit's 80-bit format and rounded to double only at the end (as
// 32-bit x86 code does without SSE2 arithmetic): the reader must give the
// value with every step rounded to double.  Both columns were worked out
// with exact rational arithmetic, rounding to nearest-even.
struct ScaleCase {
    const char* what;
    TestDesc desc;
    std::int64_t integer;  // the descriptor's integer, unscaled
    double want;        // each step rounded to double
    double extended80;  // steps in 80 bits, rounded to double once
};

TEST(ReadNumericDesc, EveryStepRoundedToDoubleNotToExtended) {
    const ScaleCase cases[] = {
        {"long 7 scale -2", Long(7, -2), 7, 0x1.1eb851eb851ebp-4, 0x1.1eb851eb851ecp-4},
        {"long 11 scale -2", Long(11, -2), 11, 0x1.c28f5c28f5c2ap-4, 0x1.c28f5c28f5c29p-4},
        {"short 7 scale -3", Short(7, -3), 7, 0x1.cac083126e978p-8, 0x1.cac083126e979p-8},
        {"short 3 scale -4", Short(3, -4), 3, 0x1.3a92a30553262p-12, 0x1.3a92a30553261p-12},
        // 2^53 + 3 is not a double: the integer is rounded before the division.
        {"int64 2^53+3 scale -1", Int64(9007199254740995, -1), 9007199254740995,
         0x1.999999999999dp+49,
         0x1.999999999999cp+49},
        {"int64 2^53+1 scale -2", Int64(9007199254740993, -2), 9007199254740993,
         0x1.47ae147ae147bp+46,
         0x1.47ae147ae147cp+46},
    };
    for (const auto& c : cases) {
        TestDesc d = c.desc;
        double v = 0;
        ASSERT_TRUE(ReadNumericDesc(&d.desc, v)) << c.what;
        EXPECT_EQ(v, c.want) << c.what << std::hexfloat << ": got " << v;
        EXPECT_NE(c.want, c.extended80) << c.what;
#if defined(__x86_64__) || defined(__i386__)
        // The second column, checked on the x87 unit itself (its precision
        // control at 64 bits, as the process starts on these targets).
        volatile long double x = static_cast<long double>(c.integer);
        for (int s = d.desc.dsc_scale; s < 0; ++s) x = x / 10;
        EXPECT_EQ(static_cast<double>(x), c.extended80) << c.what;
#endif
    }
}

TEST(ReadNumericDesc, Firebird4Types) {
    // Values as Firebird 4.0.5 stores them (test/expected/fb4/probe.out).
    const double int128_max = 0x1p127;  // 2^127 - 1 rounded to double
    const ReadCase cases[] = {
        {"INT128 1", Int128(1), 1.0},
        {"INT128 -1", Int128(-1), -1.0},
        {"INT128 largest", Int128Words(~0ull, 0x7FFFFFFFFFFFFFFFull), int128_max},
        {"INT128 smallest, scale -38", Int128Words(0, 0x8000000000000000ull, -38),
         Divided(-int128_max, 38)},
        {"NUMERIC(20,2) 1.50", Int128(150, -2), Divided(150.0, 2)},
        {"DECIMAL(38,38) -1", Int128Words(0xf675ddc000000000ull, 0xb4c4b357a5793b85ull, -38),
         Divided(-1e38, 38)},
        {"INT128 5 scale +2", Int128(5, 2), 500.0},
        {"INT128 2^64 + 1 scale -1", Int128Words(1, 1, -1), Divided(0x1p64, 1)},
        {"DECFLOAT(16) 123.45", Dec16(0x22300000000049c5ull), 123.45},
        {"DECFLOAT(16) -1", Dec16(0xa238000000000001ull), -1.0},
        {"DECFLOAT(16) scale ignored", Dec16(0x2238000000000001ull, -2), 1.0},
        {"DECFLOAT(16) largest", Dec16(0x77fcff3fcff3fcffull), std::numeric_limits<double>::infinity()},
        {"DECFLOAT(34) 1", Dec34(1, 0x2208000000000000ull), 1.0},
        {"DECFLOAT(34) 0.1", Dec34(1, 0x2207c00000000000ull), 0.1},
        {"DECFLOAT(34) -0", Dec34(0, 0xa208000000000000ull), -0.0},
        {"DECFLOAT(34) smallest", Dec34(1, 0), 0.0},
        {"DECFLOAT(34) -largest", Dec34(0xf3fcff3fcff3fcffull, 0xf7ffcff3fcff3fcfull),
         -std::numeric_limits<double>::infinity()},
        {"DECFLOAT(34) -Inf", Dec34(0, 0xf800000000000000ull), -std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        TestDesc d = c.desc;
        double v = -1;
        EXPECT_TRUE(ReadNumericDesc(&d.desc, v)) << c.what;
        EXPECT_EQ(std::memcmp(&v, &c.value, sizeof v), 0) << c.what << ": got " << v;
    }
    TestDesc nan = Dec16(0x7c00000000000000ull);
    double v = 0;
    EXPECT_TRUE(ReadNumericDesc(&nan.desc, v));
    EXPECT_TRUE(std::isnan(v));
}

TEST(ReadNumericDesc, UnhandledTypesLeaveOutputAlone) {
    // 21 boolean; 25 to 28 Firebird 4's times and timestamps with time zone.
    for (unsigned char code : {0, 1, 2, 3, 7, 10, 13, 14, 15, 16, 17, 18, 20, 21, 25, 26, 27, 28, 29, 255}) {
        TestDesc d(code);
        double v = 42.0;
        EXPECT_FALSE(ReadNumericDesc(&d.desc, v)) << int(code);
        EXPECT_EQ(v, 42.0);
    }
}

TEST(ReadNumericDesc, NullFlagIsNotTested) {
    TestDesc d = Long(5);
    d.desc.dsc_flags = DSC_null;
    double v = 0;
    EXPECT_TRUE(ReadNumericDesc(&d.desc, v));
    EXPECT_EQ(v, 5.0);
}

TEST(ReadNumericDesc, UnalignedValueArea) {
    alignas(8) unsigned char buf[16] = {};
    const std::int64_t n = -1234567890123;
    std::memcpy(buf + 3, &n, sizeof n);
    PARAMDSC d{};
    d.dsc_dtype = dtype_int64;
    d.dsc_scale = -3;
    d.dsc_address = buf + 3;
    double v;
    EXPECT_TRUE(ReadNumericDesc(&d, v));
    EXPECT_EQ(v, Divided(-1234567890123.0, 3));
}

TEST(WriteFloatDesc, StoresByResultType) {
    TestDesc dbl(dtype_double, -2, 0x30);
    WriteFloatDesc(&dbl.desc, 0.1);
    EXPECT_EQ(dbl.Get<double>(), 0.1);
    EXPECT_EQ(dbl.desc.dsc_scale, -2);
    EXPECT_EQ(dbl.desc.dsc_flags, 0x30);

    TestDesc real(dtype_real);
    WriteFloatDesc(&real.desc, 0.1);
    EXPECT_EQ(real.Get<float>(), 0.1f);
    EXPECT_EQ(real.area[4], 0xA5);  // only four bytes written

    // Beyond the largest single (FLT_MAX and half a unit in its last
    // place), a double rounds to an infinite single.
    const double limit = 0x1.ffffffp127;
    TestDesc largest(dtype_real, 0, 0x4);
    WriteFloatDesc(&largest.desc, std::nextafter(limit, 0.0));
    EXPECT_EQ(largest.Get<float>(), std::numeric_limits<float>::max());
    EXPECT_EQ(largest.desc.dsc_flags, 0x4);
    TestDesc tiny(dtype_real, 0, 0x4);
    WriteFloatDesc(&tiny.desc, 1e-300);
    EXPECT_EQ(tiny.Get<float>(), 0.0f);
    EXPECT_EQ(tiny.desc.dsc_flags, 0x4);

    TestDesc nan(dtype_double, -2, 0x30);
    WriteFloatDesc(&nan.desc, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(nan.Get<double>()));
    EXPECT_EQ(nan.desc.dsc_flags, 0x30);
    TestDesc inf(dtype_double, -2, 0x30);
    WriteFloatDesc(&inf.desc, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(inf.Get<double>(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(inf.desc.dsc_flags, 0x30);

    for (unsigned char code : {dtype_short, dtype_long, dtype_int64, dtype_quad, 0, 14, 16}) {
        TestDesc other(code, -2, 0);
        WriteFloatDesc(&other.desc, 3.0);
        EXPECT_TRUE(other.Untouched()) << int(code);
        EXPECT_EQ(other.desc.dsc_scale, -2);
    }
}

// The writer stores what it is given, also into a single: a value that is
// not finite there, and what it becomes, is the caller's (Power).
TEST(WriteFloatDesc, StoresNotFiniteValuesAsTheyAre) {
    const double limit = 0x1.ffffffp127;  // the first double that rounds to an infinite single
    const struct { const char* what; double value; float single; } cases[] = {
        {"+inf", std::numeric_limits<double>::infinity(), std::numeric_limits<float>::infinity()},
        {"-1e39", -1e39, -std::numeric_limits<float>::infinity()},
        {"FLT_MAX and half an ulp", limit, std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases) {
        TestDesc real(dtype_real, -2, 0x20 | 0x4);
        WriteFloatDesc(&real.desc, c.value);
        EXPECT_EQ(real.Get<float>(), c.single) << c.what;
        EXPECT_EQ(real.desc.dsc_flags, 0x20 | 0x4) << c.what;
        EXPECT_EQ(real.desc.dsc_scale, -2) << c.what;
    }
    TestDesc nan(dtype_real, -2, 0x4);
    WriteFloatDesc(&nan.desc, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(nan.Get<float>()));
    EXPECT_EQ(nan.desc.dsc_flags, 0x4);
}

}  // namespace
