// myfuncs.cpp - the four SQL functions and their date-time operations.
#include "myfuncs.h"

#include <cmath>
#include <cstring>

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

Extended RealPower(Extended base, Extended exponent) noexcept {
    if (exponent == 0) return 1;                  // also 0^0 and NaN^0
    if (base == 0 && exponent > 0) return 0;      // +0
    if (std::fabs(exponent) <= 2147483647.0L) {   // false for NaN and infinities
        const std::int32_t n = static_cast<std::int32_t>(exponent);
        if (static_cast<Extended>(n) == exponent) return IntegralPower(base, n);
    }
    return GeneralPower(base, exponent);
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

// ===========================================================================
// Strings

namespace {

inline bool IsAsciiAlnum(unsigned char c) noexcept {
    return static_cast<unsigned char>(c - '0') < 10 ||
           static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}

}  // namespace

char* KeepAlnum(const char* in, char* out) noexcept {
    // Each byte is read before anything is stored at or after its position,
    // so out may be in.  The store is unconditional; only the cursor moves
    // conditionally, which keeps the loop free of unpredictable branches.
    for (;; ++in) {
        const auto c = static_cast<unsigned char>(*in);
        if (c == 0) break;
        *out = static_cast<char>(c);
        out += IsAsciiAlnum(c);
    }
    *out = '\0';
    return out;
}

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
    const auto r = static_cast<double>(tav::RealPower(b, e));  // rounded once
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
    const tav::DateTimeValue v = tav::IscTimestampToDateTime(timestamp);
    std::uint16_t year, month, day, hour, minute, second, millisecond;
    tav::DateToParts(v, year, month, day);
    tav::TimeToParts(v, hour, minute, second, millisecond);
    // Outside years 1 to 9999 there is no first of the month to encode: the
    // record stays as the server passed it.
    tav::DateTimeValue first, time;
    if (!tav::TryDateFromParts(year, month, 1, first)) return timestamp;
    if (!tav::TryTimeFromParts(hour, minute, second, millisecond, time)) return timestamp;
    tav::DateTimeToIscTimestamp(timestamp, tav::WithTimeOfDay(first, time));
    return timestamp;
}

}  // extern "C"
