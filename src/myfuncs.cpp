// myfuncs.cpp - the four SQL functions and their date-time operations.
#include "myfuncs.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#if TAVUDF_KEEPALNUM_X86
#include <immintrin.h>
#if defined(__GLIBC__) && defined(__GLIBC_PREREQ)
#if __GLIBC_PREREQ(2, 33)
#define _Bool bool  // the header spells C's boolean type, which clang++ rejects
#include <sys/platform/x86.h>
#undef _Bool
#define TAVUDF_CPU_GLIBC 1
#endif
#endif
#if !defined(TAVUDF_CPU_GLIBC) && defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
#endif
#ifndef TAVUDF_CPU_GLIBC
#define TAVUDF_CPU_GLIBC 0
#endif

#include "fb_descriptors.h"

namespace tav {

// ===========================================================================
// Powers

Extended IntegralPower(Extended base, std::int32_t n) noexcept {
    Extended result = 1;
    if (n == 0) return result;
    // |n| without overflow, also for INT32_MIN.
    std::uint32_t a = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    Extended x = base;
    for (;;) {
        const bool bit = (a & 1u) != 0;
        a >>= 1;
        if (bit) result = result * x;
        if (a == 0) break;
        x = x * x;  // no squaring after the last bit
    }
    if (n < 0) result = 1 / result;
    return result;
}

namespace {

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// The x87 operations of the general case, each one instruction, under the
// calling thread's control word.

inline Extended X87Ln2() noexcept {  // ln 2
    Extended r;
    __asm__("fldln2" : "=t"(r));
    return r;
}

inline Extended X87Log2e() noexcept {  // log2 e
    Extended r;
    __asm__("fldl2e" : "=t"(r));
    return r;
}

inline Extended X87Yl2x(Extended y, Extended x) noexcept {  // y * log2(x)
    Extended r;
    __asm__("fyl2x" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
    return r;
}

inline Extended X87Rndint(Extended x) noexcept {  // x rounded to an integer
    Extended r;
    __asm__("frndint" : "=t"(r) : "0"(x));
    return r;
}

inline Extended X87F2xm1(Extended x) noexcept {  // 2^x - 1, |x| <= 1
    Extended r;
    __asm__("f2xm1" : "=t"(r) : "0"(x));
    return r;
}

inline Extended X87Scale(Extended x, Extended k) noexcept {  // x * 2^trunc(k)
    Extended r;
    __asm__("fscale" : "=t"(r) : "0"(x), "u"(k));
    return r;
}

// e^(exponent * ln(base)) as 2^t, t split into its nearest integer and the rest.
inline Extended GeneralPower(Extended base, Extended exponent) noexcept {
    const Extended x = exponent * X87Yl2x(X87Ln2(), base);
    const Extended t = x * X87Log2e();
    const Extended k = X87Rndint(t);
    const Extended f = t - k;  // infinite t: inf - inf = NaN
    return X87Scale(X87F2xm1(f) + 1, k);
}
#else
// Portable form of the same steps for targets without an x87 unit.
inline Extended GeneralPower(Extended base, Extended exponent) noexcept {
    const Extended ln2 = 0.693147180559945309417232121458176568L;
    const Extended log2e = 1.442695040888963407359924681001892137L;
    const Extended x = exponent * (ln2 * std::log2(base));
    const Extended t = x * log2e;
    const Extended k = std::nearbyint(t);
    const Extended f = t - k;
    if (!std::isfinite(k)) return f;  // NaN, as on the x87 unit
    const Extended clamped = k > 100000 ? 100000 : (k < -100000 ? -100000 : k);
    return std::scalbn(std::exp2(f), static_cast<int>(clamped));
}
#endif

}  // namespace

namespace {

// The rules of RealPower on operands of type T.  Power instantiates them for
// the doubles it read: widening to Extended is exact and changes no
// comparison or truncation, and converting a double rather than an Extended
// to an integer leaves the x87 control word alone (which that conversion
// would switch twice).
template <typename T>
inline Extended PowerRules(T base, T exponent) noexcept {
    if (exponent == 0) return 1;                   // also 0^0 and NaN^0
    if (base == 0 && exponent > 0) return 0;       // +0
    if (std::fabs(exponent) <= T(2147483647.0)) {  // false for NaN and infinities
        const std::int32_t n = static_cast<std::int32_t>(exponent);
        if (static_cast<T>(n) == exponent) return IntegralPower(base, n);
    }
    return GeneralPower(base, exponent);
}

}  // namespace

Extended RealPower(Extended base, Extended exponent) noexcept {
    return PowerRules(base, exponent);
}

// ===========================================================================
// Date-time values

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int32_t kDaysTo18991230 = 693594;  // from 1 Jan year 1 = day 1
constexpr std::uint32_t kIscDateOffset = 15018;   // 17 Nov 1858 -> 30 Dec 1899
constexpr std::uint32_t kUnitsPerHour = 36000000;
constexpr std::uint32_t kUnitsPerMinute = 600000;
constexpr std::uint32_t kUnitsPerSecond = 10000;

constexpr bool IsLeapYear(std::uint32_t y) noexcept {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Days before the first of each month in a common year.
constexpr std::uint16_t kDaysBeforeMonth[13] = {0,   31,  59,  90,  120, 151, 181,
                                                212, 243, 273, 304, 334, 365};

constexpr std::uint16_t DaysInMonth(std::uint32_t year, std::uint32_t month) noexcept {
    return static_cast<std::uint16_t>(kDaysBeforeMonth[month] - kDaysBeforeMonth[month - 1] +
                                      (month == 2 && IsLeapYear(year) ? 1 : 0));
}

// x rounded to the nearest integer, ties to even, whatever the rounding mode.
// False for NaN and for magnitudes that do not fit 64 bits.
inline bool RoundToInt64(double x, std::int64_t& out) noexcept {
    if (!(std::fabs(x) < 9223372036854775808.0)) return false;
    const std::int64_t t = static_cast<std::int64_t>(x);  // toward zero
    const double frac = x - static_cast<double>(t);       // exact below 2^52
    std::int64_t r = t;
    if (frac > 0.5 || (frac == 0.5 && (t & 1))) ++r;
    else if (frac < -0.5 || (frac == -0.5 && (t & 1))) --r;
    out = r;
    return true;
}

// Splits value into a day (toward zero) and the millisecond of that day.
inline void SplitValue(DateTimeValue value, std::int64_t& day, std::int64_t& msOfDay) noexcept {
    std::int64_t total;
    if (!RoundToInt64(value * static_cast<double>(kMsPerDay), total)) total = 0;
    if (total >= 0) {
        day = total / kMsPerDay;
        msOfDay = total % kMsPerDay;
    } else {
        // |total| < 2^63 here, so its negation cannot overflow.
        const std::int64_t magnitude = -total;
        day = -(magnitude / kMsPerDay);
        msOfDay = magnitude % kMsPerDay;
    }
}

// Whole part of value toward zero, or 0 where it does not fit 64 bits.
inline std::int64_t WholeDays(DateTimeValue value) noexcept {
    if (!(std::fabs(value) < 9223372036854775808.0)) return 0;
    return static_cast<std::int64_t>(value);
}

}  // namespace

bool TryDateFromParts(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                      DateTimeValue& value) noexcept {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    const std::int32_t y = year - 1;
    const std::int32_t dayOfYear =
        kDaysBeforeMonth[month - 1] + (month > 2 && IsLeapYear(year) ? 1 : 0) + day;
    value = static_cast<DateTimeValue>(y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear -
                                       kDaysTo18991230);
    return true;
}

DateTimeValue DateFromParts(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    DateTimeValue value;
    if (!TryDateFromParts(year, month, day, value))
        throw ConvertError("Invalid argument to date encode");
    return value;
}

bool TryTimeFromParts(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                      std::uint16_t millisecond, DateTimeValue& value) noexcept {
    if (hour > 23 || minute > 59 || second > 59 || millisecond > 999) return false;
    const std::int32_t ms = hour * 3600000 + minute * 60000 + second * 1000 + millisecond;
    value = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    return true;
}

DateTimeValue TimeFromParts(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                            std::uint16_t millisecond) {
    DateTimeValue value;
    if (!TryTimeFromParts(hour, minute, second, millisecond, value))
        throw ConvertError("Invalid argument to time encode");
    return value;
}

void DateToParts(DateTimeValue value, std::uint16_t& year, std::uint16_t& month,
                 std::uint16_t& day) noexcept {
    std::int64_t whole, msOfDay;
    SplitValue(value, whole, msOfDay);
    year = month = day = 0;
    const std::int64_t count = whole + kDaysTo18991230;  // 1 Jan year 1 is 1
    if (count <= 0) return;

    // Whole 400-year cycles first, then centuries, 4-year spans and years;
    // the last century of a cycle and the last year of a span are one day
    // longer, which the clamps to 3 absorb.
    std::int64_t n = count - 1;
    const std::int64_t cycles = n / 146097;
    n %= 146097;
    std::int64_t centuries = n / 36524;
    if (centuries == 4) centuries = 3;
    n -= centuries * 36524;
    const std::int64_t spans = n / 1461;
    n %= 1461;
    std::int64_t years = n / 365;
    if (years == 4) years = 3;
    n -= years * 365;

    const std::int64_t y = cycles * 400 + centuries * 100 + spans * 4 + years + 1;
    if (y > 65535) return;  // no 16-bit year for it: reported as no date

    std::uint32_t m = 1;
    while (n >= DaysInMonth(static_cast<std::uint32_t>(y), m)) {
        n -= DaysInMonth(static_cast<std::uint32_t>(y), m);
        ++m;
    }
    year = static_cast<std::uint16_t>(y);
    month = static_cast<std::uint16_t>(m);
    day = static_cast<std::uint16_t>(n + 1);
}

void TimeToParts(DateTimeValue value, std::uint16_t& hour, std::uint16_t& minute,
                 std::uint16_t& second, std::uint16_t& millisecond) noexcept {
    std::int64_t whole, m;
    SplitValue(value, whole, m);
    hour = static_cast<std::uint16_t>(m / 3600000);
    minute = static_cast<std::uint16_t>((m / 60000) % 60);
    second = static_cast<std::uint16_t>((m % 60000) / 1000);
    millisecond = static_cast<std::uint16_t>(m % 1000);
}

DateTimeValue WithTimeOfDay(DateTimeValue value, DateTimeValue time) noexcept {
    const DateTimeValue whole = std::trunc(value);
    const DateTimeValue fraction = std::fabs(time - std::trunc(time));
    return whole >= 0 ? whole + fraction : whole - fraction;
}

DateTimeValue IscTimestampToDateTime(const ISC_TIMESTAMP* timestamp) noexcept {
    // 32-bit wrap-around arithmetic, defined for every day number.
    const std::int32_t days = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(timestamp->timestamp_date) - kIscDateOffset);
    const DateTimeValue day = static_cast<DateTimeValue>(days);

