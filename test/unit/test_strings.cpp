// Limpa and StrBlob.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "myfuncs.h"

namespace {

// The plain byte loop the filter must agree with.
std::string ReferenceFilter(const std::string& s) {
    // Bytes are taken as unsigned and tested against fixed ASCII ranges, so the locale has no say
    // and values from 0x80 up are dropped.
    std::string out;
    for (unsigned char c : s)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            out += static_cast<char>(c);
    return out;
}

std::string CallLimpa(const std::string& in) {
    // The buffer holds the longest possible result, every byte kept plus the terminator. No
    // filtered text contains '#', so a terminator written too late leaves one in the result.
    std::vector<char> out(in.size() + 1, '#');
    EXPECT_EQ(Limpa(in.c_str(), out.data()), out.data());
    return std::string(out.data());
}

// Besides ordinary text, one case holds the neighbours of the accepted ranges: '/' and ':' around
// the digits, '@' and '[' around the capitals, '`' and '{' around the small letters.
TEST(Limpa, Cases) {
    const struct {
        std::string in, want;
    } cases[] = {
        {"", ""},
        {"123.456.789-09", "12345678909"},
        {"Ab-12 cd", "Ab12cd"},
        {"S\xE3o Paulo", "SoPaulo"},      // single-byte: 0xE3 is one byte
        {"S\xC3\xA3o Paulo", "SoPaulo"},  // UTF-8: two bytes
        {" -./", ""},
        {"\x7F\x80\xFF\xC0\xE0zZ09/:@[`{", "zZ09"},  // around each range's ends
        {"\xE2\x82\xAC 10,00", "1000"},               // euro sign
    };
    for (const auto& c : cases) EXPECT_EQ(CallLimpa(c.in), c.want) << c.in;
}

TEST(Limpa, EveryByteValue) {
    // Starts at 1 because a zero byte would end the C string and leave nothing to filter.
    for (int b = 1; b < 256; ++b) {
        const std::string in(1, static_cast<char>(b));
        EXPECT_EQ(CallLimpa(in), ReferenceFilter(in)) << b;
    }
}

TEST(Limpa, InPlaceAndNullInput) {
    // An array rather than a pointer to a literal, since the result is written over the input.
    char s[] = "a-b";
    EXPECT_EQ(Limpa(s, s), s);
    EXPECT_STREQ(s, "ab");

    // Filled beforehand so that the empty result proves a terminator was written for null input.
    char out[4] = "xyz";
    EXPECT_EQ(Limpa(nullptr, out), out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Limpa("abc", nullptr), nullptr);
}

TEST(Limpa, RandomBytesAgainstByteLoop) {
    std::mt19937 rng(7);
    // Zero is left out of the byte range so that each text reaches its full length; a length of 0
    // also tests empty input.
    std::uniform_int_distribution<int> byte(1, 255), len(0, 300);
    for (int i = 0; i < 20000; ++i) {
        std::string s(static_cast<std::size_t>(len(rng)), ' ');
        for (char& c : s) c = static_cast<char>(byte(rng));
        const std::string want = ReferenceFilter(s);
        ASSERT_EQ(CallLimpa(s), want);
        std::vector<char> inPlace(s.begin(), s.end());
        // The copy made from the iterators has no terminator, and both the call and the string
        // built from its result need one.
        inPlace.push_back('\0');
        Limpa(inPlace.data(), inPlace.data());
        ASSERT_EQ(std::string(inPlace.data()), want);
    }
}

// A blob-callback record that records every put_segment call.
struct FakeBlob {
    struct Call {
        const ISC_UCHAR* address;
        ISC_USHORT length;
        std::string bytes;
    };
    std::vector<Call> calls;
    blobcallback record{};

    // Put finds its way back through the handle, which holds this object's address, so the object
    // must not be copied or moved while its record is in use.
    FakeBlob() {
        record.blob_handle = this;
        record.blob_put_segment = &Put;
        record.blob_number_segments = 11;
        record.blob_max_segment = 22;
        record.blob_total_length = 33;
    }
    // Static, so that it fits a plain function pointer. The bytes are copied during the call, by
    // length rather than up to a NUL.
    static void Put(void* handle, const ISC_UCHAR* buffer, ISC_USHORT length) {
        static_cast<FakeBlob*>(handle)->calls.push_back(
            {buffer, length, std::string(reinterpret_cast<const char*>(buffer), length)});
    }
};

TEST(StrBlob, OneSegmentWithTheTextsOwnAddress) {
    // The empty text must still produce a call, of length 0, and the accented one counts bytes: 10
    // for 9 characters.
    for (const char* text : {"hello", "", "S\xC3\xA3o Paulo"}) {
        FakeBlob blob;
        EXPECT_EQ(StrBlob(text, &blob.record), &blob.record);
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
    blob.record.blob_handle = nullptr;
    EXPECT_EQ(StrBlob("x", &blob.record), &blob.record);
    // One recorder serves the three calls above, so this covers them together.
    EXPECT_TRUE(blob.calls.empty());
}

TEST(StrBlob, LongTextIsNotCutShort) {
    // 65,535 bytes is the longest single segment; longer text goes in several.
    for (std::size_t n : {65535u, 65536u, 140000u}) {
        std::string text(n, 'x');
        text[n - 1] = 'y';
        FakeBlob blob;
        StrBlob(text.c_str(), &blob.record);
        std::string joined;
        for (const auto& c : blob.calls) joined += c.bytes;
        EXPECT_EQ(joined, text) << n;
        // Rounded up: 140,000 bytes make two full segments and one of 8,930, so 3.
        EXPECT_EQ(blob.calls.size(), (n + 65534) / 65535) << n;
    }
}

}  // namespace
