// reference.h - independent answers for the load test and the fuzz targets.
//
// Nothing here shares code with the module: the calendar is plain integer
// arithmetic on the civil (proleptic Gregorian) calendar, the string filter
// a byte loop.
#ifndef TAVUDF_TEST_REFERENCE_H
#define TAVUDF_TEST_REFERENCE_H

#include <cstdint>
#include <string>
#include <string_view>

namespace reference {

// The server counts days from 17 November 1858; 1 January 1970 is its day
// 40587.  Years 1 to 9999 are its days -678575 to 2973483.
constexpr std::int64_t kUnixEpochDay = 40587;
constexpr std::int64_t kFirstDay = -678575;
constexpr std::int64_t kLastDay = 2973483;
constexpr std::uint32_t kUnitsPerDay = 864000000;  // 1/10,000 s

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

// Days since 1 January 1970 of a civil date (any year, month 1-12).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);             // [0, 399]
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;          // [0, 146096]
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Civil date of a day counted from 1 January 1970.
constexpr Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Civil{y + (m <= 2), m, d};
}

constexpr Civil CivilOfServerDay(std::int64_t serverDay) {
    return CivilFromDays(serverDay - kUnixEpochDay);
}

constexpr std::int64_t ServerDayOfCivil(std::int64_t y, unsigned m, unsigned d) {
    return DaysFromCivil(y, m, d) + kUnixEpochDay;
}

// Server day number of the first day of serverDay's month.
constexpr std::int64_t FirstOfMonth(std::int64_t serverDay) {
    const Civil c = CivilOfServerDay(serverDay);
    return ServerDayOfCivil(c.year, c.month, 1);
}

// The time of day FDOM gives: the tenth-of-a-millisecond digit cleared, an
// invalid time (a day or more) midnight.
constexpr std::uint32_t FdomTime(std::uint32_t t) { return t < kUnitsPerDay ? t - t % 10 : 0; }

constexpr bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr unsigned DaysInMonth(std::int64_t y, unsigned m) {
    constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kDays[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
}

static_assert(ServerDayOfCivil(1, 1, 1) == kFirstDay);
static_assert(ServerDayOfCivil(9999, 12, 31) == kLastDay);
static_assert(ServerDayOfCivil(1858, 11, 17) == 0);
static_assert(FirstOfMonth(60369) == 60341);  // 29 February 2024 -> 1 February

// The bytes 0-9, A-Z and a-z of s, in order (a NUL is dropped like any
// other byte; a C string passed here ends at its NUL).
inline std::string KeepAlnum(std::string_view s) {
    std::string out;
    for (const char c : s)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            out += c;
    return out;
}

}  // namespace reference

#endif  // TAVUDF_TEST_REFERENCE_H
