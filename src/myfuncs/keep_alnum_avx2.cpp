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

}  // namespace

std::size_t KeepAlnumAvx2(const char* in, std::size_t n, char* out) noexcept {
    // The cursor of each group from the count of kept bytes before it in
    // the block's mask.
    char* cursor = out;
    for (; n >= 32; n -= 32, in += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(AlnumBytes32(v)));
        const __m128i first = _mm256_castsi256_si128(v);
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i group0 = _mm_shuffle_epi8(first, PackControl(mask & 0xFF, false));
        const __m128i group1 = _mm_shuffle_epi8(first, PackControl((mask >> 8) & 0xFF, true));
        const __m128i group2 = _mm_shuffle_epi8(second, PackControl((mask >> 16) & 0xFF, false));
        const __m128i group3 = _mm_shuffle_epi8(second, PackControl(mask >> 24, true));
        Store8(cursor, group0);
        Store8(cursor + _mm_popcnt_u32(mask & 0xFF), group1);
        Store8(cursor + _mm_popcnt_u32(mask & 0xFFFF), group2);
        Store8(cursor + _mm_popcnt_u32(mask & 0xFFFFFF), group3);
        cursor += _mm_popcnt_u32(mask);
    }
    if (n >= 16) {
        cursor = PackBlock16(in, cursor);
        n -= 16;
        in += 16;
    }
    return static_cast<std::size_t>(KeepAlnumTail(in, n, cursor) - out);
}

}  // namespace tav

#endif
