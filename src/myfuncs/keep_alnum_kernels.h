// keep_alnum_kernels.h - pieces shared by the kernels of the alphanumeric
// filter (keep_alnum*.cpp); not part of the module's interface.
//
// Every definition has internal linkage: each kernel's file is compiled for
// its own instruction set, and an inline function shared by name between
// them could be linked as another file's instance, with instructions the
// processor may lack.
//
// Every kernel stores only at or before the position it has last read, so
// out may be in, and writes nothing from out + n on nor past out + the
// count kept: the result and the NUL after it fit where the output ends.
#ifndef TAVUDF_MYFUNCS_KEEP_ALNUM_KERNELS_H
#define TAVUDF_MYFUNCS_KEEP_ALNUM_KERNELS_H

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tav {
namespace {

inline bool IsAsciiAlnum(unsigned char c) noexcept {
    return static_cast<unsigned char>(c - '0') < 10 ||
           static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}

// The byte loop over n bytes; returns the cursor.  Each byte is read before
// anything is stored at or after its position; the store is unconditional
// and only the cursor moves conditionally, which keeps the loop free of
// unpredictable branches.
inline char* KeepAlnumTail(const char* in, std::size_t n, char* out) noexcept {
    for (const char* end = in + n; in != end; ++in) {
        const auto c = static_cast<unsigned char>(*in);
        *out = static_cast<char>(c);
        out += IsAsciiAlnum(c);
    }
    return out;
}

#if defined(__SSE2__)
// The vector kernels classify whole 16- or 32-byte blocks inside the n
// bytes and finish the last bytes with the byte loop.
//
// Classification: a byte c is a digit when c - '0' < 10 unsigned, a letter
// when (c | 0x20) - 'a' < 26 unsigned.  SSE2 only compares signed bytes, so
// both differences are taken with 0x80 added, which turns the unsigned test
// into a signed one against -128 + bound.

// 0xFF in each byte of v that is an ASCII letter or digit, else 0.
inline __m128i AlnumBytes16(__m128i v) noexcept {
    const __m128i digit =
        _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - '0'))),
                       _mm_set1_epi8(static_cast<char>(0x80 + 10)));
    const __m128i letter =
        _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)),
                                    _mm_set1_epi8(static_cast<char>(0x80 - 'a'))),
                       _mm_set1_epi8(static_cast<char>(0x80 + 26)));
    return _mm_or_si128(digit, letter);
}
#endif

#if defined(__SSSE3__)
// Packing (SSSE3 and AVX2): the mask of kept bytes of each 8-byte group
// selects a row of kPack, holding the positions of the kept bytes of a low
// group in its first eight bytes and those of a high group (positions 8 to
// 15) in its last eight.  One byte shuffle of the 16-byte lane with such a
// row moves the group's kept bytes to the front; those 8 bytes are stored at
// the output cursor, which then advances by the group's count of kept bytes.
// 8-byte groups keep the rows to 4 KiB; wider stores or fewer of them do
// not pay: the stores, not the classification, bound the loop.
//
// A group's store reaches 8 bytes from its cursor, and the cursor is never
// ahead of the group's first byte, so no store passes the end of the block
// being read: in place, nothing unread is overwritten.  Past the block's
// kept bytes the last store reaches by 7 less the last group's count.  The
// output may be exactly as long as the result and its NUL, so a block's
// groups are stored so only when the next block, classified first, keeps
// enough bytes to be written over the spill (with the last group's, at
// least kSlack), the result then ending past it; otherwise the block is
// packed in a register and only its kept bytes are stored.

constexpr unsigned kSlack = 7;

struct PackRow {
    alignas(16) unsigned char index[16];
};

// 256 rows and one of padding: the high half of row 255 is read as the low
// half of a 16-byte load.
constexpr std::array<PackRow, 257> MakePackRows() {
    std::array<PackRow, 257> rows{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned k = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if (m & (1u << bit)) {
                rows[m].index[k] = static_cast<unsigned char>(bit);
                rows[m].index[8 + k] = static_cast<unsigned char>(bit + 8);
                ++k;
            }
        for (; k < 8; ++k) rows[m].index[k] = rows[m].index[8 + k] = 0x80;  // a zero byte
    }
    return rows;
}

constexpr std::array<unsigned char, 256> MakeBitCounts() {
    std::array<unsigned char, 256> counts{};
    for (unsigned m = 0; m < 256; ++m)
        for (unsigned bit = 0; bit < 8; ++bit)
            counts[m] = static_cast<unsigned char>(counts[m] + ((m >> bit) & 1u));
    return counts;
}

constexpr std::array<PackRow, 257> kPack = MakePackRows();
constexpr std::array<unsigned char, 256> kBitCount = MakeBitCounts();

