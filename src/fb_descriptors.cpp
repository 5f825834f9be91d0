// fb_descriptors.cpp - descriptor access; see fb_descriptors.h.
#include "fb_descriptors.h"

#include <cmath>
#include <cstring>

#include "decimal.h"
#include "scaled.h"

namespace tav {

namespace {

// Loads a T from the (possibly unaligned) value area of a descriptor.
template <typename T>
inline T LoadValue(const PARAMDSC* desc) noexcept {
    T v;
    std::memcpy(&v, desc->dsc_address, sizeof v);
    return v;
}

template <typename T>
inline void StoreValue(PARAMDSC* desc, T v) noexcept {
    std::memcpy(desc->dsc_address, &v, sizeof v);
}

}  // namespace

WidthCode ReadIntegerDesc(const PARAMDSC* desc, std::int64_t& value) noexcept {
    switch (desc->dsc_dtype) {
        case dtype_short:
            value = LoadValue<std::int16_t>(desc);
            return 2;
        case dtype_long:
            value = LoadValue<std::int32_t>(desc);
            return 4;
        case dtype_int64:
            value = LoadValue<std::int64_t>(desc);
            return 8;
        default:
            return kUnhandled;
    }
}

WidthCode ReadFloatDesc(const PARAMDSC* desc, double& value) noexcept {
    switch (desc->dsc_dtype) {
        case dtype_real:
            value = LoadValue<float>(desc);
            return 4;
        case dtype_double:
            value = LoadValue<double>(desc);
            return 8;
        default:
            return kUnhandled;
    }
}

WidthCode ReadNumericDesc(const PARAMDSC* desc, double& value) noexcept {
    std::int64_t n;
    const WidthCode width = ReadIntegerDesc(desc, n);
    if (width >= 0) {
        value = ScaledValue(n, desc->dsc_scale);
        return width;
    }
    // Firebird 4's types: INT128 with its scale, like the other integers;
    // DECFLOAT, like the binary floats, without one.
    switch (desc->dsc_dtype) {
        case dtype_int128:
            value = ScaledDouble(Int128ToDouble(desc->dsc_address), desc->dsc_scale);
            return 16;
        case dtype_dec64:
            value = Decimal64ToDouble(desc->dsc_address);
            return 8;
        case dtype_dec128:
            value = Decimal128ToDouble(desc->dsc_address);
            return 16;
        default:
            return ReadFloatDesc(desc, value);
    }
}

bool IsFloatDesc(const PARAMDSC* desc) noexcept {
    return desc->dsc_dtype == dtype_real || desc->dsc_dtype == dtype_double;
}

void WriteFloatDesc(PARAMDSC* desc, double value) noexcept {
    switch (desc->dsc_dtype) {
        case dtype_real: {
            // The server checks a double result for NaN and infinities and
            // refuses it, but takes a FLOAT result as it is: one that is not
            // finite would reach tables and indexes, so it is NULL instead.
            const float single = static_cast<float>(value);
            if (std::isfinite(single))
                StoreValue<float>(desc, single);
            else
                desc->dsc_flags = DSC_null;
            break;
        }
        case dtype_double:
            StoreValue<double>(desc, value);
            break;
        default:
            break;
    }
}

}  // namespace tav
