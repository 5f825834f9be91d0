// segments.h - text into blob segments, as StrBlob writes it.
#ifndef TAVUDF_MYFUNCS_SEGMENTS_H
#define TAVUDF_MYFUNCS_SEGMENTS_H

#include <cstddef>

namespace tav {

// The longest segment a blob takes: its length travels as 16 bits.
constexpr std::size_t kMaxSegment = 65535;

// Hands the n bytes at text to put(bytes, length) in order, as few segments
// as the 16-bit length allows: one for any text under 64 KiB (an empty text
// is one empty segment), a longer one in kMaxSegment-byte segments rather
// than cut short.  Every byte goes as it is, NUL included.
template <typename Put>
inline void PutSegments(const unsigned char* text, std::size_t n, Put&& put) {
    for (;;) {
        const std::size_t chunk = n < kMaxSegment ? n : kMaxSegment;
        put(text, static_cast<unsigned short>(chunk));
        text += chunk;
        n -= chunk;
        if (n == 0) break;
    }
}

}  // namespace tav

#endif  // TAVUDF_MYFUNCS_SEGMENTS_H
