/*
 * Checks the texts that DateText reads and writes against fixed expected strings. Parsing is
 * tested as a table of accepted and refused inputs, while the writers are tested with instants
 * built from UTC fields. What the writers produce depends on process-wide state, the LC_ALL
 * variable and ICU's default time zone, so the fixture sets both before each test and a test that
 * needs others changes them before it calls DateText. Relative times take their own "now", which
 * keeps the real clock out of the results.
 */
#include "model/DateText.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace vt {
namespace {

using namespace std::chrono;

// Fields are read as UTC, whatever default zone is set. Microseconds are added after the cast, so
// at(2026, 1, 5, 15, 4, 5, 123000) lies 123 ms past 15:04:05.
Instant at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int64_t us = 0) {
    return Instant{duration_cast<microseconds>(
        (sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s}).time_since_epoch()) +
                   microseconds{us}};
}

// Pins the locale and the time zone the texts are written in.
class DateTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("LC_ALL", "en_US.UTF-8", 1);
        useZone("UTC");
    }
    void TearDown() override { useZone("UTC"); }
    // ICU takes ownership of the new zone, so it must not be deleted here. An id ICU does not know
    // gives a zone that behaves as GMT, not a null, so a misspelt id shows up as wrong dates.
    static void useZone(const char* id) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
    }
};

// ---- strict internet date-times --------------------------------------------

struct ParseCase {
    const char* text;
    // Nothing means the text must be refused.
    std::optional<Instant> expected;
};

TEST_F(DateTextTest, ReadsOnlyStrictInternetDateTimes) {
    // Offsets are subtracted to reach UTC: 00:30 at -05:30 is 06:00. Digits past the sixth are
    // cut, not rounded, so .123456789 gives 123456 microseconds, not 123457. A 60th second is
    // refused even though the internet format has room for leap seconds.
    const ParseCase cases[] = {
        // With and without fractional seconds, "Z" and offsets.
        {"2026-01-05T15:04:05Z", at(2026, 1, 5, 15, 4, 5)},
        {"2026-01-05T15:04:05.123Z", at(2026, 1, 5, 15, 4, 5, 123000)},
        {"2026-01-05T15:04:05.1Z", at(2026, 1, 5, 15, 4, 5, 100000)},
        {"2026-01-05T15:04:05.123456789Z", at(2026, 1, 5, 15, 4, 5, 123456)},
        {"2026-01-05T15:04:05+01:00", at(2026, 1, 5, 14, 4, 5)},
        {"2026-01-05T00:30:00-05:30", at(2026, 1, 5, 6, 0, 0)},
        {"2026-03-01T09:30:00.250Z", at(2026, 3, 1, 9, 30, 0, 250000)},
        {"2024-02-29T23:59:59Z", at(2024, 2, 29, 23, 59, 59)},
        // Forms QDateTime's ISO reader takes but an internet date-time is not.
        {"2026-01-05", std::nullopt},
        {"2026-01-05T15:04Z", std::nullopt},
        {"2026-01-05T15:04:05", std::nullopt},
        {"2026-01-05 15:04:05Z", std::nullopt},
        {"2026-01-05t15:04:05Z", std::nullopt},
        {"2026-01-05T15:04:05z", std::nullopt},
        {"2026-01-05T15:04:05+0100", std::nullopt},
        {"2026-01-05T15:04:05+01", std::nullopt},
        {"20260105T150405Z", std::nullopt},
        {"2026-01-05T15:04:05.Z", std::nullopt},
        {"2026-01-05T15:04:05,123Z", std::nullopt},
        {" 2026-01-05T15:04:05Z", std::nullopt},
        {"2026-01-05T15:04:05Z ", std::nullopt},
        {"2026-1-5T15:04:05Z", std::nullopt},
        // Out of range fields.
        {"2026-13-05T15:04:05Z", std::nullopt},
        {"2026-02-29T15:04:05Z", std::nullopt},
        {"2026-01-32T15:04:05Z", std::nullopt},
        {"2026-01-05T24:00:00Z", std::nullopt},
        {"2026-01-05T15:60:05Z", std::nullopt},
        {"2026-01-05T15:04:60Z", std::nullopt},
        {"2026-01-05T15:04:05+24:00", std::nullopt},
        {"0000-01-05T15:04:05Z", std::nullopt},
        {"", std::nullopt},
        {"soon", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateText::parseInternet(c.text), c.expected) << c.text;
    }
}

TEST_F(DateTextTest, ReadingStopsAtEmbeddedNul) {
    // The explicit length, 20 characters of date-time, the NUL and 4 more, keeps the tail in the
    // string. Built without it, the string would end at the NUL and be a valid date-time.
    const std::string text("2026-01-05T15:04:05Z\0junk", 25);
    EXPECT_EQ(DateText::parseInternet(text), std::nullopt);
}

// ---- absolute dates ---------------------------------------------------------

TEST_F(DateTextTest, WritesMediumDateInLocaleAndZone) {
    // 23:30 UTC is 08:30 on January 6 in Tokyo, nine hours ahead.
    const Instant late = at(2026, 1, 5, 23, 30);
    EXPECT_EQ(DateText::mediumDate(late).toStdString(), "Jan 5, 2026");
    // The same instant is already the next day east of UTC.
    useZone("Asia/Tokyo");
    EXPECT_EQ(DateText::mediumDate(late).toStdString(), "Jan 6, 2026");
}

TEST_F(DateTextTest, WritesMediumDateWithShortTime) {
    const QString text = DateText::mediumDateTime(at(2026, 1, 5, 15, 4, 5));
    // Checked in pieces because the joining words and the kind of space before PM vary with ICU's
    // locale data.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Jan 5, 2026"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("3:04"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("PM"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(":05"))) << text.toStdString();
}

TEST_F(DateTextTest, FollowsTheUserLocale) {
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(DateText::mediumDate(at(2026, 1, 5, 12)).toStdString(), "05.01.2026");
}

// ---- relative times ---------------------------------------------------------

struct RelativeCase {
    Instant when;
    const char* expected;
};

TEST_F(DateTextTest, WritesRelativeTimesWithNamesAndFullUnits) {
    // Distance decides the unit, not the calendar day: 23 hours back is already June 14 but still
    // counts in hours, while 25 hours back is "yesterday". Units are whole, so 15 days make 2
    // weeks.
    const Instant now = at(2026, 6, 15, 12, 0, 0);
    const RelativeCase cases[] = {
        {now, "now"},
        {now - seconds{30}, "30 seconds ago"},
        {now - minutes{1}, "1 minute ago"},
        {now - minutes{3}, "3 minutes ago"},
        {now - hours{3}, "3 hours ago"},
        {now - hours{23}, "23 hours ago"},
        {now - hours{25}, "yesterday"},
        {now - days{3}, "3 days ago"},
        {now - days{7}, "last week"},
        {now - days{15}, "2 weeks ago"},
        {at(2026, 5, 10, 12), "last month"},
        {at(2025, 6, 1, 12), "last year"},
        {at(2023, 6, 1, 12), "3 years ago"},
        {now + hours{2}, "in 2 hours"},
        {now + days{1}, "tomorrow"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateText::relative(c.when, now).toStdString(), c.expected)
            << duration_cast<seconds>(c.when - now).count();
    }
}

}  // namespace
}  // namespace vt
