// record_layout.h - the server's records as it lays them out: sizes and
// field offsets for the target's pointer size (natural alignment, the
// server's field order; on a 32-bit target pointers are 4 bytes and nothing
// is padded, on a 64-bit one they are 8 bytes and aligned to 8).
//
// TAVUDF_ASSERT_RECORD_LAYOUT(blobcallback) states every one of them as a
// static_assert on the declarations in scope: the module's own (src/ibase.h,
// in tavUDF.cpp, so that every target the module is built for checks them)
// and the server's published ibase.h (test/unit/layout_server.cpp, where
// the build machine has it).  Needs <cstddef> only, so that it serves either
// header.
#ifndef TAVUDF_RECORD_LAYOUT_H
#define TAVUDF_RECORD_LAYOUT_H

#include <cstddef>

namespace tav_layout {

struct Offsets {
    std::size_t paramdsc[7];      // size, dtype, scale, length, sub_type, flags, address
    std::size_t timestamp[3];     // size, date, time
    std::size_t blobcallback[8];  // size, get_segment, handle, number_segments,
                                  // max_segment, total_length, put_segment, lseek
};
static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "a 32- or 64-bit target");
constexpr Offsets kExpected =
    sizeof(void*) == 4
        ? Offsets{{12, 0, 1, 2, 4, 6, 8}, {8, 0, 4}, {28, 0, 4, 8, 12, 16, 20, 24}}
        : Offsets{{16, 0, 1, 2, 4, 6, 8}, {8, 0, 4}, {48, 0, 8, 16, 20, 24, 32, 40}};

}  // namespace tav_layout

#define TAVUDF_ASSERT_RECORD_LAYOUT(BLOBCALLBACK_STRUCT)                                            \
    static_assert(sizeof(PARAMDSC) == tav_layout::kExpected.paramdsc[0], "PARAMDSC size");         \
    static_assert(offsetof(PARAMDSC, dsc_dtype) == tav_layout::kExpected.paramdsc[1] &&           \
                      offsetof(PARAMDSC, dsc_scale) == tav_layout::kExpected.paramdsc[2] &&       \
                      offsetof(PARAMDSC, dsc_length) == tav_layout::kExpected.paramdsc[3] &&      \
                      offsetof(PARAMDSC, dsc_sub_type) == tav_layout::kExpected.paramdsc[4] &&    \
                      offsetof(PARAMDSC, dsc_flags) == tav_layout::kExpected.paramdsc[5] &&       \
                      offsetof(PARAMDSC, dsc_address) == tav_layout::kExpected.paramdsc[6],       \
                  "PARAMDSC offsets");                                                             \
    static_assert(sizeof(ISC_TIMESTAMP) == tav_layout::kExpected.timestamp[0] &&                   \
                      offsetof(ISC_TIMESTAMP, timestamp_date) == tav_layout::kExpected.timestamp[1] && \
                      offsetof(ISC_TIMESTAMP, timestamp_time) == tav_layout::kExpected.timestamp[2],   \
                  "ISC_TIMESTAMP: two 32-bit fields");                                             \
    static_assert(sizeof(BLOBCALLBACK_STRUCT) == tav_layout::kExpected.blobcallback[0],            \
                  "blobcallback size");                                                            \
    static_assert(                                                                                 \
        offsetof(BLOBCALLBACK_STRUCT, blob_get_segment) == tav_layout::kExpected.blobcallback[1] && \
            offsetof(BLOBCALLBACK_STRUCT, blob_handle) == tav_layout::kExpected.blobcallback[2] &&  \
            offsetof(BLOBCALLBACK_STRUCT, blob_number_segments) ==                                 \
                tav_layout::kExpected.blobcallback[3] &&                                           \
            offsetof(BLOBCALLBACK_STRUCT, blob_max_segment) ==                                     \
                tav_layout::kExpected.blobcallback[4] &&                                           \
            offsetof(BLOBCALLBACK_STRUCT, blob_total_length) ==                                    \
                tav_layout::kExpected.blobcallback[5] &&                                           \
            offsetof(BLOBCALLBACK_STRUCT, blob_put_segment) ==                                     \
                tav_layout::kExpected.blobcallback[6] &&                                           \
            offsetof(BLOBCALLBACK_STRUCT, blob_lseek) == tav_layout::kExpected.blobcallback[7],     \
        "blobcallback offsets");                                                                   \
    static_assert(sizeof(BLOBCALLBACK) == sizeof(void*), "BLOBCALLBACK is a pointer")

#endif  // TAVUDF_RECORD_LAYOUT_H
