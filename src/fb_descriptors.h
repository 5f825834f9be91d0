// fb_descriptors.h - reading and writing the server's parameter descriptors.
//
// Readers return a width code: the size in bytes of the value read (2, 4, 8
// or 16), or -1 when the descriptor's type is not one the reader handles, in
// which case the output is left untouched.  None of these functions tests
// dsc_flags (NULL handling is the caller's) or a pointer: the descriptor and
// its dsc_address must be valid.
#ifndef TAVUDF_FB_DESCRIPTORS_H
#define TAVUDF_FB_DESCRIPTORS_H

#include <cstdint>

#include "ibase.h"

namespace tav {

// Width code of a reader: 2, 4, 8 or 16 bytes read, or kUnhandled.
typedef std::int16_t WidthCode;
constexpr WidthCode kUnhandled = -1;

// dtype_short/long/int64 -> sign-extended 64-bit integer (scale not applied).
WidthCode ReadIntegerDesc(const PARAMDSC* desc, std::int64_t& value) noexcept;

// dtype_real/double -> double (a single is widened exactly).
WidthCode ReadFloatDesc(const PARAMDSC* desc, double& value) noexcept;

// A numeric type of numeric_types.h -> double, as NumberToDouble reads it
// (dsc_scale applied to the integers).
WidthCode ReadNumericDesc(const PARAMDSC* desc, double& value) noexcept;

// True for the result types WriteFloatDesc stores into: dtype_real, dtype_double.
bool IsFloatDesc(const PARAMDSC* desc) noexcept;

// Stores value into a dtype_real (rounded to single) or dtype_double result;
// any other type is left alone.  dsc_scale is not changed, nor dsc_flags,
// except for a dtype_real result whose single is NaN or infinite (also a
// finite double beyond the range of a single): its flags become exactly
// DSC_null and nothing is stored.  A double result is stored as it is, NaN
// and infinities included.
void WriteFloatDesc(PARAMDSC* desc, double value) noexcept;

}  // namespace tav

#endif  // TAVUDF_FB_DESCRIPTORS_H