    const std::uint32_t t = timestamp->timestamp_time;
    const auto hour = static_cast<std::uint16_t>(t / kUnitsPerHour);
    const auto minute = static_cast<std::uint16_t>((t / kUnitsPerMinute) % 60);
    const auto second = static_cast<std::uint16_t>((t / kUnitsPerSecond) % 60);
    const auto millisecond = static_cast<std::uint16_t>((t % kUnitsPerSecond) / 10);

    DateTimeValue fraction;
    if (!TryTimeFromParts(hour, minute, second, millisecond, fraction))
        return day + 0.0;  // invalid time of day: the date at midnight
    return day >= 0 ? day + fraction : day - fraction;
}

void DateTimeToIscTimestamp(ISC_TIMESTAMP* timestamp, DateTimeValue value) noexcept {
    std::uint16_t hour, minute, second, millisecond;
    TimeToParts(value, hour, minute, second, millisecond);
    const auto whole = static_cast<std::uint32_t>(WholeDays(value));  // low 32 bits
    timestamp->timestamp_date = static_cast<ISC_DATE>(whole + kIscDateOffset);
    timestamp->timestamp_time = hour * kUnitsPerHour + minute * kUnitsPerMinute +
                                second * kUnitsPerSecond + millisecond * 10u;
}

int DayOfMonth(ISC_DATE date) noexcept {
    // Days counted from 1 March of year 0, so that the leap day ends each
    // year; 400-year eras, then the year of the era from its day with the
    // centuries' and four years' corrections, then the month from the day of
    // that March-based year (months of 30.6 days on average).  Every value is
    // non-negative for years 1 to 9999.
    const auto z = static_cast<std::uint32_t>(date - kIscDateOfYear1 + 306);
    const std::uint32_t dayOfEra = z % 146097;
    const std::uint32_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::uint32_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    return static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
}

// ===========================================================================
// Strings
//
// Every variant of the filter stores only at or before the position it has
// last read, so out may be in; it writes no byte past out + strlen(in), and
// the bytes between its NUL and that position are left unspecified.

namespace {

inline bool IsAsciiAlnum(unsigned char c) noexcept {
    return static_cast<unsigned char>(c - '0') < 10 ||
           static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}

// The byte loop over exactly n bytes, then the NUL.  Each byte is read
// before anything is stored at or after its position; the store is
// unconditional and only the cursor moves conditionally, which keeps the
// loop free of unpredictable branches.
inline char* KeepAlnumTail(const char* in, std::size_t n, char* out) noexcept {
    for (const char* end = in + n; in != end; ++in) {
        const auto c = static_cast<unsigned char>(*in);
        *out = static_cast<char>(c);
        out += IsAsciiAlnum(c);
    }
    *out = '\0';
    return out;
}

}  // namespace

char* KeepAlnumBytes(const char* in, char* out) noexcept {
    return KeepAlnumTail(in, std::strlen(in), out);
}

#if TAVUDF_KEEPALNUM_X86

// The vector variants first take the length with the C library's strlen,
// then classify whole 16- or 32-byte blocks inside that length (so no load
// reaches past the NUL) and finish the last bytes with the byte loop.
//
// Classification: a byte c is a digit when c - '0' < 10 unsigned, a letter
// when (c | 0x20) - 'a' < 26 unsigned.  SSE2 only compares signed bytes, so
// both differences are taken with 0x80 added, which turns the unsigned test
// into a signed one against -128 + bound.
//
// Packing (SSSE3 and AVX2): the mask of kept bytes of each 8-byte group
// selects a row of kPack, holding the positions of the kept bytes of a low
// group in its first eight bytes and those of a high group (positions 8 to
// 15) in its last eight.  One byte shuffle of the 16-byte lane with such a
// row moves the group's kept bytes to the front; those 8 bytes are stored at
// the output cursor, which then advances by the group's count of kept bytes.
// A group's store reaches at most 8 bytes past the cursor, and the cursor is
// never ahead of the group's first byte, so no store passes the end of the
// group being processed.  8-byte groups keep the rows to 4 KiB; wider
// stores or fewer of them did not pay on the processors measured, where the
// stores, not the classification, bound the loop.

namespace {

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

#define TAVUDF_INLINE_FOR(isa) [[gnu::target(isa), gnu::always_inline]] inline

// The 16-byte shuffle control of a low (high = false) or high 8-byte group.
TAVUDF_INLINE_FOR("sse2") __m128i PackControl(unsigned mask8, bool high) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPack[mask8].index + (high ? 8 : 0)));
}

