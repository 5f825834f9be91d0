// datetime.h - the reference that the tests hold FDOM's fast path to, bit
// for bit: date-time values, the calendar operations on them, and the
// conversions between them and the server's timestamp record.  No module
// links it: src/CMakeLists.txt builds it (tavudf_datetime) into the tests
// and the per-call benchmark alone.
//
// The definition of the first-of-the-month computation: decode the
// timestamp into a value and its parts, encode the first of the month with
// the same time of day and convert the value back.  FDOM computes the same
// bits on the record's integers (calendar.h, FirstOfMonth).  Built on these
// operations a call took about 7 times as long (43 ns against 5.8 ns here:
// bench/bench_calls.cpp, "call/FDOM on the date-time operations" beside
// "call/FDOM"), so the modules keep the integers, and this file stays the
// one that says what they must give.  It is also the one file of the core
// that includes the server's records (ibase.h, for ISC_TIMESTAMP):
// converting the record is part of what it defines (myfuncs.h).
#ifndef TAVUDF_MYFUNCS_DATETIME_H
#define TAVUDF_MYFUNCS_DATETIME_H

#include <cstdint>
#include <stdexcept>

#include "ibase.h"

namespace tav {

// Days since 30 December 1899, the time of day as the fraction (its
// magnitude, for days before that date: -1.25 is 29 December 1899, 06:00).
// The proleptic Gregorian calendar throughout.
typedef double DateTimeValue;

// Failure of DateFromParts and TimeFromParts.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Midnight of a date; false unless 1 <= year <= 9999 and the month and day
// exist.
bool TryDateFromParts(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                      DateTimeValue& value) noexcept;
#if defined(__cpp_exceptions)
// Same, throwing ConvertError("Invalid argument to date encode").  Inline,
// like TimeFromParts, and only where exceptions are on (the core is built
// without them, cmake/core.cmake).
inline DateTimeValue DateFromParts(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    DateTimeValue value;
    if (!TryDateFromParts(year, month, day, value))
        throw ConvertError("Invalid argument to date encode");
    return value;
}
#endif

// Fraction of a day; false unless hour <= 23, minute <= 59, second <= 59 and
// millisecond <= 999.
bool TryTimeFromParts(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                      std::uint16_t millisecond, DateTimeValue& value) noexcept;
#if defined(__cpp_exceptions)
// Same, throwing ConvertError("Invalid argument to time encode").
inline DateTimeValue TimeFromParts(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                                   std::uint16_t millisecond) {
    DateTimeValue value;
    if (!TryTimeFromParts(hour, minute, second, millisecond, value))
        throw ConvertError("Invalid argument to time encode");
    return value;
}
#endif

// Calendar date of a value, rounded to the millisecond (ties to even); 0/0/0
// before year 1, and for a year that does not fit 16 bits.
void DateToParts(DateTimeValue value, std::uint16_t& year, std::uint16_t& month,
                 std::uint16_t& day) noexcept;

// Time of day of a value, rounded to the millisecond (ties to even).
void TimeToParts(DateTimeValue value, std::uint16_t& hour, std::uint16_t& minute,
                 std::uint16_t& second, std::uint16_t& millisecond) noexcept;

// The day of value (its whole part toward zero) with the time of day of time.
DateTimeValue WithTimeOfDay(DateTimeValue value, DateTimeValue time) noexcept;

// Server timestamp -> value, dropping the tenth-of-a-millisecond digit; an
// invalid time of day (864,000,000 or more) reads as midnight.  Never fails.
DateTimeValue IscTimestampToDateTime(const ISC_TIMESTAMP* timestamp) noexcept;

// Value -> both fields of *timestamp (the day's low 32 bits).
void DateTimeToIscTimestamp(ISC_TIMESTAMP* timestamp, DateTimeValue value) noexcept;

}  // namespace tav

#endif  // TAVUDF_MYFUNCS_DATETIME_H
