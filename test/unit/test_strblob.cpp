// StrBlob: the entry point on a recording blob-callback record, and
// PutSegments.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "myfuncs.h"
#include "random_text.h"
#include "tavUDF.h"

namespace {

// The text goes in with an explicit length because it may hold NUL bytes, and the pieces are
// checked three ways: their joined bytes, their number and their sizes.
TEST(PutSegments, EveryByteInOrderInTheFewestSegments) {
    // Texts with NUL bytes, of lengths around the 16-bit segment limit.
    std::mt19937 rng(16);
    // The lengths sit on both sides of multiples of 65,535: 131,070 fills exactly two segments,
    // and 131,071 needs a third for its last byte.
    for (std::size_t n : {0u, 1u, 4096u, 65534u, 65535u, 65536u, 131070u, 131071u, 140000u}) {
        const std::string text = RandomText(rng, n, 50);
        std::vector<std::string> segments;
        tav::PutSegments(reinterpret_cast<const unsigned char*>(text.data()), n,
                         [&](const unsigned char* bytes, unsigned short length) {
                             segments.emplace_back(reinterpret_cast<const char*>(bytes), length);
                         });
        std::string joined;
        for (const std::string& piece : segments) joined += piece;
        EXPECT_EQ(joined, text) << n;
        // The quotient rounds up, so 65,535 gives 1 and 65,536 gives 2. Empty text is the
        // exception: it is still expected to produce one segment, of length zero.
        EXPECT_EQ(segments.size(), n == 0 ? 1u : (n + 65534) / 65535) << n;
        for (std::size_t k = 0; k + 1 < segments.size(); ++k)
            EXPECT_EQ(segments[k].size(), 65535u) << n;  // only the last is short
    }
}

// A blob-callback record that records every put_segment call.
struct FakeBlob {
    struct Call {
        // Kept beside the copied bytes so that a test can tell the caller's own buffer from a copy
        // with equal content.
        const ISC_UCHAR* address;
        ISC_USHORT length;
        std::string bytes;
    };
    std::vector<Call> calls;
    blobcallback record{};

    // The handle points at this very object, so a FakeBlob must stay where it was built: a copy's
    // record would still report to the original. The three numbers are distinct so that a write to
    // any of those fields shows.
    FakeBlob() {
        record.blob_handle = this;
        record.blob_put_segment = &Put;
        record.blob_number_segments = 11;
        record.blob_max_segment = 22;
        record.blob_total_length = 33;
    }
    static void Put(void* handle, const ISC_UCHAR* buffer, ISC_USHORT length) {
        static_cast<FakeBlob*>(handle)->calls.push_back(
            {buffer, length, std::string(reinterpret_cast<const char*>(buffer), length)});
    }
};

TEST(StrBlob, OneSegmentWithTheTextsOwnAddress) {
    for (const char* text : {"hello", "", "S\xC3\xA3o Paulo"}) {
        FakeBlob blob;
        EXPECT_EQ(StrBlob(text, &blob.record), &blob.record);
        // An assertion, not an expectation, because the lines below index the first call.
        ASSERT_EQ(blob.calls.size(), 1u);
        EXPECT_EQ(blob.calls[0].address, reinterpret_cast<const ISC_UCHAR*>(text));
        EXPECT_EQ(blob.calls[0].length, std::strlen(text));
        EXPECT_EQ(blob.calls[0].bytes, text);
        // No other field is touched.
        EXPECT_EQ(blob.record.blob_number_segments, 11);
        EXPECT_EQ(blob.record.blob_max_segment, 22);
        EXPECT_EQ(blob.record.blob_total_length, 33);
    }
}

TEST(StrBlob, NothingWithoutABlobOrText) {
    FakeBlob blob;
    EXPECT_EQ(StrBlob("x", nullptr), nullptr);
    EXPECT_EQ(StrBlob(nullptr, &blob.record), &blob.record);
    // The handle is cleared only after the null-text call, so that call is tested with an
    // otherwise usable record.
    blob.record.blob_handle = nullptr;
    EXPECT_EQ(StrBlob("x", &blob.record), &blob.record);
    EXPECT_TRUE(blob.calls.empty());
}

TEST(StrBlob, LongTextIsNotCutShort) {
    // 65,535 bytes is the longest single segment; longer text goes in several.
    for (std::size_t n : {65535u, 65536u, 140000u}) {
        std::string text(n, 'x');
        // The differing last byte makes a lost or misplaced tail visible in the comparison.
        text[n - 1] = 'y';
        FakeBlob blob;
        StrBlob(text.c_str(), &blob.record);
        std::string joined;
        for (const auto& c : blob.calls) joined += c.bytes;
        EXPECT_EQ(joined, text) << n;
        EXPECT_EQ(blob.calls.size(), (n + 65534) / 65535) << n;
    }
}

}  // namespace
