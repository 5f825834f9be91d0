// StrBlob on arbitrary text: the segments written, in order, are the text's
// own bytes, one segment for text under 64 KiB; a null record, handle or
// callback gets no call; no other field of the record is touched.
//
// Input: byte 0 picks the record's state (bits 0-1) and whether the text is
// stretched (bits 2 and 3 both set) to around a multiple of 65,535 bytes
// (bytes 1 and 2 say where); the rest is the text, up to its first NUL.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "myfuncs.h"
#include "tavUDF.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_strblob: %s\n", what);
    std::abort();
}

struct Segment {
    const ISC_UCHAR* buffer;
    ISC_USHORT length;
};

struct Recorder {
    std::vector<Segment> segments;
};

void Put(void* handle, const ISC_UCHAR* buffer, ISC_USHORT length) {
    static_cast<Recorder*>(handle)->segments.push_back(Segment{buffer, length});
}
short Get(void*, ISC_UCHAR*, ISC_USHORT, ISC_USHORT*) { Fail("blob_get_segment called"); }
ISC_LONG Seek(void*, ISC_USHORT, ISC_LONG) { Fail("blob_lseek called"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t mode = size > 0 ? data[0] : 0;
    const std::uint8_t at1 = size > 1 ? data[1] : 0, at2 = size > 2 ? data[2] : 0;
    std::string text;
    for (std::size_t i = 3; i < size && data[i] != 0; ++i) text += static_cast<char>(data[i]);
    if ((mode & 12) == 12 && !text.empty()) {
        // Around 65,535 or 131,070 bytes: the longest single segment and beyond.
        const long target = 65535L * (1 + (at1 & 1)) + static_cast<std::int8_t>(at2);
        const std::string unit = text;
        text.resize(static_cast<std::size_t>(target));
        for (std::size_t i = unit.size(); i < text.size(); i += unit.size())
            std::memcpy(&text[i], unit.data(), std::min(unit.size(), text.size() - i));
    }
    std::unique_ptr<char[]> buffer(new char[text.size() + 1]);
    std::memcpy(buffer.get(), text.c_str(), text.size() + 1);

    Recorder recorder;
    std::unique_ptr<blobcallback> blob(new blobcallback);
    blob->blob_get_segment = &Get;
    blob->blob_handle = &recorder;
    blob->blob_number_segments = 0x11111111;
    blob->blob_max_segment = 0x22222222;
    blob->blob_total_length = 0x33333333;
    blob->blob_put_segment = &Put;
    blob->blob_lseek = &Seek;
    const unsigned state = mode & 3;  // 0: ready, 1: no record, 2: no handle, 3: no callback
    if (state == 2) blob->blob_handle = nullptr;
    if (state == 3) blob->blob_put_segment = nullptr;
    const blobcallback before = *blob;
    BLOBCALLBACK arg = state == 1 ? nullptr : blob.get();

    if (StrBlob(buffer.get(), arg) != arg) Fail("returned another address");
    if (std::memcmp(&before, blob.get(), sizeof before) != 0) Fail("record changed");
    if (std::memcmp(buffer.get(), text.c_str(), text.size() + 1) != 0) Fail("text changed");
    if (state != 0) {
        if (!recorder.segments.empty()) Fail("a call without a blob to write");
    } else {
        const std::size_t n = text.size();
        const std::size_t calls = n == 0 ? 1 : (n + 65534) / 65535;
        if (recorder.segments.size() != calls) Fail("wrong number of segments");
        std::size_t offset = 0;
        for (const Segment& s : recorder.segments) {
            if (s.buffer != reinterpret_cast<const ISC_UCHAR*>(buffer.get()) + offset)
                Fail("segment not the text's own bytes, in order");
            if (s.length == 0 && n != 0) Fail("empty segment");
            offset += s.length;
        }
        if (offset != n) Fail("segments do not add up to the text");
    }
    recorder.segments.clear();
    if (StrBlob(nullptr, blob.get()) != blob.get() || !recorder.segments.empty())
        Fail("null text");
    return 0;
}
