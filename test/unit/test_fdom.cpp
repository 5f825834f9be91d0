// FDOM: the entry point, its fast path (calendar.h) over every day of years
// 1 to 9999, and the same bits as the composed date-time operations
// (datetime.h), which define its result.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "civil.h"
#include "datetime.h"
#include "myfuncs.h"
#include "tavUDF.h"

using namespace tav;
using namespace civil;

namespace {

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
            const ISC_TIME want = t < 864000000 ? t - t % 10 : 0;
            if (ts.timestamp_date != first || ts.timestamp_time != want)
                FAIL() << "FDOM(" << day << ", " << t << ") = (" << ts.timestamp_date << ", "
                       << ts.timestamp_time << "), want (" << first << ", " << want << ")";
        }
    }
}

TEST(FDOM, Examples) {
    struct Case {
        ISC_TIMESTAMP in, out;
    };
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
    const ISC_DATE days[] = {kFirstDay - 1, kFirstDay - 400, kLastDay + 1, kLastDay + 365,
                             23242572 + 15018, 23242573 + 15018, INT32_MIN, INT32_MIN + 15017,
                             INT32_MAX, INT32_MAX - 15018};
    for (ISC_DATE day : days)
        for (ISC_TIME t : {0u, 495101234u, 864000000u, 0xFFFFFFFFu}) {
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
    if (!TryDateFromParts(year, month, 1, first) ||
        !TryTimeFromParts(hour, minute, second, millisecond, time))
        return ts;
    DateTimeToIscTimestamp(&ts, WithTimeOfDay(first, time));
    return ts;
}

TEST(FDOM, SameAsTheComposedDateTimeOperations) {
    // Random records over the whole 64-bit space, and around the ends of
    // the valid range and of the valid time of day.
    std::mt19937_64 rng(31);
    std::vector<ISC_TIMESTAMP> stamps;
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = rng();
        stamps.push_back({static_cast<ISC_DATE>(bits >> 32), static_cast<ISC_TIME>(bits)});
        stamps.push_back({static_cast<ISC_DATE>(kFirstDay + static_cast<ISC_DATE>(bits % 3652060)),
                          static_cast<ISC_TIME>((bits >> 32) % 864000100)});
    }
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
