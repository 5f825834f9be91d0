// numeric_types.h - the numeric types Power reads, each once: its size, its
// SQL name and its value as a double.  Each module maps its own type codes
// onto NumericType in one place: the legacy module the descriptors' dtype_
// codes (fb_descriptors.cpp), the UDR module the messages' SQL_ codes
// (udr/tavUDR.cpp).  A new type is an enumerator, its row and its case in
// NumberToDouble below, then one mapping line in each module, and its code
// in ibase.h (dtype_) and udr/sql_types.h (SQL_) where the server's own
// headers lack it.  The UDR module's list of the type names in its refusals
// (NumericTypeList) follows the order of its mapping: the scaled integer
// types one after another, and the types of one SQL name (DECFLOAT(16),
// DECFLOAT(34)) next to each other.
#ifndef TAVUDF_MYFUNCS_NUMERIC_TYPES_H
#define TAVUDF_MYFUNCS_NUMERIC_TYPES_H

#include <cstdint>
#include <cstring>

#include "decimal.h"
#include "scaled.h"

namespace tav {

enum class NumericType : std::uint8_t {
    Smallint, Integer, Bigint, Int128, Float, DoublePrecision, Decfloat16, Decfloat34,
};

struct NumericTypeRow {
    NumericType type;
    unsigned char size;    // bytes of a value, in the machine's byte order
    unsigned char digits;  // an integer type: the precision of the widest
                           // NUMERIC it stores (its scale is applied); 0 for
                           // the floating types, which have no scale
    const char* sqlName;
};

// In NumericType's order.
inline constexpr NumericTypeRow kNumericTypes[] = {
    {NumericType::Smallint, 2, 4, "SMALLINT"},
    {NumericType::Integer, 4, 9, "INTEGER"},
    {NumericType::Bigint, 8, 18, "BIGINT"},
    {NumericType::Int128, 16, 38, "INT128"},
    {NumericType::Float, 4, 0, "FLOAT"},
    {NumericType::DoublePrecision, 8, 0, "DOUBLE PRECISION"},
    {NumericType::Decfloat16, 8, 0, "DECFLOAT(16)"},
    {NumericType::Decfloat34, 16, 0, "DECFLOAT(34)"},
};

constexpr const NumericTypeRow& RowOf(NumericType type) noexcept {
    return kNumericTypes[static_cast<std::uint8_t>(type)];
}

constexpr bool RowsInOrder() noexcept {
    for (std::uint8_t i = 0; i < sizeof kNumericTypes / sizeof kNumericTypes[0]; ++i)
        if (static_cast<std::uint8_t>(kNumericTypes[i].type) != i) return false;
    return true;
}
static_assert(RowsInOrder(), "kNumericTypes lists the types in NumericType's order");

// Loads a T from a value area that need not be aligned.
template <typename T>
inline T LoadAt(const unsigned char* at) noexcept {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The value of type `type` stored at `at`, as Power reads it: an integer
// with `scale` applied as ScaledValue applies it (scaled.h), a float widened
// exactly, a DECFLOAT to the nearest double (decimal.h); `scale` is ignored
// for the floating types.
inline double NumberToDouble(NumericType type, const unsigned char* at, int scale) noexcept {
    switch (type) {
        case NumericType::Smallint: return ScaledValue(LoadAt<std::int16_t>(at), scale);
        case NumericType::Integer: return ScaledValue(LoadAt<std::int32_t>(at), scale);
        case NumericType::Bigint: return ScaledValue(LoadAt<std::int64_t>(at), scale);
        case NumericType::Int128: return ScaledDouble(Int128ToDouble(at), scale);
        case NumericType::Float: return LoadAt<float>(at);
        case NumericType::DoublePrecision: return LoadAt<double>(at);
        case NumericType::Decfloat16: return Decimal64ToDouble(at);
        case NumericType::Decfloat34: return Decimal128ToDouble(at);
    }
    return 0;  // not reached: every enumerator has its case
}

}  // namespace tav

#endif  // TAVUDF_MYFUNCS_NUMERIC_TYPES_H
