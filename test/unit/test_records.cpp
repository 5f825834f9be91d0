// The records' sizes and field offsets as the server lays them out for this
// target's pointer size: natural alignment, the server's field order.  On a
// 32-bit target every pointer is 4 bytes and nothing is padded; on a 64-bit
// target pointers are 8 bytes and aligned to 8.
#include <gtest/gtest.h>

#include <cstddef>

#include "ibase.h"
#include "layout.h"

namespace {

struct Expected {
    std::size_t paramdsc[7];      // size, dtype, scale, length, sub_type, flags, address
    std::size_t timestamp[3];     // size, date, time
    std::size_t blobcallback[8];  // size, get_segment, handle, number_segments,
                                  // max_segment, total_length, put_segment, lseek
};

constexpr Expected k32 = {{12, 0, 1, 2, 4, 6, 8}, {8, 0, 4}, {28, 0, 4, 8, 12, 16, 20, 24}};
constexpr Expected k64 = {{16, 0, 1, 2, 4, 6, 8}, {8, 0, 4}, {48, 0, 8, 16, 20, 24, 32, 40}};

TEST(Records, OffsetsForThisPointerSize) {
    static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "a 32- or 64-bit target");
    const Expected& want = sizeof(void*) == 4 ? k32 : k64;
    RecordLayout got;
    TAVUDF_FILL_LAYOUT(&got, blobcallback);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got.paramdsc[i], want.paramdsc[i]) << "PARAMDSC " << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got.timestamp[i], want.timestamp[i]) << "ISC_TIMESTAMP " << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(got.blobcallback[i], want.blobcallback[i]) << "BLOBCALLBACK " << i;
    EXPECT_EQ(sizeof(BLOBCALLBACK), sizeof(void*));
}

}  // namespace
