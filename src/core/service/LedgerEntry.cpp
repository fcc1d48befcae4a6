/*
 * Turns one ledger entry into a JSON object and back, with the status stored as a word and the
 * time as a fixed-width UTC date. Reading is strict: fromJson hands the status to statusFromText
 * and the time to parseDate, and a failure in either rejects the entry, on which Ledger::decode
 * rejects the whole file. The two directions must therefore stay in step, and parseDate refuses
 * instants that formatDate could not write in a form it reads.
 */
#include "service/LedgerEntry.h"

#include <array>
#include <cstdio>

namespace vt {

namespace {

// Indexed by the Status value in both directions, so the order must match the enum's; swapping two
// words would store one status under another's name.
constexpr std::array<std::string_view, 3> kStatusTexts = {"submitted", "duplicate", "flagged"};

// Reads exactly `width` ASCII digits at `pos`.
std::optional<int> digits(std::string_view text, size_t pos, size_t width) {
    // Checked before the loop, so callers may pass fixed positions for a text of any length.
    if (pos + width > text.size()) return std::nullopt;
    int value = 0;
    for (size_t i = pos; i < pos + width; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool charAt(std::string_view text, size_t pos, char expected) {
    return pos < text.size() && text[pos] == expected;
}

// Offset in seconds east of UTC for "Z", "+hh:mm" or "-hh:mm" at `pos`, which
// must end the text.
std::optional<int> zoneOffset(std::string_view text, size_t pos) {
    if (text.size() == pos + 1 && text[pos] == 'Z') return 0;
    // A numeric offset is exactly six characters, so "+0530" and trailing text both fail.
    if (text.size() != pos + 6) return std::nullopt;
    const char sign = text[pos];
    if (sign != '+' && sign != '-') return std::nullopt;
    const auto hours = digits(text, pos + 1, 2);
    const auto minutes = digits(text, pos + 4, 2);
    if (!hours || !minutes || !charAt(text, pos + 3, ':') || *hours > 23 || *minutes > 59) return std::nullopt;
    // "+05:30" gives 5 * 3600 + 30 * 60 = 19800, and "-05:30" gives -19800.
    const int seconds = *hours * 3600 + *minutes * 60;
    return sign == '+' ? seconds : -seconds;
}

}  // namespace

std::string_view LedgerEntry::statusText(Status status) {
    return kStatusTexts[static_cast<size_t>(status)];
}

std::optional<LedgerEntry::Status> LedgerEntry::statusFromText(std::string_view text) {
    for (size_t i = 0; i < kStatusTexts.size(); ++i) {
        if (kStatusTexts[i] == text) return static_cast<Status>(i);
    }
    return std::nullopt;
}

JsonValue LedgerEntry::toJson() const {
    JsonMembers members;
    members.emplace_back("at", JsonValue::string(formatDate(at)));
    members.emplace_back("byteSize", JsonValue::integer(byteSize));
    members.emplace_back("contentSha256", JsonValue::string(contentSha256));
    members.emplace_back("status", JsonValue::string(std::string(statusText(status))));
    if (uploadId) members.emplace_back("uploadId", JsonValue::string(*uploadId));
    return JsonValue::object(std::move(members));
}

std::optional<LedgerEntry> LedgerEntry::fromJson(const JsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const std::string* atText = value.stringAt("at");
    const std::string* sha = value.stringAt("contentSha256");
    const std::string* statusValue = value.stringAt("status");
    const JsonValue* sizeValue = value.find("byteSize");
    if (!atText || !sha || !statusValue || !sizeValue) return std::nullopt;
    if (!sizeValue->isInt() && !sizeValue->isUInt()) return std::nullopt;
    const auto size = value.int64At("byteSize");
    const auto status = statusFromText(*statusValue);
    const auto at = parseDate(*atText);
    if (!size || !status || !at) return std::nullopt;

    LedgerEntry entry;
    entry.status = *status;
    entry.contentSha256 = *sha;
    entry.byteSize = *size;
    entry.at = *at;
    // An absent or null "uploadId" reads as no id; any other non-text value fails.
    if (const JsonValue* id = value.find("uploadId"); id && !id->isNull()) {
        if (!id->isString()) return std::nullopt;
        entry.uploadId = id->asString();
    }
    return entry;
}

std::string LedgerEntry::formatDate(std::chrono::sys_seconds at) {
    using namespace std::chrono;
    // floor rounds towards the past, so the time of day stays between 0 and 86399 seconds even
    // before 1970: an instant of -1 gives 1969-12-31T23:59:59Z.
    const auto day = floor<days>(at);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{at - day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buffer;
}

std::optional<std::chrono::sys_seconds> LedgerEntry::parseDate(std::string_view text) {
    using namespace std::chrono;
    // The fields sit at fixed columns, as in 2025-01-31T09:30:00Z, so a month or day without its
    // leading zero fails.
    const auto y = digits(text, 0, 4);
    const auto mo = digits(text, 5, 2);
    const auto d = digits(text, 8, 2);
    const auto h = digits(text, 11, 2);
    const auto mi = digits(text, 14, 2);
    const auto s = digits(text, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
    if (!charAt(text, 4, '-') || !charAt(text, 7, '-') || !charAt(text, 10, 'T') || !charAt(text, 13, ':') ||
        !charAt(text, 16, ':')) {
        return std::nullopt;
    }
    // The zone must follow the seconds directly, so fractional seconds such as "00.5Z" are refused
    // here.
    const auto offset = zoneOffset(text, 19);
    if (!offset || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
    const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
    // Catches dates whose digits are fine but which do not exist, such as 2025-02-30 or month 00.
    if (!ymd.ok()) return std::nullopt;
    // An offset east of UTC is ahead of it and so is subtracted: 09:30:00+02:00 becomes 07:30:00Z.
    const sys_seconds instant = sys_days{ymd} + hours{*h} + minutes{*mi} + seconds{*s} - seconds{*offset};
    // The file holds UTC with a four-digit year: an offset that carries the
    // instant past either end could be read but never written back readably,
    // and the next record would turn the whole ledger undecodable.
    const year utcYear = year_month_day{floor<days>(instant)}.year();
    // For example, 0000-01-01T00:00:00+01:00 falls in year -1 and 9999-12-31T23:30:00-01:00 in
    // year 10000, so both are refused.
    if (utcYear < year{0} || utcYear > year{9999}) return std::nullopt;
    return instant;
}

}  // namespace vt