// The 16-byte shuffle control of a low (high = false) or high 8-byte group.
inline __m128i PackControl(unsigned mask8, bool high) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPack[mask8].index + (high ? 8 : 0)));
}

inline void Store8(char* out, __m128i v) noexcept {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), v);
}

// Kept bytes of a 16-byte mask.
inline unsigned Kept16(unsigned mask) noexcept { return kBitCount[mask & 0xFF] + kBitCount[mask >> 8]; }

// The kept-byte mask of the 16-byte block at in.
inline unsigned Mask16(const char* in) noexcept {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    return static_cast<unsigned>(_mm_movemask_epi8(AlnumBytes16(v)));
}

// One 16-byte block v with its mask: both groups packed and stored at out,
// spilling up to 7 bytes past the kept ones; returns the cursor.
inline char* PackBlock16(__m128i v, unsigned mask, char* out) noexcept {
    const unsigned low = mask & 0xFF, high = mask >> 8;
    Store8(out, _mm_shuffle_epi8(v, PackControl(low, false)));
    out += kBitCount[low];
    Store8(out, _mm_shuffle_epi8(v, PackControl(high, true)));
    return out + kBitCount[high];
}

// Rows of byte positions for a shuffle that moves a register's bytes down
// by s (row s: s, s + 1, ..., 15, then zero bytes), s from 0 to 16.
constexpr std::array<PackRow, 17> MakeShiftRows() {
    std::array<PackRow, 17> rows{};
    for (unsigned s = 0; s <= 16; ++s)
        for (unsigned i = 0; i < 16; ++i)
            rows[s].index[i] = static_cast<unsigned char>(s + i < 16 ? s + i : 0x80);
    return rows;
}
constexpr std::array<PackRow, 17> kShiftDown = MakeShiftRows();

// v's bytes moved down by s (0 to 16) bytes, zeros shifted in at the top.
inline __m128i ShiftDown(__m128i v, unsigned s) noexcept {
    return _mm_shuffle_epi8(
        v, _mm_load_si128(reinterpret_cast<const __m128i*>(kShiftDown[s].index)));
}

// v's bytes moved up by s (0 to 8) bytes, zeros shifted in at the bottom:
// the shuffle control is read from 8 - s bytes into kUp.
inline __m128i ShiftUpToEight(__m128i v, unsigned s) noexcept {
    alignas(16) static constexpr unsigned char kUp[24] = {
        0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0, 1, 2,  3,
        4,    5,    6,    7,    8,    9,    10,   11,   12, 13, 14, 15};
    return _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kUp + 8 - s)));
}

// The first n (0 to 16) bytes of v stored at out, nothing more: two stores
// of a width that n reaches, overlapping in the middle, as a C library's
// memcpy copies short runs (without calling it, and without the stall of
// reloading bytes just stored piecewise).
inline void StoreFirst(char* out, __m128i v, unsigned n) noexcept {
    if (n == 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    } else if (n >= 8) {
        Store8(out, v);
        Store8(out + n - 8, ShiftDown(v, n - 8));
    } else if (n >= 4) {
        const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
        const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(ShiftDown(v, n - 4)));
        __builtin_memcpy(out, &first, 4);
        __builtin_memcpy(out + n - 4, &last, 4);
    } else if (n > 0) {
        const auto bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
        out[0] = static_cast<char>(bytes);
        out[n / 2] = static_cast<char>(bytes >> (8 * (n / 2)));
        out[n - 1] = static_cast<char>(bytes >> (8 * (n - 1)));
    }
}

// The kept bytes of a 16-byte block, contiguous at the front of a register
// (zeros after them), and their count.
inline __m128i PackedBlock16(__m128i v, unsigned mask, unsigned& kept) noexcept {
    const unsigned low = mask & 0xFF, high = mask >> 8;
    // Each group's 8 bytes, the upper half of the register cleared (the
    // rows' other halves select bytes too).
    const __m128i lowGroup = _mm_move_epi64(_mm_shuffle_epi8(v, PackControl(low, false)));
    const __m128i highGroup = _mm_move_epi64(_mm_shuffle_epi8(v, PackControl(high, true)));
    kept = kBitCount[low] + kBitCount[high];
    return _mm_or_si128(lowGroup, ShiftUpToEight(highGroup, kBitCount[low]));
}

// PackBlock16 without the spill: nothing is written past the kept bytes.
inline char* PackBlock16Exact(__m128i v, unsigned mask, char* out) noexcept {
    unsigned kept;
    const __m128i packed = PackedBlock16(v, mask, kept);
    StoreFirst(out, packed, kept);
    return out + kept;
}
#endif

}  // namespace
}  // namespace tav

#endif  // TAVUDF_MYFUNCS_KEEP_ALNUM_KERNELS_H
