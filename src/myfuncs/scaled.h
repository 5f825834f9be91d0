// scaled.h - the number a scaled integer stands for, as Power reads its
// NUMERIC and DECIMAL arguments.
#ifndef TAVUDF_MYFUNCS_SCALED_H
#define TAVUDF_MYFUNCS_SCALED_H

#include <cstdint>

namespace tav {

// n * 10^scale as a double: n rounded to the nearest double (for INT128,
// Int128ToDouble of decimal.h; ScaledDouble takes it from there), then one
// division (scale < 0) or multiplication (scale > 0) by ten per decimal
// place, each rounded to double before the next, so a scale of -2 is
// (n / 10) / 10, never n / 100.  The build keeps doubles at double precision
// (SSE2 on 32-bit x86), so each step is rounded.
inline double ScaledDouble(double v, int scale) noexcept {
    for (; scale < 0; ++scale) v /= 10.0;
    for (; scale > 0; --scale) v *= 10.0;
    return v;
}

inline double ScaledValue(std::int64_t n, int scale) noexcept {
    return ScaledDouble(static_cast<double>(n), scale);
}

}  // namespace tav

#endif  // TAVUDF_MYFUNCS_SCALED_H
