#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt {

// ECMAScript date rules as the chat-export logic needs them. Times are
// milliseconds since 1970-01-01T00:00:00Z as doubles; the representable range is
// +-8.64e15 ms. Local time is the process's time zone (TZ), read through ICU.
class EcmaDate {
public:
    static constexpr double kMaxTime = 8.64e15;

    // Date.parse: the date-time string format (a date alone as UTC, a date-time
    // without offset as local time, with the reference engine's leniencies), then
    // the engine's fallback forms ("Jan 5 2025 10:00:00 GMT", RFC 2822, "1/5/2025").
    // nullopt where Date.parse answers NaN.
    static std::optional<double> parse(std::u16string_view text);

    // Date.prototype.toISOString: "YYYY-MM-DDTHH:mm:ss.sssZ", or "+YYYYYY"/"-YYYYYY"
    // years outside 0..9999. nullopt where it throws a RangeError (time not
    // finite or out of range).
    static std::optional<std::string> toIsoString(double time);

    // TimeClip: NaN (returned as nullopt) beyond the range, else truncated toward zero.
    static std::optional<double> timeClip(double time);

    // MakeDate(MakeDay(year, month, day), MakeTime(...)) with the language's
    // roll-over (month 12 is January of the next year, day 32 runs into the next
    // month); month counts from 0. NaN when a field is not finite.
    static double makeUtc(double year, double month, double day, double hour, double minute, double second,
                          double millisecond);

    // UTC(t): a local civil time (as milliseconds) to the instant, taking the
    // earlier offset where the local time is repeated or skipped.
    static double localToUtc(double localTime);
    // The local zone's offset from UTC in milliseconds at an instant.
    static double localOffsetAt(double time);
};

}  // namespace vt
