// datetime.cpp - the date-time operations and the server timestamp
// conversions, the reference FDOM is held to in the tests; see datetime.h.
#include "datetime.h"

#include <cmath>

namespace tav {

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

bool TryTimeFromParts(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                      std::uint16_t millisecond, DateTimeValue& value) noexcept {
    if (hour > 23 || minute > 59 || second > 59 || millisecond > 999) return false;
    const std::int32_t ms = hour * 3600000 + minute * 60000 + second * 1000 + millisecond;
    value = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    return true;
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

}  // namespace tav