// 0xFF in each byte of v that is an ASCII letter or digit, else 0.
TAVUDF_INLINE_FOR("sse2") __m128i AlnumBytes16(__m128i v) noexcept {
    const __m128i digit =
        _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - '0'))),
                       _mm_set1_epi8(static_cast<char>(0x80 + 10)));
    const __m128i letter =
        _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)),
                                    _mm_set1_epi8(static_cast<char>(0x80 - 'a'))),
                       _mm_set1_epi8(static_cast<char>(0x80 + 26)));
    return _mm_or_si128(digit, letter);
}

TAVUDF_INLINE_FOR("avx2") __m256i AlnumBytes32(__m256i v) noexcept {
    const __m256i digit =
        _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0x80 + 10)),
                          _mm256_add_epi8(v, _mm256_set1_epi8(static_cast<char>(0x80 - '0'))));
    const __m256i letter = _mm256_cmpgt_epi8(
        _mm256_set1_epi8(static_cast<char>(0x80 + 26)),
        _mm256_add_epi8(_mm256_or_si256(v, _mm256_set1_epi8(0x20)),
                        _mm256_set1_epi8(static_cast<char>(0x80 - 'a'))));
    return _mm256_or_si256(digit, letter);
}

TAVUDF_INLINE_FOR("sse2") void Store8(char* out, __m128i v) noexcept {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), v);
}

