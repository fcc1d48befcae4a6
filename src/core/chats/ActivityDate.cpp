/*
 * Turns a date line in one of two layouts into an ISO string in UTC. The month-first layout is
 * tried, then the day-first one; both share the reading of year, time and tail. The fields found
 * are combined into a civil time, which is shifted by the named zone or, without a known one, read
 * as local time. A line that fits neither layout, an unknown month or a time that cannot be
 * clipped gives no result.
 */
#include "chats/ActivityDate.h"

#include "text/EcmaDate.h"
#include "text/EcmaString.h"

#include <array>

namespace vt {

namespace {

// The views point into the parsed line, so the fields must not outlive it.
struct Fields {
    std::u16string_view month;
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    std::u16string_view meridiem;  // "AM", "PM" or empty
    std::u16string_view zone;      // empty when none
};

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool isLower(char16_t c) { return c >= u'a' && c <= u'z'; }

class Cursor {
public:
    explicit Cursor(std::u16string_view text) : text_(text) {}

    // \d{min,max} followed by something that is no digit (or the end).
    bool digits(size_t min, size_t max, int& value) {
        // Takes as many digits as allowed, then refuses if another follows: with a maximum of 2,
        // "123" fails rather than reading 12. A failure may leave the cursor advanced, so callers
        // give up the whole attempt.
        size_t start = at_;
        while (at_ < text_.size() && isDigit(text_[at_]) && at_ - start < max) ++at_;
        if (at_ - start < min || (at_ < text_.size() && isDigit(text_[at_]))) return false;
        value = 0;
        // Callers ask for at most four digits, so the value cannot overflow.
        for (size_t i = start; i < at_; ++i) value = value * 10 + (text_[i] - u'0');
        return true;
    }
    bool literal(std::u16string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    bool optional(char16_t c) {
        if (at_ < text_.size() && text_[at_] == c) ++at_;
        // True whether or not the character was there, so that it can stand in a chain of
        // conditions.
        return true;
    }
    // [A-Z][a-z]{2}
    bool monthName(std::u16string_view& month) {
        if (text_.size() - at_ < 3 || !isUpper(text_[at_]) || !isLower(text_[at_ + 1]) || !isLower(text_[at_ + 2])) {
            return false;
        }
        month = text_.substr(at_, 3);
        at_ += 3;
        return true;
    }
    std::u16string_view rest() const { return text_.substr(at_); }

private:
    std::u16string_view text_;
    size_t at_ = 0;
};

bool isUpperRun(std::u16string_view text, size_t min, size_t max) {
    if (text.size() < min || text.size() > max) return false;
    for (char16_t c : text) {
        if (!isUpper(c)) return false;
    }
    return true;
}

// \s?([AP]M)?(?:\s?([A-Z]{2,5}))?$ with the pattern's order of preference.
bool readTail(std::u16string_view tail, Fields& fields) {
    // Each loop tries the longer reading first and falls back. " PM PST" gives PM and PST. " AMT"
    // is first read as AM, but the "T" left over is too short for a zone, so it is read again as
    // the zone AMT.
    for (int space = 1; space >= 0; --space) {
        if (space && (tail.empty() || !EcmaString::isWhiteSpace(tail[0]))) continue;
        std::u16string_view afterSpace = tail.substr(static_cast<size_t>(space));
        for (int meridiem = 1; meridiem >= 0; --meridiem) {
            std::u16string_view rest = afterSpace;
            if (meridiem) {
                if (rest.size() < 2 || (rest[0] != u'A' && rest[0] != u'P') || rest[1] != u'M') continue;
                rest = rest.substr(2);
            }
            for (int zoneSpace = 1; zoneSpace >= 0; --zoneSpace) {
                if (zoneSpace && (rest.empty() || !EcmaString::isWhiteSpace(rest[0]))) continue;
                std::u16string_view zone = rest.substr(static_cast<size_t>(zoneSpace));
                // The zone has to be all that remains, which does the work of the closing anchor.
                if (!isUpperRun(zone, 2, 5)) continue;
                fields.meridiem = meridiem ? afterSpace.substr(0, 2) : std::u16string_view();
                fields.zone = zone;
                return true;
            }
            // Reached when no zone fits. " PM" ends here as a meridiem, before it could be taken
            // for a two-letter zone.
            if (rest.empty()) {
                fields.meridiem = meridiem ? afterSpace.substr(0, 2) : std::u16string_view();
                fields.zone = {};
                return true;
            }
        }
    }
    return false;
}

bool readTime(Cursor& c, Fields& f) {
    return c.digits(4, 4, f.year) && c.optional(u',') && c.literal(u" ") && c.digits(1, 2, f.hour) &&
           c.literal(u":") && c.digits(2, 2, f.minute) && c.literal(u":") && c.digits(2, 2, f.second) &&
           readTail(c.rest(), f);
}

// "Jan 5, 2025, 3:04:05 PM PST"
std::optional<Fields> monthFirst(std::u16string_view line) {
    Fields f;
    Cursor c(line);
    if (c.monthName(f.month) && c.literal(u" ") && c.digits(1, 2, f.day) && c.literal(u", ") && readTime(c, f)) {
        return f;
    }
    return std::nullopt;
}

// "5 Jan 2025, 15:04:05 CET"
std::optional<Fields> dayFirst(std::u16string_view line) {
    Fields f;
    // A fresh cursor and fresh fields, so nothing from the failed month-first attempt carries
    // over.
    Cursor c(line);
    if (c.digits(1, 2, f.day) && c.literal(u" ") && c.monthName(f.month) && c.literal(u" ") && readTime(c, f)) {
        return f;
    }
    return std::nullopt;
}

std::optional<int> zoneOffsetMinutes(std::u16string_view zone) {
    // Minutes to add to UTC to get the zone's time, negative to the west. Names match exactly, in
    // capitals.
    static const std::array<std::pair<std::u16string_view, int>, 20> zones = {{
        {u"UTC", 0},    {u"GMT", 0},    {u"EST", -300}, {u"EDT", -240}, {u"MST", -420},
        {u"MDT", -360}, {u"PST", -480}, {u"PDT", -420}, {u"CET", 60},   {u"NZST", 720},
        {u"CEST", 120}, {u"EET", 120},  {u"EEST", 180}, {u"HKT", 480},  {u"SGT", 480},
        {u"JST", 540},  {u"KST", 540},  {u"AEST", 600}, {u"AEDT", 660}, {u"NZDT", 780},
    }};
    for (const auto& [name, offset] : zones) {
        if (name == zone) return offset;
    }
    return std::nullopt;
}

std::optional<int> monthIndex(std::u16string_view month) {
    static constexpr std::u16string_view months[] = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                                     u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
    std::u16string lower(month);
    // Adding 32 lowers an ASCII capital, which monthName has already made sure of: "Jan" becomes
    // "jan".
    lower[0] = static_cast<char16_t>(lower[0] + 32);
    for (int i = 0; i < 12; ++i) {
        if (months[i] == lower) return i;
    }
    // A word shaped like a month, such as "Foo", gets past the cursor and is refused here.
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ActivityDate::parse(std::u16string_view line) {
    std::optional<Fields> fields = monthFirst(line);
    if (!fields) fields = dayFirst(line);
    if (!fields) return std::nullopt;
    std::optional<int> month = monthIndex(fields->month);
    if (!month) return std::nullopt;
    int hour = fields->hour;
    // 3 PM becomes 15 and 12 PM stays 12, while 12 AM becomes 0. Without a meridiem the hour is
    // taken as written.
    if (fields->meridiem == u"PM" && hour < 12) hour += 12;
    if (fields->meridiem == u"AM" && hour == 12) hour = 0;

    double civil = EcmaDate::makeUtc(fields->year, *month, fields->day, hour, fields->minute, fields->second, 0);
    std::optional<int> offset = zoneOffsetMinutes(fields->zone);
    // The offset is subtracted to reach UTC: 15:04:05 CET loses 60 minutes and becomes 14:04:05,
    // and 15:04:05 PST gains 480 and becomes 23:04:05. An empty or unlisted zone falls back to the
    // local one, so that result depends on the machine.
    double time = offset ? civil - *offset * 60000.0 : EcmaDate::localToUtc(civil);
    std::optional<double> clipped = EcmaDate::timeClip(time);
    if (!clipped) return std::nullopt;
    return EcmaDate::toIsoString(*clipped);
}

}  // namespace vt
