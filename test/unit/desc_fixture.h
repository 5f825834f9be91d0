// A descriptor with its own value area, for tests.
#ifndef TAVUDF_TEST_DESC_FIXTURE_H
#define TAVUDF_TEST_DESC_FIXTURE_H

#include <cstdint>
#include <cstring>

#include "ibase.h"

// Holds a PARAMDSC together with the 16-byte area its dsc_address points to, so a test can pass a
// value by descriptor and read back what was written. The constructor fills the area with 0xA5,
// Set and Get copy values in and out, and Untouched tells whether all 16 bytes still hold the
// fill. The factory functions build a filled descriptor for one data type each; dsc_length stays
// zero throughout.
struct TestDesc {
    PARAMDSC desc{};
    alignas(8) unsigned char area[16];

    TestDesc(unsigned char dtype, signed char scale = 0, unsigned short flags = 0) {
        std::memset(area, 0xA5, sizeof area);  // a recognisable "unwritten" pattern
        desc.dsc_dtype = dtype;
        desc.dsc_scale = scale;
        desc.dsc_flags = flags;
        desc.dsc_address = area;
    }
    // The copied address would still point into the other object, so it is set again to this one's
    // area. Short, Long and the like depend on this: Set returns a reference to a temporary, which
    // is copied on return.
    TestDesc(const TestDesc& o) : desc(o.desc) {
        std::memcpy(area, o.area, sizeof area);
        desc.dsc_address = area;
    }
    TestDesc& operator=(const TestDesc&) = delete;

    template <typename T>
    TestDesc& Set(T v) {
        std::memcpy(area, &v, sizeof v);
        return *this;
    }
    template <typename T>
    T Get() const {
        T v;
        std::memcpy(&v, area, sizeof v);
        return v;
    }
    bool Untouched() const {
        for (unsigned char b : area)
            if (b != 0xA5) return false;
        return true;
    }
};

inline TestDesc Short(std::int16_t v, signed char scale = 0) { return TestDesc(dtype_short, scale).Set(v); }
inline TestDesc Long(std::int32_t v, signed char scale = 0) { return TestDesc(dtype_long, scale).Set(v); }
inline TestDesc Int64(std::int64_t v, signed char scale = 0) { return TestDesc(dtype_int64, scale).Set(v); }
inline TestDesc Real(float v, signed char scale = 0) { return TestDesc(dtype_real, scale).Set(v); }
inline TestDesc Double(double v, signed char scale = 0) { return TestDesc(dtype_double, scale).Set(v); }

// Firebird 4's types, from the 64-bit words of the value as the server
// stores them (least significant word first; myfuncs/decimal.h).
inline TestDesc Words(unsigned char dtype, std::uint64_t low, std::uint64_t high, signed char scale) {
    TestDesc d(dtype, scale);
    std::memcpy(d.area, &low, 8);
    // A dec64 has only 8 bytes, so the upper half of the area keeps the 0xA5 fill.
    if (dtype != dtype_dec64) std::memcpy(d.area + 8, &high, 8);
    return d;
}
inline TestDesc Int128(std::int64_t v, signed char scale = 0) {  // sign-extended
    // The high word repeats the sign: -1 gives two words of all ones, 5 gives low 5 and high 0.
    return Words(dtype_int128, static_cast<std::uint64_t>(v), v < 0 ? ~std::uint64_t{0} : 0, scale);
}
inline TestDesc Int128Words(std::uint64_t low, std::uint64_t high, signed char scale = 0) {
    return Words(dtype_int128, low, high, scale);
}
inline TestDesc Dec16(std::uint64_t bits, signed char scale = 0) { return Words(dtype_dec64, bits, 0, scale); }
inline TestDesc Dec34(std::uint64_t low, std::uint64_t high) { return Words(dtype_dec128, low, high, 0); }

#endif
