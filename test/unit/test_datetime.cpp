// The date-time operations (datetime.h): timestamps to values and back, the
// calendar operations, their failures.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "civil.h"
#include "datetime.h"

using namespace tav;
using namespace civil;

namespace {

// Checks the date-time operations in both directions: timestamp to value and back, and value to
// calendar or clock parts and back. Civil supplies the expected dates for the full range, while
// the other tests use fixed values at limits, around day zero and for refused arguments. In a
// value, the whole part is the server day less 15018, and the fraction, sign ignored, is the time
// of day.
TEST(DateToParts, EveryDayAgainstTheCivilCalendar) {
    for (ISC_DATE day = kFirstDay; day <= kLastDay; ++day) {
        const chr::year_month_day ymd = Civil(day);
        const auto y = static_cast<unsigned>(static_cast<int>(ymd.year()));
        const auto m = static_cast<unsigned>(ymd.month()), d = static_cast<unsigned>(ymd.day());
        const ISC_TIMESTAMP ts = Ts(day, 0);
        // Midnight leaves no fraction, so v is a whole number and can be compared exactly with the
        // rebuilt date below.
        const DateTimeValue v = IscTimestampToDateTime(&ts);
        std::uint16_t yy, mm, dd;
        DateToParts(v, yy, mm, dd);
        if (yy != y || mm != m || dd != d)
            FAIL() << day << ": " << yy << "-" << mm << "-" << dd << ", want " << y << "-" << m
                   << "-" << d;
        DateTimeValue back;
        ASSERT_TRUE(TryDateFromParts(yy, mm, dd, back));
        ASSERT_EQ(back, v) << day;
    }
}

TEST(DateToParts, Limits) {
    std::uint16_t y, m, d;
    DateToParts(-693593.0, y, m, d);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array<int, 3>{y, m, d}), (std::array<int, 3>{1, 1, 1}));
    // One day before 1 January 1 there is no date, and the parts become zeros instead of keeping
    // their earlier contents.
    DateToParts(-693594.0, y, m, d);
    EXPECT_EQ((std::array<int, 3>{y, m, d}), (std::array<int, 3>{0, 0, 0}));
    DateToParts(-1e9, y, m, d);
    EXPECT_EQ((std::array<int, 3>{y, m, d}), (std::array<int, 3>{0, 0, 0}));
    // 1 January 10000 and 31 December 65535 still split; beyond, no date.
    DateToParts(2958466.0, y, m, d);
    EXPECT_EQ((std::array<int, 3>{y, m, d}), (std::array<int, 3>{10000, 1, 1}));
    DateToParts(23242572.0, y, m, d);
    EXPECT_EQ((std::array<int, 3>{y, m, d}), (std::array<int, 3>{65535, 12, 31}));
    DateToParts(23242573.0, y, m, d);
    EXPECT_EQ((std::array<int, 3>{y, m, d}), (std::array<int, 3>{0, 0, 0}));
}

TEST(Conversions, Examples) {
    struct Case {
        ISC_TIMESTAMP ts;
        DateTimeValue value;
        ISC_TIMESTAMP back;
    };
    // In the last case 60369 - 15018 gives 45351, and 495101234 units give 49510123 whole
    // milliseconds; the final digit 4 is dropped, so the way back ends in 230.
    const Case cases[] = {
        {Ts(15018, 0), 0.0, Ts(15018, 0)},
        {Ts(15018, 432000000), 0.5, Ts(15018, 432000000)},
        {Ts(0, 0), -15018.0, Ts(0, 0)},
        {Ts(51544, 864000000), 36526.0, Ts(51544, 0)},
        {Ts(15017, 216000000), -1.25, Ts(15017, 216000000)},
        {Ts(60369, 495101234), 45351 + 49510123.0 / 86400000, Ts(60369, 495101230)},
    };
    for (const auto& c : cases) {
        const DateTimeValue v = IscTimestampToDateTime(&c.ts);
        EXPECT_EQ(v, c.value) << c.ts.timestamp_date << " " << c.ts.timestamp_time;
        ISC_TIMESTAMP out{123, 456};
        DateTimeToIscTimestamp(&out, v);
        EXPECT_EQ(out.timestamp_date, c.back.timestamp_date);
        EXPECT_EQ(out.timestamp_time, c.back.timestamp_time);
    }
}

