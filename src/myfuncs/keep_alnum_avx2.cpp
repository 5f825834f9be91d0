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

// A 32-byte block as the packing takes it: its two 16-byte halves (loaded
// apart: cheaper than moving the high lane, which would compete with the
// shuffles) and its kept-byte mask.
struct Block32 {
    __m128i first, second;
    unsigned mask;
};

inline Block32 LoadBlock32(const char* in) noexcept {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16)),
            static_cast<unsigned>(_mm256_movemask_epi8(AlnumBytes32(v)))};
}

// The four groups of a block, each stored at its cursor from the count of
// kept bytes before it in the mask; the last spills up to 7 bytes past the
// block's kept bytes.  Returns the cursor.
inline char* PackBlock32(const Block32& b, char* cursor) noexcept {
    const unsigned mask = b.mask;
    const __m128i group0 = _mm_shuffle_epi8(b.first, PackControl(mask & 0xFF, false));
    const __m128i group1 = _mm_shuffle_epi8(b.first, PackControl((mask >> 8) & 0xFF, true));
    const __m128i group2 = _mm_shuffle_epi8(b.second, PackControl((mask >> 16) & 0xFF, false));
    const __m128i group3 = _mm_shuffle_epi8(b.second, PackControl(mask >> 24, true));
    Store8(cursor, group0);
    Store8(cursor + _mm_popcnt_u32(mask & 0xFF), group1);
    Store8(cursor + _mm_popcnt_u32(mask & 0xFFFF), group2);
    Store8(cursor + _mm_popcnt_u32(mask & 0xFFFFFF), group3);
    return cursor + _mm_popcnt_u32(mask);
}

// PackBlock32 without the spill: each half packed in a register and only
// its kept bytes stored.
inline char* PackBlock32Exact(const Block32& b, char* cursor) noexcept {
    cursor = PackBlock16Exact(b.first, b.mask & 0xFFFF, cursor);
    return PackBlock16Exact(b.second, b.mask >> 16, cursor);
}

}  // namespace

std::size_t KeepAlnumAvx2(const char* in, std::size_t n, char* out) noexcept {
    // Each block is stored once the next one is loaded and classified: its
    // kept bytes decide whether the block may spill (keep_alnum_kernels.h).
    // Blocks are held in registers from their load on, since in place the
    // spill lands in the next block's bytes.
    char* cursor = out;
    if (n >= 32) {
        Block32 block = LoadBlock32(in);
        for (; n >= 64; n -= 32, in += 32) {
            const Block32 next = LoadBlock32(in + 32);
            cursor = static_cast<unsigned>(_mm_popcnt_u32(next.mask)) + kBitCount[block.mask >> 24] >=
                             kSlack
                         ? PackBlock32(block, cursor)
                         : PackBlock32Exact(block, cursor);
            block = next;
        }
        cursor = PackBlock32Exact(block, cursor);
        n -= 32;
        in += 32;
    }
    if (n >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        cursor = PackBlock16Exact(v, Mask16(v), cursor);
        n -= 16;
        in += 16;
    }
    return static_cast<std::size_t>(KeepAlnumTail(in, n, cursor) - out);
}

}  // namespace tav

#endif
