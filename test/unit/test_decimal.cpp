// INT128 and DECFLOAT(16)/(34) values, as Firebird 4 stores them, to doubles.
//
// Oracles: bytes as Firebird 4.0.5 hands them to an external function (seen
// through a descriptor-dumping probe function, test/fb4/dsc_probe.cpp, and
// checked again by the fb4 SQL tests); an encoder written from the encoding
// table of densely packed decimal (the module only has the decoding table);
// and the C library's strtod, which rounds a decimal string correctly
// (test/reference/decfloat.h).
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "decfloat.h"
#include "myfuncs/decimal.h"

using namespace tav;

namespace {

std::uint64_t Bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Bit-for-bit equality (so that -0.0 differs from +0.0), with a readable message.
::testing::AssertionResult SameDouble(double got, double want) {
    if (Bits(got) == Bits(want) || (std::isnan(got) && std::isnan(want) &&
                                    std::signbit(got) == std::signbit(want)))
        return ::testing::AssertionSuccess();
    char text[128];
    std::snprintf(text, sizeof text, "got %a (%.17g), want %a (%.17g)", got, got, want, want);
    return ::testing::AssertionFailure() << text;
}

std::vector<unsigned char> Hex(const char* text) {  // "01 00 ff ..."
    std::vector<unsigned char> bytes;
    for (const char* p = text; *p;) {
        if (*p == ' ') { ++p; continue; }
        bytes.push_back(static_cast<unsigned char>(std::strtoul(std::string(p, 2).c_str(), nullptr, 16)));
        p += 2;
    }
    return bytes;
}

using reference::DecFormat;
using reference::ParseDecimal;
constexpr DecFormat kDec16 = reference::kDec16;
constexpr DecFormat kDec34 = reference::kDec34;

std::vector<unsigned char> Encode(const DecFormat& f, bool negative, const std::string& digits, int exponent) {
    return reference::EncodeDecFloat(f, negative, digits, exponent);
}

double ConvertEncoded(const DecFormat& f, const std::vector<unsigned char>& bytes) {
    return f.digits == 16 ? Decimal64ToDouble(bytes.data()) : Decimal128ToDouble(bytes.data());
}

std::string DecimalText(bool negative, const std::string& digits, int exponent) {
    return (negative ? "-" : "") + digits + "e" + std::to_string(exponent);
}

// ---------------------------------------------------------------------------

TEST(Decimal, EncoderAgreesWithTheServersBytes) {
    // As Firebird 4.0.5 stores CAST('123.45' AS DECFLOAT(16)) and
    // CAST('9.999999999999999999999999999999999E6144' AS DECFLOAT(34)).
    EXPECT_EQ(Encode(kDec16, false, "12345", -2), Hex("c5 49 00 00 00 00 30 22"));
    EXPECT_EQ(Encode(kDec34, false, std::string(34, '9'), 6111),
              Hex("ff fc f3 cf 3f ff fc f3 cf 3f ff fc f3 cf ff 77"));
}

TEST(Decimal, EveryDecletDecodes) {
    // The thousand canonical codes, as the least significant declet of a
    // DECFLOAT(16) with exponent 0 (so that the value is the declet's).
    for (unsigned n = 0; n < 1000; ++n) {
        const std::vector<unsigned char> bytes = Encode(kDec16, false, std::to_string(n), 0);
        const DecodedDecimal d = DecodeDecimal64(bytes.data());
        ASSERT_EQ(d.kind, DecimalClass::Finite);
        ASSERT_EQ(d.coefficient[0], n) << n;
        ASSERT_EQ(d.coefficient[1] | d.coefficient[2] | d.coefficient[3], 0u);
        ASSERT_EQ(d.exponent, 0);
    }
    // The 24 redundant codes (three large digits: bits s, t and v, w, x set,
    // p and q free) decode like the canonical code with p = q = 0.
    for (unsigned code = 0; code < 1024; ++code) {
        if ((code & 0x6E) != 0x6E || (code & 0x300) == 0) continue;
        std::uint64_t word = 0x2238000000000000u | code;
        unsigned char bytes[8];
        std::memcpy(bytes, &word, 8);
        std::uint64_t canonical = 0x2238000000000000u | (code & 0xFF);
        unsigned char canonical_bytes[8];
        std::memcpy(canonical_bytes, &canonical, 8);
        EXPECT_EQ(DecodeDecimal64(bytes).coefficient[0], DecodeDecimal64(canonical_bytes).coefficient[0])
            << code;
        EXPECT_GE(DecodeDecimal64(bytes).coefficient[0], 888u);
    }
}

struct StoredCase {
    const char* what;  // the SQL value
    bool wide;         // DECFLOAT(34) rather than DECFLOAT(16)
    const char* bytes; // as the server stores it
    double want;
};

TEST(Decimal, ValuesAsTheServerStoresThem) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const StoredCase cases[] = {
        {"DECFLOAT(16) 1", false, "01 00 00 00 00 00 38 22", 1.0},
        {"DECFLOAT(16) -1", false, "01 00 00 00 00 00 38 a2", -1.0},
        {"DECFLOAT(16) 123.45", false, "c5 49 00 00 00 00 30 22", 123.45},
        {"DECFLOAT(16) 9.999999999999999E384 (largest)", false, "ff fc f3 cf 3f ff fc 77", inf},
        {"DECFLOAT(16) 1E-398 (smallest)", false, "01 00 00 00 00 00 00 00", 0.0},
        {"DECFLOAT(16) NaN", false, "00 00 00 00 00 00 00 7c", nan},
        {"DECFLOAT(34) 1", true, "01 00 00 00 00 00 00 00 00 00 00 00 00 00 08 22", 1.0},
        {"DECFLOAT(34) 9.99...9E6144 (largest)", true, "ff fc f3 cf 3f ff fc f3 cf 3f ff fc f3 cf ff 77", inf},
        {"DECFLOAT(34) -9.99...9E6144", true, "ff fc f3 cf 3f ff fc f3 cf 3f ff fc f3 cf ff f7", -inf},
        {"DECFLOAT(34) 1E-6176 (smallest)", true, "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", 0.0},
        {"DECFLOAT(34) -1E-6176", true, "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80", -0.0},
        {"DECFLOAT(34) -Inf", true, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 f8", -inf},
        {"DECFLOAT(34) sNaN", true, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 7e", nan},
    };
    for (const StoredCase& c : cases) {
        const std::vector<unsigned char> bytes = Hex(c.bytes);
        const double got = c.wide ? Decimal128ToDouble(bytes.data()) : Decimal64ToDouble(bytes.data());
        EXPECT_TRUE(SameDouble(got, c.want)) << c.what;
    }
    EXPECT_EQ(DecodeDecimal128(Hex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 7e").data()).kind,
              DecimalClass::SignalingNaN);
    EXPECT_EQ(DecodeDecimal64(Hex("00 00 00 00 00 00 00 7c").data()).kind, DecimalClass::QuietNaN);
}

struct TextCase {
    const char* what;
    bool negative;
    const char* digits;
    int exponent;
    double want;  // worked out by hand, not through strtod
};

TEST(Decimal, EdgesOfTheDoubleRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const double max = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const TextCase cases[] = {
        {"zero, largest exponent", false, "0", 6111, 0.0},
        {"negative zero", true, "0", -6176, -0.0},
        {"34 nines at 10^0", false, "9999999999999999999999999999999999", 0, 1e34},
        {"DBL_MAX, 34 digits", false, "1797693134862315708145274237317043", 275, max},
        {"just below the overflow midpoint", false, "1797693134862315807937289714053034", 275, max},
        {"just above the overflow midpoint", false, "1797693134862315807937289714053035", 275, inf},
        {"negative overflow", true, "1", 309, -inf},
        {"1E308", false, "1", 308, 1e308},
        {"smallest subnormal", false, "4940656458412465441765687928682213", -357, tiny},
        {"just above half the smallest subnormal", false, "2470328229206232720882844", -348, tiny},
        {"just below half the smallest subnormal", false, "2470328229206232720882843", -348, 0.0},
        {"negative, far below", true, "9999999999999999999999999999999999", -359, -0.0},
        {"smallest normal", false, "2225073858507201383090232717332404", -341, 0x1p-1022},
        {"2^-1074 * 3", false, "1482196937523739632529706378604664", -356, 3 * tiny},
        {"0.1", false, "1", -1, 0.1},
        {"123.45", false, "12345", -2, 123.45},
        {"2^64", false, "18446744073709551616", 0, 0x1p64},
        {"2^53 + 1, a tie, to even", false, "9007199254740993", 0, 0x1p53},
        {"2^53 + 3, a tie, to even", false, "9007199254740995", 0, 0x1p53 + 4},
        {"2^53 + 1 and a little", false, "9007199254740993000000000000000001", -18, 0x1p53 + 2},
    };
    for (const TextCase& c : cases) {
        const std::vector<unsigned char> bytes = Encode(kDec34, c.negative, c.digits, c.exponent);
        EXPECT_TRUE(SameDouble(Decimal128ToDouble(bytes.data()), c.want)) << c.what;
        // The same table checks the oracle of the random test below.
        EXPECT_TRUE(SameDouble(ParseDecimal(DecimalText(c.negative, c.digits, c.exponent)), c.want)) << c.what;
    }
}

// Random coefficients of every length and exponents across the whole range
// of each format, mostly where doubles are neither infinite nor zero.
void RandomAgainstStrtod(const DecFormat& f, unsigned seed, int count) {
    std::mt19937_64 rng(seed);
    const int min_exponent = -f.bias, max_exponent = f.digits == 16 ? 369 : 6111;
    for (int i = 0; i < count; ++i) {
        const int length = 1 + static_cast<int>(rng() % static_cast<unsigned>(f.digits));
        std::string digits;
        for (int k = 0; k < length; ++k) digits += static_cast<char>('0' + rng() % 10);
        int exponent;
        if (rng() % 8 == 0) {
            exponent = min_exponent + static_cast<int>(rng() % static_cast<unsigned>(max_exponent - min_exponent + 1));
        } else {
            exponent = -360 + static_cast<int>(rng() % 680) - length;  // around 1e-360 .. 1e320
            if (exponent < min_exponent) exponent = min_exponent;
            if (exponent > max_exponent) exponent = max_exponent;
        }
        const bool negative = rng() & 1;
        const std::vector<unsigned char> bytes = Encode(f, negative, digits, exponent);
        const std::string text = DecimalText(negative, digits, exponent);
        ASSERT_TRUE(SameDouble(ConvertEncoded(f, bytes), ParseDecimal(text))) << text;
    }
}

// Any bit pattern at all (redundant declets, every combination field,
// infinities and NaNs), read back by the reference decoder.
TEST(Decimal, RandomBitPatternsAgainstTheReferenceDecoder) {
    std::mt19937_64 rng(4);
    for (int i = 0; i < 100000; ++i) {
        std::uint64_t words[2] = {rng(), rng()};
        // In three cases of four, a finite value near the range of a double:
        // combination field and exponent continuation set from an exponent
        // close to the bias and a random leading digit.
        if (i % 4 != 0) {
            auto finite = [&](std::uint64_t word, int shift, int bits, unsigned biased) {
                const unsigned msd = static_cast<unsigned>(rng() % 10), high = biased >> bits;
                const unsigned combination = msd < 8 ? (high << 3 | msd) : (0x18 | high << 1 | (msd & 1));
                const std::uint64_t field = std::uint64_t{combination} << bits | (biased & ((1u << bits) - 1));
                const std::uint64_t mask = ((std::uint64_t{1} << (5 + bits)) - 1) << shift;
                return (word & ~mask) | field << shift;
            };
            words[0] = finite(words[0], 50, 8, static_cast<unsigned>(398 - 330 + rng() % 660));
            words[1] = finite(words[1], 46, 12, static_cast<unsigned>(6176 - 360 + rng() % 680));
        }
        unsigned char bytes[16];
        std::memcpy(bytes, words, 16);
        const std::string narrow = reference::DecFloatText(bytes, false), wide = reference::DecFloatText(bytes, true);
        ASSERT_TRUE(SameDouble(Decimal64ToDouble(bytes), ParseDecimal(narrow))) << narrow;
        ASSERT_TRUE(SameDouble(Decimal128ToDouble(bytes), ParseDecimal(wide))) << wide;
    }
}

TEST(Decimal, RandomDecFloat16AgainstStrtod) { RandomAgainstStrtod(kDec16, 16, 100000); }
TEST(Decimal, RandomDecFloat34AgainstStrtod) { RandomAgainstStrtod(kDec34, 34, 100000); }

#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__))
// The hardest inputs: 34-digit decimals next to the midpoint between two
// neighbouring doubles (the midpoint is exact in the 80-bit format, and
// glibc prints it correctly rounded).
TEST(Decimal, NextToMidpointsAgainstStrtod) {
    std::mt19937_64 rng(2026);
    for (int i = 0; i < 50000; ++i) {
        double x;
        do {
            const std::uint64_t b = rng() & 0x7FFFFFFFFFFFFFFFu;
            std::memcpy(&x, &b, sizeof x);
        } while (!std::isfinite(x) || x == std::numeric_limits<double>::max());
        const long double mid = (static_cast<long double>(x) + std::nextafter(x, INFINITY)) / 2;
        char text[64];
        std::snprintf(text, sizeof text, "%.33Le", mid);
        // d.ddd...e±N -> 34 digits and an exponent.
        std::string s(text), digits = s.substr(0, 1) + s.substr(2, 33);
        const int exponent = std::atoi(s.c_str() + s.find('e') + 1) - 33;
        if (exponent < -6176) continue;
        const std::vector<unsigned char> bytes = Encode(kDec34, false, digits, exponent);
        const std::string decimal = DecimalText(false, digits, exponent);
        ASSERT_TRUE(SameDouble(Decimal128ToDouble(bytes.data()), ParseDecimal(decimal))) << decimal;
    }
}
#endif

TEST(Decimal, DecFloatIgnoresTheRoundingMode) {
    const std::vector<unsigned char> third = Encode(kDec34, false, "3333333333333333333333333333333333", -34);
    const double nearest = Decimal128ToDouble(third.data());
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        const double got = Decimal128ToDouble(third.data());
        std::fesetround(FE_TONEAREST);
        EXPECT_TRUE(SameDouble(got, nearest)) << mode;
    }
}

// ---------------------------------------------------------------------------
// INT128

struct Int128 {
    std::uint64_t low, high;  // two's complement
};

std::vector<unsigned char> Store(Int128 v) {  // as the server stores it
    std::vector<unsigned char> out(16);
    for (int i = 0; i < 8; ++i) {
        out[static_cast<std::size_t>(i)] = static_cast<unsigned char>(v.low >> (8 * i));
        out[static_cast<std::size_t>(8 + i)] = static_cast<unsigned char>(v.high >> (8 * i));
    }
    return out;
}

std::string Int128Text(Int128 v) { return reference::Int128Text(v.low, v.high); }

TEST(Int128, Values) {
    const struct {
        const char* what;
        Int128 v;
        double want;
    } cases[] = {
        {"0", {0, 0}, 0.0},
        {"1", {1, 0}, 1.0},
        {"-1", {~0ull, ~0ull}, -1.0},
        {"INT64_MAX", {0x7FFFFFFFFFFFFFFFull, 0}, 0x1p63},
        {"INT64_MAX + 1", {0x8000000000000000ull, 0}, 0x1p63},
        {"INT64_MIN", {0x8000000000000000ull, ~0ull}, -0x1p63},
        {"INT64_MIN - 1", {0x7FFFFFFFFFFFFFFFull, ~0ull}, -0x1p63},
        {"2^64", {0, 1}, 0x1p64},
        {"-2^64", {0, ~0ull}, -0x1p64},
        {"INT128_MAX", {~0ull, 0x7FFFFFFFFFFFFFFFull}, 0x1p127},
        {"INT128_MIN", {0, 0x8000000000000000ull}, -0x1p127},
        {"INT128_MIN + 1", {1, 0x8000000000000000ull}, -0x1p127},
        {"2^70 + 2^17, a tie, to even", {1ull << 17, 1ull << 6}, 0x1p70},
        {"2^70 + 2^17 + 1", {(1ull << 17) + 1, 1ull << 6}, 0x1p70 + 0x1p18},
        {"2^70 + 3 * 2^17, a tie, to even", {3ull << 17, 1ull << 6}, 0x1p70 + 0x1p19},
        {"-(2^70 + 2^17), a tie", {~(1ull << 17) + 1, ~(1ull << 6)}, -0x1p70},
        {"-(2^70 + 2^17 + 1)", {~((1ull << 17) + 1) + 1, ~(1ull << 6)}, -(0x1p70 + 0x1p18)},
        {"2^127 - 2^73, a tie, up to 2^127", {0, 0x7FFFFFFFFFFFFE00ull}, 0x1p127},
        {"10^38 - 1 (NUMERIC(38) largest)", {0x098a223fffffffffull, 0x4b3b4ca85a86c47aull}, 1e38},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SameDouble(Int128ToDouble(Store(c.v).data()), c.want)) << c.what;
        EXPECT_TRUE(SameDouble(ParseDecimal(Int128Text(c.v)), c.want)) << c.what << " (oracle)";
    }
}

Int128 RandomInt128(std::mt19937_64& rng) {
    // Every magnitude from 1 to 127 bits, both signs.
    const int bits = 1 + static_cast<int>(rng() % 127);
    Int128 v{rng(), rng()};
    if (bits < 64) v = {v.low & ((1ull << bits) - 1), 0};
    else if (bits < 128) v.high &= (bits == 64 ? 0 : (~0ull >> (128 - bits)));
    if (rng() & 1) {
        v.low = ~v.low + 1;
        v.high = ~v.high + (v.low == 0);
    }
    return v;
}

TEST(Int128, RandomAgainstStrtod) {
    std::mt19937_64 rng(128);
    for (int i = 0; i < 200000; ++i) {
        const Int128 v = RandomInt128(rng);
        ASSERT_TRUE(SameDouble(Int128ToDouble(Store(v).data()), ParseDecimal(Int128Text(v)))) << Int128Text(v);
    }
}

#ifdef __GLIBC__
// Like the conversion of a 64-bit integer, the conversion follows the calling
// thread's rounding mode (glibc's strtod does too).
TEST(Int128, FollowsTheRoundingMode) {
    std::mt19937_64 rng(129);
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        for (int i = 0; i < 20000; ++i) {
            const Int128 v = RandomInt128(rng);
            const std::vector<unsigned char> bytes = Store(v);
            const std::string text = Int128Text(v);
            ASSERT_EQ(std::fesetround(mode), 0);
            const double got = Int128ToDouble(bytes.data());
            const double want = ParseDecimal(text);
            std::fesetround(FE_TONEAREST);
            ASSERT_TRUE(SameDouble(got, want)) << text << " mode " << mode;
        }
    }
}
#endif

}  // namespace
