// keep_alnum_avx2.cpp - the AVX2 kernel of the alphanumeric filter, compiled
// with -mavx2 -mpopcnt: 32-byte blocks, one classification for four 8-byte
// groups.
#include "keep_alnum.h"
#include "keep_alnum_kernels.h"

#if TAVUDF_KEEPALNUM_X86  // elsewhere this file is empty

namespace tav {

namespace {

inline __m256i AlnumBytes32(__m256i v) noexcept {
    const __m256i digit =
        _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0x80 + 10)),
                          _mm256_add_epi8(v, _mm256_set1_epi8(static_cast<char>(0x80 - '0'))));
    const __m256i letter = _mm256_cmpgt_epi8(
        _mm256_set1_epi8(static_cast<char>(0x80 + 26)),
        _mm256_add_epi8(_mm256_or_si256(v, _mm256_set1_epi8(0x20)),
                        _mm256_set1_epi8(static_cast<char>(0x80 - 'a'))));
    return _mm256_or_si256(digit, letter);
}

// The kept-byte mask of the 32-byte block at in.
inline unsigned Mask32(const char* in) noexcept {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    return static_cast<unsigned>(_mm256_movemask_epi8(AlnumBytes32(v)));
}

// The 32-byte block at in with its mask: the four groups, each stored at its
// cursor from the count of kept bytes before it in the mask; the last
// spills up to 7 bytes past the block's kept bytes (kept, the mask's count).
// Returns the cursor.
inline char* PackBlock32(const char* in, unsigned mask, unsigned kept, char* cursor) noexcept {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i group0 = _mm_shuffle_epi8(first, PackControl(mask & 0xFF, false));
    const __m128i group1 = _mm_shuffle_epi8(first, PackControl((mask >> 8) & 0xFF, true));
    const __m128i group2 = _mm_shuffle_epi8(second, PackControl((mask >> 16) & 0xFF, false));
    const __m128i group3 = _mm_shuffle_epi8(second, PackControl(mask >> 24, true));
    Store8(cursor, group0);
    Store8(cursor + _mm_popcnt_u32(mask & 0xFF), group1);
    Store8(cursor + _mm_popcnt_u32(mask & 0xFFFF), group2);
    Store8(cursor + _mm_popcnt_u32(mask & 0xFFFFFF), group3);
    return cursor + kept;
}

// PackBlock32 without the spill: each half packed in a register and only
// its kept bytes stored.  Out of line: the loop takes it only where text is
// sparse, and inlined it crowds the loop.
__attribute__((noinline)) char* PackBlock32Exact(const char* in, unsigned mask, char* cursor) noexcept {
    cursor = PackBlock16Exact(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), mask & 0xFFFF,
                              cursor);
    return PackBlock16Exact(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16)), mask >> 16,
                            cursor);
}

}  // namespace

std::size_t KeepAlnumAvx2(const char* in, std::size_t n, char* out) noexcept {
    // Each block is stored once the next one is classified: its kept bytes
    // decide whether the block may spill (keep_alnum_kernels.h).
    char* cursor = out;
    if (n >= 32) {
        unsigned mask = Mask32(in);
        unsigned kept = static_cast<unsigned>(_mm_popcnt_u32(mask));
        for (; n >= 64; n -= 32, in += 32) {
            const unsigned next = Mask32(in + 32);
            const auto nextKept = static_cast<unsigned>(_mm_popcnt_u32(next));
            cursor = nextKept >= kSlack ? PackBlock32(in, mask, kept, cursor)
                                        : PackBlock32Exact(in, mask, cursor);
            mask = next;
            kept = nextKept;
        }
        cursor = PackBlock32Exact(in, mask, cursor);
        n -= 32;
        in += 32;
        // Done with the 256-bit registers: their upper halves cleared, so
        // that SSE code run next pays no transition (GCC leaves this out
        // once the function calls the out-of-line exact path).
        _mm256_zeroupper();
    }
    if (n >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        cursor = PackBlock16Exact(v, Mask16(in), cursor);
        n -= 16;
        in += 16;
    }
    return static_cast<std::size_t>(KeepAlnumTail(in, n, cursor) - out);
}

}  // namespace tav

#endif
