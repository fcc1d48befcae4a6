/*
 * Checks calendar dates and the time stamps built on them. The date tests cover which dates exist,
 * the day numbers counted from 1970-01-01, and the ISO and UTC conversions. The stamp tests take
 * their expected seconds from a CivilDate day number, so a fault in the day numbers shows up there
 * as well. The tests share no state and can run in any order.
 */
#include "text/CivilDate.h"
#include "text/Stamp.h"

#include <gtest/gtest.h>

#include <unordered_set>

using vt::CivilDate;
using vt::Stamp;

TEST(CivilDate, MakeChecksCalendarRanges) {
    struct Case {
        int64_t year, month, day;
        bool exists;
    };
    // The rows sit on both sides of each limit. Years run from 1 to 9999; 2000 is a leap year
    // because 400 divides it, while 1900 is not.
    const Case cases[] = {
        {2024, 2, 29, true}, {2000, 2, 29, true}, {2023, 2, 29, false}, {1900, 2, 29, false},
        {0, 1, 1, false},    {10000, 1, 1, false}, {1, 1, 1, true},     {9999, 12, 31, true},
        {2024, 4, 31, false}, {2024, 4, 30, true}, {2024, 13, 1, false}, {2024, 0, 1, false},
        {2024, 1, 0, false},  {2024, 12, 31, true}, {2024, 11, 31, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CivilDate::make(c.year, c.month, c.day).has_value(), c.exists)
            << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(CivilDate, DayNumbersRoundTrip) {
    EXPECT_EQ(CivilDate::make(1970, 1, 1)->dayNumber(), 0);
    EXPECT_EQ(CivilDate::make(1969, 12, 31)->dayNumber(), -1);
    // Thirty years of 365 days and 7 leap days make 10,957 days up to 2000-01-01; January and the
    // leap February add 60, which gives 11,017.
    EXPECT_EQ(CivilDate::make(2000, 3, 1)->dayNumber(), 11'017);
    EXPECT_EQ(CivilDate::fromDayNumber(19'723), (CivilDate{2024, 1, 1}));
    EXPECT_EQ(CivilDate::fromDayNumber(-719'162), (CivilDate{1, 1, 1}));
    // Every day from year 1 to 9999 maps back to itself and follows its predecessor.
    const int64_t first = CivilDate::make(1, 1, 1)->dayNumber();
    const int64_t last = CivilDate::make(9999, 12, 31)->dayNumber();
    // This is the day before the first date make accepts, so fromDayNumber must give an ordered
    // value even there for the first comparison to hold.
    CivilDate previous = CivilDate::fromDayNumber(first - 1);
    for (int64_t n = first; n <= last; ++n) {
        const CivilDate date = CivilDate::fromDayNumber(n);
        // The assertions stop at the first bad day; the loop covers over three and a half million
        // of them.
        ASSERT_TRUE(CivilDate::make(date.year, date.month, date.day).has_value()) << n;
        ASSERT_EQ(date.dayNumber(), n);
        ASSERT_LT(previous, date);
        previous = date;
    }
}

TEST(CivilDate, DescriptionIsoAndUtc) {
    EXPECT_EQ(CivilDate::make(7, 3, 9)->description(), "0007-03-09");
    EXPECT_EQ(CivilDate::fromIso("2024-02-29"), CivilDate::make(2024, 2, 29));
    // A plus sign may take one of the four places of the year, but the list below shows that a
    // sign in the month is refused.
    EXPECT_EQ(CivilDate::fromIso("+123-01-01"), CivilDate::make(123, 1, 1));
    for (const char* bad : {"2023-02-29", "2024-2-01", "2024-02-01-", "24-02-01", "2024-0a-01", "2024--2-01",
                            "20240201", ""}) {
        EXPECT_EQ(CivilDate::fromIso(bad), std::nullopt) << bad;
    }
    using namespace std::chrono;
    // The division into days rounds down: second -1 belongs to 1969-12-31, where rounding toward
    // zero would give 1970-01-01. The next line takes the last second of day 0.
    EXPECT_EQ(CivilDate::fromUtc(vt::Instant{seconds{-1}}), (CivilDate{1969, 12, 31}));
    EXPECT_EQ(CivilDate::fromUtc(vt::Instant{seconds{86'399}}), (CivilDate{1970, 1, 1}));
    EXPECT_EQ(CivilDate::fromUtc(vt::distantPast), (CivilDate{1, 1, 1}));
    EXPECT_EQ(CivilDate::make(2024, 3, 1)->daysSince(*CivilDate::make(2024, 2, 1)), 29);
    // The repeated date must collapse into one entry, which needs the hash and the equality to
    // agree.
    std::unordered_set<CivilDate> dates{{2024, 1, 1}, {2024, 1, 1}, {2024, 1, 2}};
    EXPECT_EQ(dates.size(), 2u);
}

TEST(Stamp, ParsesTheAcceptedIsoSubset) {
    const int64_t base = CivilDate::make(2024, 5, 1)->dayNumber() * 86'400;
    // 10:20:30 is 37,230 seconds after the midnight in base.
    const int64_t t = base + 10 * 3600 + 20 * 60 + 30;
    struct Case {
        const char* text;
        std::optional<Stamp> expected;
    };
    // The fields are UTC seconds, microseconds and the offset in seconds. The offset is taken off
    // the written time: 10+01:00 is 9:00 UTC, so base + 32,400. Digits past the sixth are cut, not
    // rounded: .1234567 gives 123,456. Microseconds count forward even before 1970, so the last
    // one of 1969 is second -1 with 999,999.
    const Case cases[] = {
        {"2024-05-01T10:20:30Z", Stamp{t, 0, 0}},
        {"2024-05-01T10:20:30+00:00", Stamp{t, 0, 0}},
        {"2024-05-01T12:20:30+02:00", Stamp{t, 0, 7200}},
        {"2024-05-01T05:20:30-05:00", Stamp{t, 0, -18'000}},
        {"2024-05-01 10:20:30.5", Stamp{t, 500'000, 0}},
        {"2024-05-01T10:20:30,25Z", Stamp{t, 250'000, 0}},
        {"2024-05-01T10:20:30.1234567", Stamp{t, 123'456, 0}},
        {"2024-05-01T10:20:30.000001+00:00", Stamp{t, 1, 0}},
        {"2024-05-01T10:20:30.", std::nullopt},
        {"2024-05-01T10:20:30.Z", std::nullopt},
        {"2024-05-01T10", Stamp{base + 36'000, 0, 0}},
        {"2024-05-01T10:20", Stamp{base + 36'000 + 1200, 0, 0}},
        {"2024-05-01T10+01:00", Stamp{base + 32'400, 0, 3600}},
        {"2024-05-01T10:20-01:30", Stamp{base + 36'000 + 1200 + 5400, 0, -5400}},
        {"2024-05-01T1", std::nullopt},
        {"2024-05-01T10:2", std::nullopt},
        {"2024-05-01T10:20:3", std::nullopt},
        {"2024-05-01T24:00:00", std::nullopt},
        {"2024-05-01T10:60:00", std::nullopt},
        {"2024-05-01T10:20:60", std::nullopt},
        {"2024-05-01T10:20:30+24:00", std::nullopt},
        {"2024-05-01T10:20:30+23:59:59", Stamp{t - 86'399, 0, 86'399}},
        {"2024-05-01T10:20:30+00:00:01.5", Stamp{t - 1, 0, 1}},
        {"2024-05-01T10:20:30+00:00:01.", std::nullopt},
        {"2024-05-01T10:20:30+0530", std::nullopt},
        {"2024-05-01T10:20:30+05", Stamp{t - 18'000, 0, 18'000}},
        {"2024-05-01T10:20:30+05:60", std::nullopt},
        {"2024-05-01T10:20:30z", std::nullopt},
        {"2024-05-01T10:20:30 ", std::nullopt},
        {"2024-05-01T10:20:30é", std::nullopt},
        {"2024-05-01", Stamp{base, 0, 0}},
        {"2024-05-01x", std::nullopt},
        {"2024-05-01X10", Stamp{base + 36'000, 0, 0}},
        {"2024-02-30", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"2024/05/01", std::nullopt},
        {"2024-5-01", std::nullopt},
        {"", std::nullopt},
        {"1969-12-31T23:59:59.999999Z", Stamp{-1, 999'999, 0}},
        // The common UTC shape, which has a quick reading of its own.
        {"2024-05-01T10:20:30.123Z", Stamp{t, 123'000, 0}},
        {"2024-05-01 10:20:30,1234567Z", Stamp{t, 123'456, 0}},
        {"2024-05-01x10:20:30.5Z", Stamp{t, 500'000, 0}},
        {"2024-05-01Z10:20:30Z", std::nullopt},
        {"2024-05-01T10:20:30ZZ", std::nullopt},
        {"2024-05-01T10:20:30.1Z2Z", std::nullopt},
        {"2024-05-01T24:00:00.000Z", std::nullopt},
        {"2024-05-01T10:20:60.000Z", std::nullopt},
        {"2024-02-30T10:20:30.000Z", std::nullopt},
        {"2024-05-0aT10:20:30.000Z", std::nullopt},
        {"2024-05-01\xC3\xA9" "10:20:30Z", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Stamp> parsed = Stamp::parse(c.text);
        // Compared first, so that a wrong acceptance or refusal is reported and the fields are
        // read only when both sides have a stamp.
        EXPECT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed && c.expected) {
            EXPECT_EQ(parsed->seconds, c.expected->seconds) << c.text;
            EXPECT_EQ(parsed->micros, c.expected->micros) << c.text;
            EXPECT_EQ(parsed->offset, c.expected->offset) << c.text;
        }
    }
}

TEST(Stamp, OrdersInstantsIgnoringOffsets) {
    const Stamp utc = *Stamp::parse("2024-05-01T10:20:30Z");
    const Stamp shifted = *Stamp::parse("2024-05-01T12:20:30+02:00");
    const Stamp later = *Stamp::parse("2024-05-01T10:20:30.000001Z");
    EXPECT_TRUE(utc.sameInstant(shifted));
    // Equality also looks at the offset, so one instant written in two zones is the same instant
    // but not an equal stamp.
    EXPECT_FALSE(utc == shifted);
    EXPECT_TRUE(shifted.isBefore(later));
    EXPECT_FALSE(later.isBefore(utc));
}
