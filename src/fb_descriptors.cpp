// fb_descriptors.cpp - descriptor access; see fb_descriptors.h.
#include "fb_descriptors.h"

#include <cstring>

#include "numeric_types.h"

namespace tav {

namespace {

// T sets how many bytes are written, 4 for float and 8 for double, so it must match the
// descriptor's type code.
template <typename T>
inline void StoreValue(PARAMDSC* desc, T v) noexcept {
    // Copying bytes needs no alignment of dsc_address and breaks no aliasing rule.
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
        // type stays unassigned here, so a caller must test the return value before using it.
        default: return false;
    }
}

}  // namespace

bool ReadNumericDesc(const PARAMDSC* desc, double& value) noexcept {
    NumericType type;
    if (!NumericTypeOfDesc(desc->dsc_dtype, type)) return false;
    // A dtype_long holding 1234 with dsc_scale -2 reads as 12.34.
    value = NumberToDouble(type, desc->dsc_address, desc->dsc_scale);
    return true;
}

bool IsFloatDesc(const PARAMDSC* desc) noexcept {
    // Keep this list equal to the cases of WriteFloatDesc, which drops other types without a
    // signal.
    return desc->dsc_dtype == dtype_real || desc->dsc_dtype == dtype_double;
}

void WriteFloatDesc(PARAMDSC* desc, double value) noexcept {
    switch (desc->dsc_dtype) {
        case dtype_real:
            // A finite double can still overflow single range: 1e39 becomes infinity under IEEE
            // rounding, so a finiteness test has to look at the narrowed value.
            StoreValue<float>(desc, static_cast<float>(value));
            break;
        case dtype_double:
            StoreValue<double>(desc, value);
            break;
        default:
            break;
    }
}

}  // namespace tav