// One 16-byte block: both groups packed and stored; returns the cursor.
TAVUDF_INLINE_FOR("ssse3") char* PackBlock16(const char* in, char* out) noexcept {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(AlnumBytes16(v)));
    const unsigned low = mask & 0xFF, high = mask >> 8;
    Store8(out, _mm_shuffle_epi8(v, PackControl(low, false)));
    out += kBitCount[low];
    Store8(out, _mm_shuffle_epi8(v, PackControl(high, true)));
    return out + kBitCount[high];
}

}  // namespace

[[gnu::target("sse2")]] char* KeepAlnumSse2(const char* in, char* out) noexcept {
    // Without a byte shuffle the vector unit only classifies: a block that
    // is all kept is copied whole, one with nothing kept is skipped, and a
    // mixed one is packed byte by byte from its mask.
    std::size_t n = std::strlen(in);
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
    return KeepAlnumTail(in, n, out);
}

[[gnu::target("ssse3")]] char* KeepAlnumSsse3(const char* in, char* out) noexcept {
    std::size_t n = std::strlen(in);
    for (; n >= 16; n -= 16, in += 16) out = PackBlock16(in, out);
    return KeepAlnumTail(in, n, out);
}

[[gnu::target("avx2,popcnt")]] char* KeepAlnumAvx2(const char* in, char* out) noexcept {
    // 32-byte blocks: one classification, four groups, the cursor of each
    // group from the count of kept bytes before it in the block's mask.
    std::size_t n = std::strlen(in);
    for (; n >= 32; n -= 32, in += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(AlnumBytes32(v)));
        const __m128i first = _mm256_castsi256_si128(v);
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i group0 = _mm_shuffle_epi8(first, PackControl(mask & 0xFF, false));
        const __m128i group1 = _mm_shuffle_epi8(first, PackControl((mask >> 8) & 0xFF, true));
        const __m128i group2 = _mm_shuffle_epi8(second, PackControl((mask >> 16) & 0xFF, false));
        const __m128i group3 = _mm_shuffle_epi8(second, PackControl(mask >> 24, true));
        Store8(out, group0);
        Store8(out + _mm_popcnt_u32(mask & 0xFF), group1);
        Store8(out + _mm_popcnt_u32(mask & 0xFFFF), group2);
        Store8(out + _mm_popcnt_u32(mask & 0xFFFFFF), group3);
        out += _mm_popcnt_u32(mask);
    }
    if (n >= 16) {
        out = PackBlock16(in, out);
        n -= 16;
        in += 16;
    }
    return KeepAlnumTail(in, n, out);
}

