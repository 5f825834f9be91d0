// fb_descriptors.h - reading and writing the server's parameter descriptors.
//
// None of these functions tests dsc_flags (NULL handling is the caller's) or
// a pointer: the descriptor and its dsc_address must be valid.
#ifndef TAVUDF_FB_DESCRIPTORS_H
#define TAVUDF_FB_DESCRIPTORS_H

#include <cstdint>

#include "ibase.h"

namespace tav {

// A numeric type of numeric_types.h -> double, as NumberToDouble reads it
// (dsc_scale applied to the integers, a single widened exactly).  False for
// any other type, and value is then left untouched.
bool ReadNumericDesc(const PARAMDSC* desc, double& value) noexcept;

// True for the result types WriteFloatDesc stores into: dtype_real, dtype_double.
bool IsFloatDesc(const PARAMDSC* desc) noexcept;

// Stores value into a dtype_real (rounded to single) or dtype_double result,
// whatever the value (NaN and infinities included; what a result that is not
// finite becomes is the caller's to decide); any other type is left alone.
// dsc_scale and dsc_flags are not changed.
void WriteFloatDesc(PARAMDSC* desc, double value) noexcept;

}  // namespace tav

#endif  // TAVUDF_FB_DESCRIPTORS_H
