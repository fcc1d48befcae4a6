/*
 * Words instants for the user and reads internet date-times. Formatting uses ICU with the user's
 * time locale, builds its formatter on each call and gives an empty string when ICU reports a
 * failure. Parsing has two stages: Reader and the functions built on it check the shape and fill
 * Parts, then toInstant checks the date and clock ranges and converts to UTC.
 */
#include "model/DateText.h"

#include "money/UserLocale.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <array>
#include <chrono>
#include <memory>

namespace vt::DateText {

namespace {

icu::Locale userLocale() {
    return icu::Locale(UserLocale::identifier(UserLocale::Category::Time).c_str());
}

// ICU counts in milliseconds, so finer digits are cut off: 1,500 microseconds become 1
// millisecond.
UDate toUDate(Instant when) {
    return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
}

QString toQString(const icu::UnicodeString& text) {
    // Both sides hold UTF-16, so the units are taken over unchanged. QString makes its own copy,
    // which lets the ICU string go out of scope.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString formatWith(icu::DateFormat* format, Instant when) {
    if (!format) return {};
    icu::UnicodeString text;
    format->format(toUDate(when), text);
    return toQString(text);
}

// ---- relative time -------------------------------------------------------

struct Step {
    // The calendar field measures the distance, and the unit tells the formatter how to word it;
    // each pair must name the same unit.
    UCalendarDateFields field;
    URelativeDateTimeUnit unit;
};

// Largest unit first: the first one that differs names the distance.
constexpr std::array<Step, 7> steps = {{
    {UCAL_YEAR, UDAT_REL_UNIT_YEAR},
    {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
    {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK},
    {UCAL_DATE, UDAT_REL_UNIT_DAY},
    {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},
    {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
    {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
}};

// ---- strict internet date-time ------------------------------------------

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Needs exactly count digits. On failure, digits already read stay consumed, which is why
    // readForm starts each form with a new Reader.
    bool digits(int count, int& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (pos_ >= text_.size() || text_[pos_] < '0' || text_[pos_] > '9') return false;
            value = value * 10 + (text_[pos_++] - '0');
        }
        return true;
    }
    // Moves on only when the character matches, so readZone can try several in turn at the same
    // place.
    bool literal(char c) {
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    bool atEnd() const { return pos_ == text_.size(); }
    // One or more digits as microseconds; digits past the sixth are dropped.
    bool fraction(int64_t& micros) {
        micros = 0;
        int count = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            // ".5" gives 500000 after padding, and ".1234567" gives 123456. Ignoring later digits
            // also keeps a long fraction from overflowing.
            if (count < 6) micros = micros * 10 + (text_[pos_] - '0');
            ++count;
            ++pos_;
        }
        for (int i = count; i < 6; ++i) micros *= 10;
        return count > 0;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

struct Parts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int64_t micros = 0;
    int offsetMinutes = 0;
};

bool readDateTime(Reader& in, Parts& p) {
    // Checks the shape alone, strictly from left to right. Month 13 passes here and is refused in
    // toInstant.
    return in.digits(4, p.year) && in.literal('-') && in.digits(2, p.month) && in.literal('-') &&
           in.digits(2, p.day) && in.literal('T') && in.digits(2, p.hour) && in.literal(':') &&
           in.digits(2, p.minute) && in.literal(':') && in.digits(2, p.second);
}

bool readZone(Reader& in, Parts& p) {
    if (in.literal('Z')) return true;
    int sign = 0;
    if (in.literal('+')) sign = 1;
    else if (in.literal('-')) sign = -1;
    else return false;
    int hours = 0, minutes = 0;
    if (!in.digits(2, hours) || !in.literal(':') || !in.digits(2, minutes)) return false;
    if (hours > 23 || minutes > 59) return false;
    // "+05:30" gives 330 and "-03:00" gives -180; for "Z" the offset stays 0.
    p.offsetMinutes = sign * (hours * 60 + minutes);
    return true;
}

// One form: with a required fraction, or with none at all.
std::optional<Parts> readForm(std::string_view text, bool withFraction) {
    Reader in(text);
    Parts p;
    if (!readDateTime(in, p)) return std::nullopt;
    if (withFraction) {
        if (!in.literal('.') || !in.fraction(p.micros)) return std::nullopt;
    }
    if (!readZone(in, p) || !in.atEnd()) return std::nullopt;
    return p;
}

std::optional<Instant> toInstant(const Parts& p) {
    using namespace std::chrono;
    // The calendar type accepts year 0, so it is refused separately. Its ok test then catches
    // dates such as 30 February.
    if (p.year < 1) return std::nullopt;
    const year_month_day date{year{p.year}, month{static_cast<unsigned>(p.month)},
                              day{static_cast<unsigned>(p.day)}};
    if (!date.ok()) return std::nullopt;
    if (p.hour > 23 || p.minute > 59 || p.second > 59) return std::nullopt;
    const auto local = sys_days{date} + hours{p.hour} + minutes{p.minute} + seconds{p.second};
    // The offset is subtracted to reach UTC: 01:00 on 5 March at +05:30 is 19:30 on 4 March.
    return Instant{duration_cast<microseconds>(local.time_since_epoch()) + microseconds{p.micros} -
                   minutes{p.offsetMinutes}};
}

}  // namespace

QString mediumDate(Instant when) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, userLocale()));
    return formatWith(format.get(), when);
}

QString mediumDateTime(Instant when) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, userLocale()));
    return formatWith(format.get(), when);
}

QString relative(Instant when, Instant now) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = userLocale();
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
    if (U_FAILURE(status) || !calendar) return {};

    // Count whole units from the earlier time towards the later one, as a
    // calendar does, so that 25 hours is "yesterday" and 23 hours is not.
    const bool past = when <= now;
    // Ordering the two times keeps the differences from being negative; the direction is put back
    // as a sign further down.
    const UDate from = toUDate(past ? when : now);
    const UDate to = toUDate(past ? now : when);
    calendar->setTime(from, status);
    int32_t amount = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Step& step : steps) {
        // Ten days within one month give 0 years, 0 months and 1 week, so the loop stops at the
        // week. Under one second every difference is 0 and the amount stays 0 seconds.
        const int32_t difference = calendar->fieldDifference(to, step.field, status);
        // Catches a failed setTime as well, because ICU calls leave an error already in status
        // standing.
        if (U_FAILURE(status)) return {};
        if (difference != 0) {
            amount = difference;
            unit = step.unit;
            break;
        }
    }

    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text;
    // Zero is handled apart because -1.0 times 0 would give a negative zero.
    const double offset = amount == 0 ? 0.0 : (past ? -1.0 : 1.0) * amount;
    formatter.format(offset, unit, text, status);
    return U_SUCCESS(status) ? toQString(text) : QString();
}

std::optional<Instant> parseInternet(std::string_view text) {
    for (const bool withFraction : {true, false}) {
        // A text can fit only one of the two forms. Once one fits, toInstant has the last word,
        // and an impossible date gives none.
        if (auto parts = readForm(text, withFraction)) return toInstant(*parts);
    }
    return std::nullopt;
}

}  // namespace vt::DateText