TEST(Conversions, RoundTripKeepsDateAndMilliseconds) {
    // Every third millisecond of two days, one each side of 30 December
    // 1899, with the tenth digit set; a stride through days far from it.
    for (ISC_DATE day : {15017, 15018, kFirstDay, kLastDay, 60369})
        for (ISC_TIME t = 7; t < 864000000; t += 10 * (day == 15017 || day == 15018 ? 3 : 997)) {
            // Day 15017 gives negative values and 15018 positive ones, so both directions of the
            // fraction are covered; the tenth digit 7 must vanish without rounding the millisecond
            // up.
            ISC_TIMESTAMP ts = Ts(day, t), out;
            DateTimeToIscTimestamp(&out, IscTimestampToDateTime(&ts));
            ASSERT_EQ(out.timestamp_date, day) << t;
            ASSERT_EQ(out.timestamp_time, t - 7) << day;
        }
}

TEST(CalendarOperations, FailuresCarryTheirMessages) {
    struct DateCase {
        std::uint16_t y, m, d;
    };
    const DateCase badDates[] = {{0, 1, 1},    {10000, 1, 1}, {2024, 0, 1},   {2024, 13, 1},
                                 {2024, 1, 0}, {2024, 1, 32}, {2023, 2, 29},  {1900, 2, 29},
                                 {2024, 4, 31}, {65535, 65535, 65535}};
    for (const auto& c : badDates) {
        // An accepted date reaches ADD_FAILURE, and the loop goes on to the remaining cases; an
        // exception of another type is not caught here and fails the test.
        try {
            DateFromParts(c.y, c.m, c.d);
            ADD_FAILURE() << c.y << "-" << c.m << "-" << c.d << " accepted";
        } catch (const ConvertError& e) {
            EXPECT_STREQ(e.what(), "Invalid argument to date encode");
        }
    }
    EXPECT_EQ(DateFromParts(2000, 2, 29), 36585.0);
    EXPECT_EQ(DateFromParts(1, 1, 1), -693593.0);
    EXPECT_EQ(DateFromParts(9999, 12, 31), 2958465.0);

    // Each row puts one field a single step past its largest value, with the others at zero.
    const std::uint16_t badTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
    for (const auto& t : badTimes) {
        EXPECT_THROW(
            {
                try {
                    TimeFromParts(t[0], t[1], t[2], t[3]);
                } catch (const ConvertError& e) {
                    EXPECT_STREQ(e.what(), "Invalid argument to time encode");
                    throw;
                }
            },
            ConvertError);
    }
    // 23:59:59.999 is 86399999 milliseconds. Comparing for equality requires the same rounding as
    // one division of the millisecond total by the length of a day.
    EXPECT_EQ(TimeFromParts(23, 59, 59, 999), 86399999.0 / 86400000.0);
    EXPECT_EQ(TimeFromParts(6, 0, 0, 0), 0.25);
}

TEST(CalendarOperations, TimeToPartsAndWithTimeOfDay) {
    std::uint16_t h, m, s, ms;
    TimeToParts(-1.25, h, m, s, ms);
    EXPECT_EQ((std::array<int, 4>{h, m, s, ms}), (std::array<int, 4>{6, 0, 0, 0}));
    // 49510123 milliseconds are 13 hours, 45 minutes, 10 seconds and 123 milliseconds; the
    // fraction is not exact in binary, so the result depends on rounding to the nearest
    // millisecond.
    TimeToParts(45351 + 49510123.0 / 86400000, h, m, s, ms);
    EXPECT_EQ((std::array<int, 4>{h, m, s, ms}), (std::array<int, 4>{13, 45, 10, 123}));
    TimeToParts(0.5 / 86400000, h, m, s, ms);  // half a millisecond: ties to even
    EXPECT_EQ(ms, 0);
    TimeToParts(1.5 / 86400000, h, m, s, ms);
    EXPECT_EQ(ms, 2);

    EXPECT_EQ(WithTimeOfDay(-29.0, 0.25), -29.25);
    // The old time of day is discarded first, leaving -29, and the new quarter day is then taken
    // away from it.
    EXPECT_EQ(WithTimeOfDay(-29.75, 0.25), -29.25);
    EXPECT_EQ(WithTimeOfDay(45351.9, -1.25), 45351.25);
    EXPECT_EQ(WithTimeOfDay(0.0, 0.5), 0.5);
}

}  // namespace
