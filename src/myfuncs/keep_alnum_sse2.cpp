// keep_alnum_sse2.cpp - the SSE2 kernel of the alphanumeric filter,
// compiled with -msse2.
#include "keep_alnum.h"
#include "keep_alnum_kernels.h"

#if TAVUDF_KEEPALNUM_X86  // elsewhere this file is empty

namespace tav {

std::size_t KeepAlnumSse2(const char* in, std::size_t n, char* out) noexcept {
    // Without a byte shuffle the vector unit only classifies: a block that
    // is all kept is copied whole, one with nothing kept is skipped, and a
    // mixed one is packed byte by byte from its mask.
    char* const start = out;
    for (; n >= 16; n -= 16, in += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(AlnumBytes16(v)));
        if (mask == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
            out += 16;
        } else if (mask != 0) {
            for (unsigned i = 0; i < 16; ++i) {
                *out = in[i];
                out += (mask >> i) & 1u;
            }
        }
    }
    return static_cast<std::size_t>(KeepAlnumTail(in, n, out) - start);
}

}  // namespace tav

#endif
