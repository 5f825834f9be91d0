// keep_alnum_ssse3.cpp - the SSSE3 kernel of the alphanumeric filter,
// compiled with -mssse3: 16-byte blocks packed with a byte shuffle.
#include "keep_alnum.h"
#include "keep_alnum_kernels.h"

#if TAVUDF_KEEPALNUM_X86  // elsewhere this file is empty

namespace tav {

std::size_t KeepAlnumSsse3(const char* in, std::size_t n, char* out) noexcept {
    // Each block is stored once the next one is classified: its kept bytes
    // decide whether the block may spill (keep_alnum_kernels.h).
    char* cursor = out;
    if (n >= 16) {
        unsigned mask = Mask16(in);
        for (; n >= 32; n -= 16, in += 16) {
            const unsigned next = Mask16(in + 16);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            cursor = Kept16(next) + kBitCount[mask >> 8] >= kSlack
                         ? PackBlock16(v, mask, cursor)
                         : PackBlock16Exact(v, mask, cursor);
            mask = next;
        }
        cursor = PackBlock16Exact(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), mask, cursor);
        n -= 16;
        in += 16;
    }
    return static_cast<std::size_t>(KeepAlnumTail(in, n, cursor) - out);
}

}  // namespace tav

#endif
