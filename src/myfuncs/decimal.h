// decimal.h - Firebird 4's wide numeric values as doubles: INT128 (also
// NUMERIC and DECIMAL of precision 19 to 38) and DECFLOAT(16) / DECFLOAT(34).
//
// The server stores them in the machine's byte order:
//   INT128        16 bytes, a two's complement 128-bit integer (FB_I128: two
//                 64-bit words, the low word first on a little-endian machine);
//   DECFLOAT(16)  8 bytes, the IEEE 754 decimal64 interchange format with a
//                 densely packed decimal coefficient (FB_DEC16: one 64-bit word);
//   DECFLOAT(34)  16 bytes, decimal128 in the same encoding (FB_DEC34: two
//                 64-bit words, the low word first on a little-endian machine).
// The value areas need not be aligned.  Nothing here allocates, locks or
// throws, and no compiler-specific 128-bit type is used.
#ifndef TAVUDF_MYFUNCS_DECIMAL_H
#define TAVUDF_MYFUNCS_DECIMAL_H

#include <cstdint>

namespace tav {

// The 128-bit integer as a double, rounded as a 64-bit integer's conversion
// is (under the calling thread's rounding mode; to nearest, ties to even, by
// default).  No scale is applied.
double Int128ToDouble(const unsigned char* value) noexcept;

// A decoded DECFLOAT: (-1)^negative * coefficient * 10^exponent when finite.
enum class DecimalClass : std::uint8_t { Finite, Infinite, QuietNaN, SignalingNaN };
struct DecodedDecimal {
    DecimalClass kind;
    bool negative;
    std::uint32_t coefficient[4];  // up to 34 decimal digits, least significant word first
    int exponent;                  // -398..369 (decimal64), -6176..6111 (decimal128)
};

DecodedDecimal DecodeDecimal64(const unsigned char* value) noexcept;
DecodedDecimal DecodeDecimal128(const unsigned char* value) noexcept;

// The double nearest to the decoded value (ties to even), computed exactly
// in integers whatever the floating-point settings; beyond the range of a
// double it is an infinity, below half the smallest subnormal a zero, both
// keeping the sign.  Infinities stay infinities and NaNs quiet NaNs, with
// their sign.
double DecimalToDouble(const DecodedDecimal& value) noexcept;

// DECFLOAT(16) and DECFLOAT(34) as stored, to the nearest double.
double Decimal64ToDouble(const unsigned char* value) noexcept;
double Decimal128ToDouble(const unsigned char* value) noexcept;

}  // namespace tav

#endif  // TAVUDF_MYFUNCS_DECIMAL_H
