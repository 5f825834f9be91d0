// Timestamps, date-time values, calendar operations and FDOM.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "datetime.h"
#include "myfuncs.h"
#include "tavUDF.h"

using namespace tav;
namespace chr = std::chrono;

namespace {

// Checks the timestamp conversions, the calendar operations, DayOfMonth and FDOM against <chrono>
// and against fixed expected values. Civil and ServerDay translate between server day numbers and
// civil dates, so the expected dates do not come from the functions under test. The conversions go
// through a value whose whole part counts days from server day 15018 and whose fraction, taken
// without its sign, is the time of day. FDOM is tested over the full valid range, on single
// examples, and against ComposedFdom, which reaches the same result through the separate
// operations.
constexpr ISC_DATE kFirstDay = -678575;  // 1 January 1
constexpr ISC_DATE kLastDay = 2973483;   // 31 December 9999
constexpr int kUnixEpochDay = 40587;     // 1 January 1970 as a server day number

// The civil calendar, independently of the module: <chrono>'s algorithms.
chr::year_month_day Civil(ISC_DATE day) {
    // sys_days counts from 1 January 1970, hence the subtraction: server day 60369 becomes 19782,
    // which is 29 February 2024.
    return chr::year_month_day{chr::sys_days{chr::days{day - kUnixEpochDay}}};
}
ISC_DATE ServerDay(chr::year_month_day ymd) {
    // The inverse of Civil: 1 February 2024 is 19754 days after 1 January 1970 and gives 60341.
    return static_cast<ISC_DATE>(chr::sys_days{ymd}.time_since_epoch().count() + kUnixEpochDay);
}

ISC_TIMESTAMP Ts(ISC_DATE d, ISC_TIME t) { return ISC_TIMESTAMP{d, t}; }

TEST(FDOM, EveryDayOfYears1To9999) {
    // Several times of day: midnight, the tenth-of-a-millisecond digit set,
    // the last valid unit, an invalid time and the largest 32-bit time.
    const ISC_TIME times[] = {0, 1, 9, 495101234, 863999999, 864000000, 0xFFFFFFFFu};
    for (ISC_DATE day = kFirstDay; day <= kLastDay; ++day) {
        const chr::year_month_day ymd = Civil(day);
        const ISC_DATE first = ServerDay(ymd.year() / ymd.month() / 1);
        for (ISC_TIME t : times) {
            ISC_TIMESTAMP ts = Ts(day, t);
            ASSERT_EQ(FDOM(&ts), &ts);
            // A valid time loses only its last digit, so 495101234 becomes 495101230. From
            // 864000000 units, a full day, the time is invalid and midnight is expected.
            const ISC_TIME want = t < 864000000 ? t - t % 10 : 0;
            if (ts.timestamp_date != first || ts.timestamp_time != want)
                FAIL() << "FDOM(" << day << ", " << t << ") = (" << ts.timestamp_date << ", "
                       << ts.timestamp_time << "), want (" << first << ", " << want << ")";
        }
    }
}

TEST(DateToParts, EveryDayAgainstTheCivilCalendar) {
    for (ISC_DATE day = kFirstDay; day <= kLastDay; ++day) {
        const chr::year_month_day ymd = Civil(day);
        // A chrono year converts only to int, so it takes two casts; month and day convert
        // straight to unsigned.
        const auto y = static_cast<unsigned>(static_cast<int>(ymd.year()));
        const auto m = static_cast<unsigned>(ymd.month()), d = static_cast<unsigned>(ymd.day());
        const ISC_TIMESTAMP ts = Ts(day, 0);
        const DateTimeValue v = IscTimestampToDateTime(&ts);
        std::uint16_t yy, mm, dd;
        DateToParts(v, yy, mm, dd);
        if (yy != y || mm != m || dd != d)
            FAIL() << day << ": " << yy << "-" << mm << "-" << dd << ", want " << y << "-" << m
                   << "-" << d;
        DateTimeValue back;
        ASSERT_TRUE(TryDateFromParts(yy, mm, dd, back));
        // Exact comparison is sound here because the values are whole days, which a double holds
        // without rounding.
        ASSERT_EQ(back, v) << day;
    }
}

TEST(DateToParts, Limits) {
    std::uint16_t y, m, d;
    // Server day kFirstDay less 15018 is -693593, the earliest value that splits; one day less
    // gives all zeros, the mark for no date.
    DateToParts(-693593.0, y, m, d);
    EXPECT_EQ((std::array<int, 3>{y, m, d}), (std::array<int, 3>{1, 1, 1}));
    DateToParts(-693594.0, y, m, d);
    EXPECT_EQ((std::array<int, 3>{y, m, d}), (std::array<int, 3>{0, 0, 0}));
    DateToParts(-1e9, y, m, d);
    EXPECT_EQ((std::array<int, 3>{y, m, d}), (std::array<int, 3>{0, 0, 0}));
    // 1 January 10000 and 31 December 65535 still split; beyond, no date.
    DateToParts(2958466.0, y, m, d);
    EXPECT_EQ((std::array<int, 3>{y, m, d}), (std::array<int, 3>{10000, 1, 1}));
    // 65535 is the largest year the 16-bit field can hold.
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
    // Value 0.0 is server day 15018. Before it the fraction still counts forward from midnight:
    // day 15017 at 06:00 is -1.25, not -0.75. The last two fields differ from the first only where
    // a time is invalid or has a tenth-of-a-millisecond digit.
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
        // Starts with values no case expects, so a field left unwritten shows up as a mismatch.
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
            // Ten units make a millisecond, so steps of 30 visit every third one and t always ends
            // in 7. That is why t - 7 is the expected time below.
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
    // Each field is tried below and above its range, then against the length of the month: 1900 is
    // no leap year, whereas 29 February 2000 is accepted further down.
    const DateCase badDates[] = {{0, 1, 1},    {10000, 1, 1}, {2024, 0, 1},   {2024, 13, 1},
                                 {2024, 1, 0}, {2024, 1, 32}, {2023, 2, 29},  {1900, 2, 29},
                                 {2024, 4, 31}, {65535, 65535, 65535}};
    for (const auto& c : badDates) {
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

    const std::uint16_t badTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
    for (const auto& t : badTimes) {
        // EXPECT_THROW checks only the type, so the inner handler compares the message and then
        // rethrows; without the rethrow the macro would report that nothing was thrown.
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
    EXPECT_EQ(TimeFromParts(23, 59, 59, 999), 86399999.0 / 86400000.0);
    EXPECT_EQ(TimeFromParts(6, 0, 0, 0), 0.25);
}

TEST(CalendarOperations, TimeToPartsAndWithTimeOfDay) {
    std::uint16_t h, m, s, ms;
    // The sign belongs to the date alone: the fraction 0.25 is 06:00 before and after day zero
    // alike.
    TimeToParts(-1.25, h, m, s, ms);
    EXPECT_EQ((std::array<int, 4>{h, m, s, ms}), (std::array<int, 4>{6, 0, 0, 0}));
    TimeToParts(45351 + 49510123.0 / 86400000, h, m, s, ms);
    EXPECT_EQ((std::array<int, 4>{h, m, s, ms}), (std::array<int, 4>{13, 45, 10, 123}));
    // Rounding half up would give 1 here, and truncation would give 1 for the 1.5 below, so the
    // two cases together pin the rounding.
    TimeToParts(0.5 / 86400000, h, m, s, ms);  // half a millisecond: ties to even
    EXPECT_EQ(ms, 0);
    TimeToParts(1.5 / 86400000, h, m, s, ms);
    EXPECT_EQ(ms, 2);

    // The time moves a negative value away from zero; plain addition would give -28.75, which is
    // another day.
    EXPECT_EQ(WithTimeOfDay(-29.0, 0.25), -29.25);
    EXPECT_EQ(WithTimeOfDay(-29.75, 0.25), -29.25);
    // Only the whole part of the first argument and the unsigned fraction of the second count:
    // 45351 and 0.25.
    EXPECT_EQ(WithTimeOfDay(45351.9, -1.25), 45351.25);
    EXPECT_EQ(WithTimeOfDay(0.0, 0.5), 0.5);
}

TEST(FDOM, Examples) {
    struct Case {
        ISC_TIMESTAMP in, out;
    };
    // The first case is 29 February 2024 going to 1 February. Day 14988 is 30 November 1899, so
    // its value is negative, and the last two cases lie in the first and last months of the valid
    // range.
    const Case cases[] = {
        {Ts(60369, 495101234), Ts(60341, 495101230)},
        {Ts(60341, 0), Ts(60341, 0)},
        {Ts(51544, 863999999), Ts(51544, 863999990)},
        {Ts(51574, 864000000), Ts(51544, 0)},
        {Ts(14988, 216000000), Ts(14959, 216000000)},
        {Ts(-678561, 0), Ts(-678575, 0)},
        {Ts(2973483, 863999999), Ts(2973453, 863999990)},
    };
    for (const auto& c : cases) {
        ISC_TIMESTAMP ts = c.in;
        EXPECT_EQ(FDOM(&ts), &ts);
        EXPECT_EQ(ts.timestamp_date, c.out.timestamp_date) << c.in.timestamp_date;
        EXPECT_EQ(ts.timestamp_time, c.out.timestamp_time) << c.in.timestamp_date;
    }
}

TEST(FDOM, OutsideYears1To9999IsLeftAlone) {
    // 23242572 + 15018 is the last day DateToParts can split, and the next entry is the first it
    // cannot. Subtracting 15018 from INT32_MIN + 15017 just leaves the 32-bit range, while adding
    // it to INT32_MAX - 15018 just stays inside.
    const ISC_DATE days[] = {kFirstDay - 1, kFirstDay - 400, kLastDay + 1, kLastDay + 365,
                             23242572 + 15018, 23242573 + 15018, INT32_MIN, INT32_MIN + 15017,
                             INT32_MAX, INT32_MAX - 15018};
    for (ISC_DATE day : days)
        for (ISC_TIME t : {0u, 495101234u, 864000000u, 0xFFFFFFFFu}) {
            // Even a time that a valid date would turn into midnight must come back as it was, so
            // the date has to be judged before the time is rewritten.
            ISC_TIMESTAMP ts = Ts(day, t);
            EXPECT_EQ(FDOM(&ts), &ts);
            EXPECT_EQ(ts.timestamp_date, day);
            EXPECT_EQ(ts.timestamp_time, t);
        }
    EXPECT_EQ(FDOM(nullptr), nullptr);
}

// FDOM as the composition of the date-time operations: the timestamp decoded
// into a value and its parts, the first of the month encoded with the same
// time of day; a date outside years 1 to 9999 left as it was.
ISC_TIMESTAMP ComposedFdom(ISC_TIMESTAMP ts) {
    const DateTimeValue v = IscTimestampToDateTime(&ts);
    std::uint16_t year, month, day, hour, minute, second, millisecond;
    DateToParts(v, year, month, day);
    TimeToParts(v, hour, minute, second, millisecond);
    DateTimeValue first, time;
    // DateToParts yields year 0 for no date and can yield years from 10000 up; both are refused
    // here. So far ts has only been read, so it goes back unchanged, an invalid time included.
    if (!TryDateFromParts(year, month, 1, first) ||
        !TryTimeFromParts(hour, minute, second, millisecond, time))
        return ts;
    // For 30 November 1899 at 06:00, first is -59 and the result is -59.25, which keeps the time
    // at 06:00.
    DateTimeToIscTimestamp(&ts, WithTimeOfDay(first, time));
    return ts;
}

TEST(FDOM, SameAsTheComposedDateTimeOperations) {
    // Random records over the whole 64-bit space, and around the ends of
    // the valid range and of the valid time of day.
    std::mt19937_64 rng(31);
    std::vector<ISC_TIMESTAMP> stamps;
    for (int i = 0; i < 200000; ++i) {
        // One draw fills a record, the high half as date and the low half as time. Fewer than one
        // in a thousand such dates are valid, so a second record is drawn close to the valid
        // range.
        const std::uint64_t bits = rng();
        stamps.push_back({static_cast<ISC_DATE>(bits >> 32), static_cast<ISC_TIME>(bits)});
        // The remainders run slightly over on purpose: the date can reach one day past kLastDay,
        // and the time 864000099.
        stamps.push_back({static_cast<ISC_DATE>(kFirstDay + static_cast<ISC_DATE>(bits % 3652060)),
                          static_cast<ISC_TIME>((bits >> 32) % 864000100)});
    }
    // The 64-bit type lets edge - 40 and edge + 40 pass the 32-bit limits without overflow; days
    // that do not fit are then skipped, leaving 41 of 81 at INT32_MIN.
    for (std::int64_t edge : {kFirstDay, kLastDay, 0, -15018, INT32_MIN, INT32_MAX})
        for (std::int64_t d = edge - 40; d <= edge + 40; ++d)
            if (d >= INT32_MIN && d <= INT32_MAX)
                for (ISC_TIME t : {0u, 9u, 10u, 863999999u, 864000000u, 864000009u, 0xFFFFFFFFu})
                    stamps.push_back({static_cast<ISC_DATE>(d), t});
    for (const ISC_TIMESTAMP& in : stamps) {
        const ISC_TIMESTAMP want = ComposedFdom(in);
        ISC_TIMESTAMP got = in;
        ASSERT_EQ(FDOM(&got), &got);
        ASSERT_TRUE(got.timestamp_date == want.timestamp_date &&
                    got.timestamp_time == want.timestamp_time)
            << "FDOM(" << in.timestamp_date << ", " << in.timestamp_time << ") = ("
            << got.timestamp_date << ", " << got.timestamp_time << "), composed ("
            << want.timestamp_date << ", " << want.timestamp_time << ")";
    }
}

TEST(DayOfMonth, EveryDayAgainstTheCivilCalendar) {
    for (ISC_DATE day = kFirstDay; day <= kLastDay; ++day)
        ASSERT_EQ(DayOfMonth(day), static_cast<int>(static_cast<unsigned>(Civil(day).day())))
            << day;
}

}  // namespace
