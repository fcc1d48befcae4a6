/*
 * Reads, builds and prints times as ECMAScript does, as milliseconds since 1970 held in a double,
 * with NaN for failure inside and nullopt outside. Text goes first to a strict ISO reader and, if
 * that refuses it, to a lenient reader of older forms; both move a pointer along a NUL-terminated
 * string and report whether the text left the zone open. Such a local time is then converted
 * through ICU's default zone, which is shared and used only under one mutex, and the result is
 * clipped to the permitted range.
 */
#include "text/EcmaDate.h"

#include "text/EcmaString.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace vt {

namespace {

constexpr double kMsPerDay = 86400000.0;

// Rounds down, so months and years before the reference point count backwards correctly.
double floorDiv(double a, double b) { return std::floor(a / b); }

double daysFromCivil(double year, double month0, double day) {
    // Days from 1970-01-01 of the first of month0 in year (proleptic Gregorian).
    double y = year + floorDiv(month0, 12);
    // A month outside 0 to 11 carries into the year: -1 becomes December of the year before, since
    // floorDiv gives -1 and fmod's -1 is raised to 11.
    double m = std::fmod(month0, 12);
    if (m < 0) m += 12;
    static const int firstDay[2][12] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                        {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};
    bool leap = std::fmod(y, 4) == 0 && (std::fmod(y, 100) != 0 || std::fmod(y, 400) == 0);
    // Each floorDiv counts the leap-rule years passed since 1970. For 2001 that is 365 * 31 + 8 -
    // 1 + 1 = 11,323 days.
    double daysToYear = 365 * (y - 1970) + floorDiv(y - 1969, 4) - floorDiv(y - 1901, 100) + floorDiv(y - 1601, 400);
    return daysToYear + firstDay[leap ? 1 : 0][static_cast<int>(m)] + day - 1;
}

bool isLeapYear(long year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// ---- C-string scanners that behave like strtol on ASCII bytes ----

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// The parsers test this before calling parseLong wherever a space or sign must not be accepted,
// because strtol would skip the one and take the other.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// strtol in base 10: skips leading space, takes a sign; fails on no digits or
// on overflow (LONG_MIN/LONG_MAX), as the engine's parseLong does.
bool parseLong(const char*& s, long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtol(s, &end, 10);
    if (end == s || out == LONG_MIN || out == LONG_MAX) return false;
    s = end;
    return true;
}

bool parseInt(const char*& s, int& out) {
    char* end = nullptr;
    long value = std::strtol(s, &end, 10);
    // The limits themselves are refused too, so a value that strtol clamped on overflow is caught
    // even where long is no wider than int. On failure neither s nor out changes.
    if (end == s || value <= INT_MIN || value >= INT_MAX) return false;
    s = end;
    out = static_cast<int>(value);
    return true;
}

// Tests a prefix only, and word must be in lower case. A text that ends early fails at its
// terminator, so nothing past it is read.
bool startsCaseless(const char* s, const char* word) {
    for (; *word; ++s, ++word) {
        if (std::tolower(static_cast<unsigned char>(*s)) != *word) return false;
    }
    return true;
}

// Comments are in parentheses and may nest; one left open runs to the end of the text. A closing
// parenthesis with none open stops the scan.
void skipSpacesAndComments(const char*& s) {
    int nesting = 0;
    while (*s) {
        char c = *s;
        if (!isSpace(c)) {
            if (c == '(') {
                nesting++;
            } else if (c == ')' && nesting > 0) {
                nesting--;
            } else if (nesting == 0) {
                break;
            }
        }
        ++s;
    }
}

// Gives 0 to 11 from the first three letters, or -1; what follows them is not looked at.
long findMonth(const char* s) {
    char needle[4];
    for (int i = 0; i < 3; ++i) {
        if (!s[i]) return -1;
        needle[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    }
    needle[3] = '\0';
    const char* haystack = "janfebmaraprmayjunjulaugsepoctnovdec";
    const char* found = std::strstr(haystack, needle);
    // Only a match at a multiple of three is a month: "mar" at 6 gives 2, while "anf" at 1
    // straddles two names.
    if (found && (found - haystack) % 3 == 0) return (found - haystack) / 3;
    return -1;
}

// The month counts from 1 here but from 0 in daysFromCivil. Hours, minutes and seconds are simply
// added, so hour 24 or second 60 carries into what follows.
double civilToMs(long year, long month1, long day, long hour, long minute, long second, double ms) {
    double value = ms + second * 1000.0 + minute * 60000.0 + hour * 3600000.0 +
                   daysFromCivil(static_cast<double>(year), static_cast<double>(month1 - 1), static_cast<double>(day)) *
                       kMsPerDay;
    if (value < -EcmaDate::kMaxTime || value > EcmaDate::kMaxTime) return NAN;
    return value;
}

// YYYY[-MM[-DD]] with the engine's lenient year (any integer, signed). Month
// and day take one or two digits; `padded` tells whether both had two, which the
// "T" form demands.
bool parseIsoDate(const char*& s, int& year, long& month, long& day, bool& padded) {
    padded = true;
    bool negative = *s == '-';
    if (!parseInt(s, year)) return false;
    // Year 0 is valid, but not when written with a minus sign.
    if (year == 0 && negative) return false;
    if (*s != '-') return true;
    ++s;
    const char* start = s;
    // The digit test keeps strtol from reading a second dash as a sign, as in "2025--1". The width
    // is checked by how far s moved.
    if (!isDigit(*s) || !parseLong(s, month) || s - start > 2) return false;
    padded = s - start == 2;
    if (*s != '-') return true;
    ++s;
    start = s;
    if (!isDigit(*s) || !parseLong(s, day) || s - start > 2) return false;
    padded = padded && s - start == 2;
    return true;
}

// HH:mm[:ss[.s+]][Z|(+|-)(HH:mm|HHmm)]
bool parseIsoTime(const char*& s, bool strict, long& hours, long& minutes, long& seconds, double& ms, bool& local,
                  long& zoneSeconds) {
    local = false;
    const char* start = s;
    if (!isDigit(*s) || !parseLong(s, hours) || *s != ':') return false;
    if (s - start != 2 && (strict || s - start != 1)) return false;
    ++s;
    start = s;
    if (!isDigit(*s) || !parseLong(s, minutes) || s - start != 2) return false;
    if (*s == ':') {
        ++s;
        start = s;
        if (!isDigit(*s) || !parseLong(s, seconds) || s - start != 2) return false;
        if (*s == '.') {
            ++s;
            if (!isDigit(*s)) return false;
            start = s;
            long fraction = 0;
            if (!parseLong(s, fraction)) return false;
            // Scales by the number of digits read: "5" gives 5 * 100 = 500 ms and "123456" gives
            // 123.456 ms.
            ms = static_cast<double>(fraction) * std::pow(10.0, static_cast<double>(3 - (s - start)));
        }
    }
    if (*s == 'Z') {
        ++s;
        return true;
    }
    bool negative;
    if (*s == '-') {
        negative = true;
    } else if (*s == '+') {
        negative = false;
    } else {
        // With no zone given the time is local, and the caller has to convert it.
        local = true;
        return true;
    }
    ++s;
    long zoneHours = 0, zoneMinutes = 0;
    start = s;
    if (!isDigit(*s) || !parseLong(s, zoneHours)) return false;
    if (*s != ':') {
        if (s - start != 4) return false;
        // Without a colon the four digits were read as one number: "0530" is 530, so 30 minutes
        // and 5 hours, or 19,800 seconds.
        zoneMinutes = zoneHours % 100;
        zoneHours = zoneHours / 100;
    } else {
        if (s - start != 2) return false;
        ++s;
        start = s;
        if (!isDigit(*s) || !parseLong(s, zoneMinutes) || s - start != 2) return false;
    }
    zoneHours = std::labs(zoneHours);
    if (zoneHours > 23 || zoneMinutes < 0 || zoneMinutes > 59) return false;
    zoneSeconds = 60 * (zoneMinutes + 60 * zoneHours);
    if (negative) zoneSeconds = -zoneSeconds;
    return true;
}

double parseIsoForm(const char* s, bool& local) {
    static const long daysPerMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A date alone stays false and means midnight UTC; only a time without a zone makes it local.
    local = false;
    int year = 0;
    long month = 1, day = 1, hours = 0, minutes = 0, seconds = 0, zoneSeconds = 0;
    double ms = 0;
    bool padded = true;
    if (!parseIsoDate(s, year, month, day, padded)) return NAN;
    if (*s == 'T' || *s == 't' || *s == ' ') {
        // The "T" form is strict; the space form the engine also reads with
        // one-digit month, day and hour.
        bool strict = *s != ' ';
        if (strict && !padded) return NAN;
        ++s;
        if (!parseIsoTime(s, strict, hours, minutes, seconds, ms, local, zoneSeconds)) return NAN;
    }
    // The whole text must be used up; anything left over sends it to the classic reader.
    if (*s) return NAN;
    if (month < 1 || month > 12) return NAN;
    // The month check above keeps this index in range. February is allowed 29 days here, and the
    // next line takes the 29th away in common years.
    if (day < 1 || day > daysPerMonth[month - 1]) return NAN;
    if (month == 2 && day > 28 && !isLeapYear(year)) return NAN;
    if (hours < 0 || hours > 24) return NAN;
    // 24:00 is accepted as midnight at the end of the day.
    if (hours == 24 && (minutes || seconds)) return NAN;
    if (minutes < 0 || minutes > 59) return NAN;
    if (seconds < 0 || seconds >= 61) return NAN;
    // A leap second counts as the first instant of the next minute, so its fraction is dropped.
    if (seconds == 60) ms = 0;
    // The clock reading minus its zone's offset is UTC: 12:00+01:00 gives 11:00.
    return civilToMs(year, month, day, hours, minutes, seconds, ms) - zoneSeconds * 1000.0;
}

// The engine's fallback reader of the classic forms:
//   Tuesday, 09-Nov-99 23:12:40 GMT / Sat, 01 Jan 2000 08:00:00 GMT /
//   01 Jan 99 22:00 +0100 / [Wednesday] January 09 1999 23:12:40 GMT /
//   January 09 23:12:40 GMT 1999 / 1/5/2025 / 2025/01/05
double parseClassicForm(const char* s, bool& local) {
    local = true;
    int offset = 0;
    skipSpacesAndComments(s);

    long month = -1;
    // Scans the words before the first digit. The last one of three or more characters decides the
    // month, so in "Wednesday January 09" the weekday gives -1 and January then sets 0.
    const char* wordStart = s;
    while (*s && !isDigit(*s)) {
        if (isSpace(*s) || *s == '(') {
            if (s - wordStart >= 3) month = findMonth(wordStart);
            skipSpacesAndComments(s);
            wordStart = s;
        } else {
            ++s;
        }
    }
    // Catches a word that runs straight into the digits, as in "Jan-09", where the dash counts as
    // part of the word and not as a sign.
    if (month == -1 && wordStart != s) month = findMonth(wordStart);
    skipSpacesAndComments(s);
    if (!*s) return NAN;

    long day = 0;
    if (!parseLong(s, day) || day < 0) return NAN;

    bool haveYear = false;
    int year = 0;
    // Too large for a day, so it must be the year of the 2025/01/05 form. Only slashes will do: a
    // dashed date the ISO reader refused, such as 2025-13-01, fails here as well.
    if (day > 31) {
        if (*s != '/') return NAN;
        ++s;
        if (!*s) return NAN;
        if (day <= INT_MIN || day >= INT_MAX) return NAN;
        year = static_cast<int>(day);
        haveYear = true;
        if (!parseLong(s, month)) return NAN;
        month -= 1;
        if (*s != '/') return NAN;
        ++s;
        if (!*s) return NAN;
        if (!parseLong(s, day)) return NAN;
    } else if (*s == '/' && month == -1) {
        ++s;
        month = day - 1;
        if (!parseLong(s, day)) return NAN;
        if (day < 1 || day > 31) return NAN;
        if (*s == '/') ++s;
        if (!*s) return NAN;
    } else {
        if (*s == '-') ++s;
        skipSpacesAndComments(s);
        if (*s == ',') ++s;
        // No month before the day, so its name must come next, as in 09-Nov-99 or 01 Jan 2000. The
        // one character after the name is skipped as its separator.
        if (month == -1) {
            month = findMonth(s);
            if (month == -1) return NAN;
            while (*s && *s != '-' && *s != ',' && !isSpace(*s)) ++s;
            if (!*s) return NAN;
            if (*s != '-' && *s != '/' && *s != ',' && !isSpace(*s)) return NAN;
            ++s;
        }
    }
    // Months written as numbers were not checked until now: 13/5/2025 arrives here as 12 and is
    // refused.
    if (month < 0 || month > 11) return NAN;

    // The next number may be the year or the hour, so it is read through a second pointer while s
    // stays in front of it.
    const char* next = s;
    if (*s && !haveYear) {
        if (!parseInt(next, year)) return NAN;
        haveYear = true;
    }

    long hour = 0, minute = 0, second = 0;
    if (!*next) {
        s = next;
    } else {
        if (!(isSpace(*next) || *next == ',')) {
            if (*next != ':') return NAN;
            // In "January 09 23:12:40 GMT 1999" the 23 is followed by a colon. As s has not moved,
            // the code below reads it again as the hour, and the year is looked for later.
            haveYear = false;  // the number was the hour
        } else {
            // Skips the "at" of "January 5, 2025 at 8:00". Or-ing with 0x20 lowers ASCII letters,
            // and testing each character for the terminator first keeps the reads inside the text.
            if (isSpace(next[0]) && next[1] && (next[1] | 0x20) == 'a' && next[2] && (next[2] | 0x20) == 't') {
                next += 3;
            } else {
                next += 1;
            }
            s = next;
            skipSpacesAndComments(s);
        }
        next = s;
        // The result is ignored on purpose: if no number stands here, next stays equal to s, the
        // hour is 0, and the text goes on to the zone.
        parseLong(next, hour);
        if (next != s) {
            s = next;
            if (hour < 0 || hour > 23) return NAN;
            if (!*s) return NAN;
            if (*s != ':') return NAN;
            ++s;
            if (!parseLong(s, minute)) return NAN;
            if (minute < 0 || minute > 59) return NAN;
            if (*s && *s != ':' && !isSpace(*s)) return NAN;
            if (*s == ':') {
                ++s;
                if (!parseLong(s, second)) return NAN;
                if (second < 0 || second > 59) return NAN;
            }
            skipSpacesAndComments(s);
            if (startsCaseless(s, "am")) {
                if (hour > 12) return NAN;
                // 12 am is hour 0 and 12 pm stays 12; other pm hours gain 12, so 1 pm is 13.
                if (hour == 12) hour = 0;
                s += 2;
                skipSpacesAndComments(s);
            } else if (startsCaseless(s, "pm")) {
                if (hour > 12) return NAN;
                if (hour != 12) hour += 12;
                s += 2;
                skipSpacesAndComments(s);
            }
        }
    }

    // The year may come after the time and before any zone.
    if (isDigit(*s) && !haveYear) {
        if (!parseInt(s, year)) return NAN;
        haveYear = true;
        skipSpacesAndComments(s);
    }

    if (*s) {
        // GMT or UTC may stand alone or lead a numeric offset, as in "GMT+0100", so the sign is
        // tested right after it.
        if (startsCaseless(s, "gmt") || startsCaseless(s, "utc")) {
            s += 3;
            local = false;
        }
        if (*s == '+' || *s == '-') {
            int o = 0;
            if (!parseInt(s, o)) return NAN;
            if (o < -9959 || o > 9959) return NAN;
            int sign = o < 0 ? -1 : 1;
            o = std::abs(o);
            if (*s != ':') {
                // Without a colon, numbers below 24 are whole hours and larger ones are hours and
                // minutes: +9 gives 540 minutes and +0530 gives 5 * 60 + 30 = 330.
                offset = o >= 24 ? ((o / 100) * 60 + (o % 100)) * sign : o * 60 * sign;
            } else {
                ++s;
                int o2 = 0;
                if (!parseInt(s, o2)) return NAN;
                offset = (o * 60 + o2) * sign;
            }
            local = false;
        } else {
            // Offsets in minutes from UTC, matched as prefixes in lower case. A name not in the
            // table leaves s in place, and the check for leftover text then refuses it.
            static const struct {
                const char* name;
                int offset;
            } zones[] = {{"ut", 0},      {"gmt", 0},    {"est", -300}, {"edt", -240}, {"cst", -360},
                         {"cdt", -300}, {"mst", -420}, {"mdt", -360}, {"pst", -480}, {"pdt", -420}};
            for (const auto& zone : zones) {
                if (startsCaseless(s, zone.name)) {
                    offset = zone.offset;
                    s += std::strlen(zone.name);
                    local = false;
                    break;
                }
            }
        }
    }

    skipSpacesAndComments(s);
    // Last place for the year: after the zone, as in "23:12:40 GMT 1999".
    if (*s && !haveYear) {
        if (!parseInt(s, year)) return NAN;
        haveYear = true;
        skipSpacesAndComments(s);
    }
    if (*s) return NAN;

    if (haveYear) {
        // Two-digit years below 50 belong to the 2000s and the others to the 1900s: 25 is 2025 and
        // 99 is 1999.
        if (year >= 0 && year < 100) year += year < 50 ? 2000 : 1900;
    } else {
        year = 2000;
    }
    // The month goes back to counting from 1 for civilToMs. A day past the end of its month counts
    // on into the next, so February 30 2025 is March 2.
    return civilToMs(year, month + 1, day, hour, minute, second, 0) - offset * 60000.0;
}

icu::BasicTimeZone* localZone() {
    // Created once; ICU reads TZ on first use. Guarded because ICU time zones
    // are not safe for concurrent use of one object.
    static std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return dynamic_cast<icu::BasicTimeZone*>(zone.get());
}

// Must be held from before the call to localZone() until the last use of the zone it returns,
// which stays owned by that function.
std::mutex& zoneMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

std::optional<double> EcmaDate::timeClip(double time) {
    if (!std::isfinite(time) || std::fabs(time) > kMaxTime) return std::nullopt;
    // Adding 0.0 turns the negative zero that truncating -0.5 gives into plain zero.
    return std::trunc(time) + 0.0;
}

// Fields are cut to whole numbers and may lie outside their usual ranges: the month counts from 0,
// and month 12 is January of the next year. The result is not clipped.
double EcmaDate::makeUtc(double year, double month, double day, double hour, double minute, double second,
                         double millisecond) {
    for (double v : {year, month, day, hour, minute, second, millisecond}) {
        if (!std::isfinite(v)) return NAN;
    }
    double days = daysFromCivil(std::trunc(year), std::trunc(month), std::trunc(day));
    double time = std::trunc(hour) * 3600000.0 + std::trunc(minute) * 60000.0 + std::trunc(second) * 1000.0 +
                  std::trunc(millisecond);
    return days * kMsPerDay + time;
}

double EcmaDate::localOffsetAt(double time) {
    std::lock_guard<std::mutex> lock(zoneMutex());
    icu::BasicTimeZone* zone = localZone();
    if (!zone) return 0;
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says that time is UTC, not local. Both parts are in milliseconds, and daylight
    // saving time is added to the standard offset.
    zone->getOffset(time, false, raw, dst, status);
    return U_FAILURE(status) ? 0 : static_cast<double>(raw) + dst;
}

double EcmaDate::localToUtc(double localTime) {
    if (!std::isfinite(localTime)) return NAN;
    std::lock_guard<std::mutex> lock(zoneMutex());
    icu::BasicTimeZone* zone = localZone();
    if (!zone) return localTime;
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Where clocks change, a local time may occur twice or not at all. FORMER takes the offset in
    // force before the change in both cases: a repeated time means its first occurrence, and a
    // skipped 02:30 in a one-hour gap lands on 03:30.
    zone->getOffsetFromLocal(localTime, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, dst, status);
    if (U_FAILURE(status)) return localTime;
    return localTime - (static_cast<double>(raw) + dst);
}

std::optional<double> EcmaDate::parse(std::u16string_view text) {
    for (char16_t c : text) {
        if (c >= 0xD800 && c <= 0xDFFF) return std::nullopt;  // the engine refuses such strings
    }
    std::string bytes = EcmaString::toUtf8(text);
    // The readers take a terminated string, so the text counts only up to its first NUL.
    if (bytes.find('\0') != std::string::npos) bytes.resize(bytes.find('\0'));
    bool local = false;
    double value = parseIsoForm(bytes.c_str(), local);
    // Both readers set local at their start, so the first one's failed attempt leaves nothing
    // behind.
    if (std::isnan(value)) value = parseClassicForm(bytes.c_str(), local);
    if (std::isnan(value)) return std::nullopt;
    if (local) value = localToUtc(value);
    return timeClip(value);
}

std::optional<std::string> EcmaDate::toIsoString(double time) {
    auto clipped = timeClip(time);
    if (!clipped) return std::nullopt;
    double t = *clipped;
    // Rounding down keeps the rest within 0 to 86,399,999 before 1970 too: -1 ms is day -1 plus
    // 86,399,999, or 1969-12-31T23:59:59.999Z.
    double days = std::floor(t / kMsPerDay);
    double msInDay = t - days * kMsPerDay;
    // Civil date from days since 1970 (Howard Hinnant's algorithm).
    long long z = static_cast<long long>(days) + 719468;
    // Subtracting 146,096 first makes the truncating division round down for negative days.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long year = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long day = doy - (153 * mp + 2) / 5 + 1;
    long long month = mp < 10 ? mp + 3 : mp - 9;
    // The computed year starts in March, so January and February belong to the next calendar year.
    if (month <= 2) ++year;

    int ms = static_cast<int>(msInDay);
    char yearText[32];
    if (year >= 0 && year <= 9999) {
        std::snprintf(yearText, sizeof yearText, "%04d", static_cast<int>(year));
    } else {
        // Years outside four digits get a sign and six digits: 10000 prints as +010000 and -1 as
        // -000001.
        std::snprintf(yearText, sizeof yearText, "%c%06d", year < 0 ? '-' : '+', static_cast<int>(year < 0 ? -year : year));
    }
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s-%02d-%02dT%02d:%02d:%02d.%03dZ", yearText, static_cast<int>(month),
                  static_cast<int>(day), ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60, ms % 1000);
    return std::string(buffer);
}

}  // namespace vt
