// fb_descriptors.cpp - descriptor access; see fb_descriptors.h.
#include "fb_descriptors.h"

#include <cmath>
#include <cstring>

#include "numeric_types.h"

namespace tav {

namespace {

template <typename T>
inline void StoreValue(PARAMDSC* desc, T v) noexcept {
    std::memcpy(desc->dsc_address, &v, sizeof v);
}

// The descriptor type codes of the numeric types: the legacy module's one
// mapping onto the table of numeric_types.h.
bool NumericTypeOfDesc(ISC_UCHAR dtype, NumericType& type) noexcept {
    switch (dtype) {
        case dtype_short: type = NumericType::Smallint; return true;
        case dtype_long: type = NumericType::Integer; return true;
        case dtype_int64: type = NumericType::Bigint; return true;
        case dtype_int128: type = NumericType::Int128; return true;
        case dtype_real: type = NumericType::Float; return true;
        case dtype_double: type = NumericType::DoublePrecision; return true;
        case dtype_dec64: type = NumericType::Decfloat16; return true;
        case dtype_dec128: type = NumericType::Decfloat34; return true;
        default: return false;
    }
}

}  // namespace

WidthCode ReadIntegerDesc(const PARAMDSC* desc, std::int64_t& value) noexcept {
    switch (desc->dsc_dtype) {
        case dtype_short:
            value = LoadAt<std::int16_t>(desc->dsc_address);
            return 2;
        case dtype_long:
            value = LoadAt<std::int32_t>(desc->dsc_address);
            return 4;
        case dtype_int64:
            value = LoadAt<std::int64_t>(desc->dsc_address);
            return 8;
        default:
            return kUnhandled;
    }
}

WidthCode ReadFloatDesc(const PARAMDSC* desc, double& value) noexcept {
    switch (desc->dsc_dtype) {
        case dtype_real:
            value = LoadAt<float>(desc->dsc_address);
            return 4;
        case dtype_double:
            value = LoadAt<double>(desc->dsc_address);
            return 8;
        default:
            return kUnhandled;
    }
}

WidthCode ReadNumericDesc(const PARAMDSC* desc, double& value) noexcept {
    NumericType type;
    if (!NumericTypeOfDesc(desc->dsc_dtype, type)) return kUnhandled;
    value = NumberToDouble(type, desc->dsc_address, desc->dsc_scale);
    return RowOf(type).size;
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