#undef TAVUDF_INLINE_FOR

namespace {

constexpr unsigned kHasSse2 = 1, kHasSsse3 = 2, kHasAvx2 = 4;

// The vector extensions the processor has and the system has enabled, read
// on every call from a record kept outside the module: with glibc the one its
// dynamic loader fills at process start, on Windows the system's.  Reading it
// is a call and a few loads, and the module keeps no state and runs no code
// at load for it.  Other C libraries fall back on the compiler's runtime.
inline unsigned VectorFeatures() noexcept {
#if TAVUDF_CPU_GLIBC
    return (CPU_FEATURE_ACTIVE(SSE2) ? kHasSse2 : 0u) |
           (CPU_FEATURE_ACTIVE(SSSE3) ? kHasSsse3 : 0u) |
           (CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(POPCNT) ? kHasAvx2 : 0u);
#elif defined(_WIN32)
    // Windows versions that predate a feature's constant report it absent;
    // every processor with AVX2 has POPCNT.
    return (IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) ? kHasSse2 : 0u) |
           (IsProcessorFeaturePresent(36 /* PF_SSSE3_INSTRUCTIONS_AVAILABLE */) ? kHasSsse3 : 0u) |
           (IsProcessorFeaturePresent(40 /* PF_AVX2_INSTRUCTIONS_AVAILABLE */) ? kHasAvx2 : 0u);
#else
    return (__builtin_cpu_supports("sse2") ? kHasSse2 : 0u) |
           (__builtin_cpu_supports("ssse3") ? kHasSsse3 : 0u) |
           (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") ? kHasAvx2 : 0u);
#endif
}

}  // namespace

