// calendar.h - the first day of the month on the server's day number and
// time of day, as FDOM computes it.  Inline: the whole computation is a few
// integer operations.
#ifndef TAVUDF_MYFUNCS_CALENDAR_H
#define TAVUDF_MYFUNCS_CALENDAR_H

#include <cstdint>

namespace tav {

// The server counts days from 17 November 1858 (day 0) and the time of day
// in 1/10,000 s.  Its day numbers of 1 January of year 1 and of 31 December
// 9999, and the first time of day that is not valid:
constexpr std::int32_t kDayOfYear1 = -678575;
constexpr std::int32_t kDayOfYear9999End = 2973483;
constexpr std::uint32_t kUnitsPerDay = 864000000;

// Day of the month (1 to 31) of a day number from kDayOfYear1 to
// kDayOfYear9999End.
inline int DayOfMonth(std::int32_t day) noexcept {
    // Days counted from 1 March of year 0, so that the leap day ends each
    // year; 400-year eras, then the year of the era from its day with the
    // centuries' and four years' corrections, then the month from the day of
    // that March-based year (months of 30.6 days on average).  Every value is
    // non-negative for years 1 to 9999.
    const auto z = static_cast<std::uint32_t>(day - kDayOfYear1 + 306);
    const std::uint32_t dayOfEra = z % 146097;
    const std::uint32_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::uint32_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    return static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
}

// Moves day to the first day of its month and keeps the time of day to the
// millisecond: the tenth-of-a-millisecond digit is cleared, and an invalid
// time of day (kUnitsPerDay or more) becomes midnight.  Outside years 1 to
// 9999 there is no first of the month to give: both stay as they are and
// the answer is false.
//
// This is the date-time operations' result (datetime.h: decode, take the
// parts, encode the first of the month with the same time of day) computed
// on the integers, to the same bits.
inline bool FirstOfMonth(std::int32_t& day, std::uint32_t& time) noexcept {
    if (day < kDayOfYear1 || day > kDayOfYear9999End) return false;
    day -= DayOfMonth(day) - 1;
    time = time < kUnitsPerDay ? time - time % 10u : 0u;
    return true;
}

}  // namespace tav

#endif  // TAVUDF_MYFUNCS_CALENDAR_H
