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
    WidthCode width;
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
        {"long 12345 scale -2", Long(12345, -2), 4, Divided(12345.0, 2)},
        {"short -7", Short(-7), 2, -7.0},
        {"short 5 scale +2", Short(5, 2), 2, 500.0},
        {"short min", Short(-32768), 2, -32768.0},
        {"long min scale -9", Long(INT32_MIN, -9), 4, Divided(-2147483648.0, 9)},
        {"int64 max", Int64(INT64_MAX), 8, 9223372036854775808.0},
        {"int64 min scale -4", Int64(INT64_MIN, -4), 8, Divided(-9223372036854775808.0, 4)},
        {"int64 scale -18", Int64(123456789012345678, -18), 8, Divided(123456789012345678.0, 18)},
        {"long scale +3", Long(-42, 3), 4, -42000.0},
        {"real 0.1", Real(0.1f), 4, static_cast<double>(0.1f)},
        {"real scale ignored", Real(1.5f, -2), 4, 1.5},
        {"double scale ignored", Double(123.45, 3), 8, 123.45},
        {"double -0", Double(-0.0), 8, -0.0},
    };
    for (const auto& c : cases) {
        TestDesc d = c.desc;
        double v = -1;
        EXPECT_EQ(ReadNumericDesc(&d.desc, v), c.width) << c.what;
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
        ReadNumericDesc(&d.desc, v);
        ASSERT_EQ(v, (n / 10.0) / 10.0) << n;
        differing += v != n / 100.0;
    }
    EXPECT_GT(differing, 0);  // the distinction is real, so the test can fail
}

TEST(ReadNumericDesc, UnhandledTypesLeaveOutputAlone) {
    for (unsigned char code : {0, 1, 2, 3, 7, 10, 13, 14, 15, 16, 17, 18, 20, 21, 255}) {
        TestDesc d(code);
        double v = 42.0;
        std::int64_t n = 42;
        EXPECT_EQ(ReadNumericDesc(&d.desc, v), kUnhandled) << int(code);
        EXPECT_EQ(ReadIntegerDesc(&d.desc, n), kUnhandled) << int(code);
        EXPECT_EQ(ReadFloatDesc(&d.desc, v), kUnhandled) << int(code);
        EXPECT_EQ(v, 42.0);
        EXPECT_EQ(n, 42);
    }
}

TEST(ReadIntegerDesc, FamiliesAreSeparate) {
    TestDesc f = Double(2.5);
    std::int64_t n = 7;
    EXPECT_EQ(ReadIntegerDesc(&f.desc, n), kUnhandled);
    EXPECT_EQ(n, 7);
    TestDesc i = Short(-3);
    double v = 7;
    EXPECT_EQ(ReadFloatDesc(&i.desc, v), kUnhandled);
    EXPECT_EQ(ReadIntegerDesc(&i.desc, n), 2);
    EXPECT_EQ(n, -3);
}

TEST(ReadNumericDesc, NullFlagIsNotTested) {
    TestDesc d = Long(5);
    d.desc.dsc_flags = DSC_null;
    double v = 0;
    EXPECT_EQ(ReadNumericDesc(&d.desc, v), 4);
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
    EXPECT_EQ(ReadNumericDesc(&d, v), 8);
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

    TestDesc big(dtype_real);
    WriteFloatDesc(&big.desc, 1e300);
    EXPECT_EQ(big.Get<float>(), std::numeric_limits<float>::infinity());

    for (unsigned char code : {dtype_short, dtype_long, dtype_int64, dtype_quad, 0, 14, 16}) {
        TestDesc other(code, -2, 0);
        WriteFloatDesc(&other.desc, 3.0);
        EXPECT_TRUE(other.Untouched()) << int(code);
        EXPECT_EQ(other.desc.dsc_scale, -2);
    }
}

}  // namespace