bool CpuHasSsse3() noexcept { return (VectorFeatures() & kHasSsse3) != 0; }
bool CpuHasAvx2() noexcept { return (VectorFeatures() & kHasAvx2) != 0; }

char* KeepAlnum(const char* in, char* out) noexcept {
    const unsigned features = VectorFeatures();
    if (features & kHasAvx2) return KeepAlnumAvx2(in, out);
    if (features & kHasSsse3) return KeepAlnumSsse3(in, out);
#if defined(__x86_64__) || defined(__SSE2__)
    return KeepAlnumSse2(in, out);  // part of the architecture
#else
    if (features & kHasSse2) return KeepAlnumSse2(in, out);
    return KeepAlnumBytes(in, out);
#endif
}

#else  // no vector variants on this target

char* KeepAlnum(const char* in, char* out) noexcept { return KeepAlnumBytes(in, out); }

#endif

}  // namespace tav

// ===========================================================================
// Entry points

extern "C" {

PARAMDSC* TAVUDF_CALL Power(PARAMDSC* base, PARAMDSC* exponent, PARAMDSC* result) noexcept {
    if (result == nullptr) return result;
    if (base == nullptr || (base->dsc_flags & DSC_null) || exponent == nullptr ||
        (exponent->dsc_flags & DSC_null)) {
        result->dsc_flags = DSC_null;
        return result;
    }
    double b = 0, e = 0;
    const tav::WidthCode baseWidth = tav::ReadNumericDesc(base, b);
    const tav::WidthCode exponentWidth = tav::ReadNumericDesc(exponent, e);
    if (baseWidth < 0 || exponentWidth < 0) {
        result->dsc_flags = DSC_null;
        return result;
    }
    const auto r = static_cast<double>(tav::PowerRules(b, e));  // RealPower, rounded once
    tav::WriteFloatDesc(result, r);
    result->dsc_scale = 0;
    return result;
}

BLOBCALLBACK TAVUDF_CALL StrBlob(const char* text, BLOBCALLBACK blob) noexcept {
    if (blob == nullptr || blob->blob_handle == nullptr || blob->blob_put_segment == nullptr ||
        text == nullptr)
        return blob;
    // One segment for any text the server can pass (under 64 KiB); a longer
    // text is written in 65,535-byte segments rather than cut short.
    const auto* bytes = reinterpret_cast<const ISC_UCHAR*>(text);
    std::size_t n = std::strlen(text);
    for (;;) {
        const std::size_t chunk = n < 65535 ? n : 65535;
        blob->blob_put_segment(blob->blob_handle, bytes, static_cast<ISC_USHORT>(chunk));
        bytes += chunk;
        n -= chunk;
        if (n == 0) break;
    }
    return blob;
}

char* TAVUDF_CALL Limpa(const char* input, char* output) noexcept {
    if (output == nullptr) return output;
    if (input == nullptr) {
        *output = '\0';
        return output;
    }
    tav::KeepAlnum(input, output);
    return output;
}

ISC_TIMESTAMP* TAVUDF_CALL FDOM(ISC_TIMESTAMP* timestamp) noexcept {
    if (timestamp == nullptr) return timestamp;
    // Outside years 1 to 9999 there is no first of the month to encode: the
    // record stays as the server passed it.
    const ISC_DATE date = timestamp->timestamp_date;
    if (date < tav::kIscDateOfYear1 || date > tav::kIscDateOfYear9999End) return timestamp;
    // The same result as decoding the timestamp into a date-time value, its
    // parts, and encoding the first of the month with that time of day, but
    // on the record's integers: the day moves back to day 1 of its month, the
    // time keeps its milliseconds (an invalid time of day reads as midnight).
    timestamp->timestamp_date = date - (tav::DayOfMonth(date) - 1);
    const ISC_TIME time = timestamp->timestamp_time;
    timestamp->timestamp_time = time < 864000000u ? time - time % 10u : 0u;
    return timestamp;
}

}  // extern "C"
