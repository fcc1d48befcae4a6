/*
 * Turns timestamp text into seconds and microseconds since 1970 in UTC, plus the offset as
 * written. Stamp::parse first tries parseUtcShape, which handles the common form ending in 'Z' in
 * place. When that gives nothing, the text is rewritten with "+00:00" for 'Z' and read again step
 * by step: the date in parse itself, the time in parseTime, and a trailing offset in parseOffset.
 * Both routes take the day from CivilDate, which also refuses impossible dates.
 */
#include "text/Stamp.h"

#include "text/CivilDate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace vt {

namespace {

constexpr int64_t kSecondsPerDay = 86'400;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The two-digit number at `pos`, when both bytes are inside the text and digits.
std::optional<int64_t> twoDigits(std::string_view s, size_t pos) {
    if (pos + 2 > s.size() || !isDigit(s[pos]) || !isDigit(s[pos + 1])) return std::nullopt;
    return (s[pos] - '0') * 10 + (s[pos + 1] - '0');
}

std::optional<int64_t> fourDigits(std::string_view s, size_t pos) {
    const auto high = twoDigits(s, pos);
    const auto low = twoDigits(s, pos + 2);
    if (!high || !low) return std::nullopt;
    return *high * 100 + *low;
}

// A UTC offset "+HH[:MM[:SS[.ffff]]]" that runs from `pos` to the end of the text.
std::optional<int64_t> parseOffset(std::string_view s, size_t pos) {
    // The offset must use up the whole text, because each part is read only if bytes remain and
    // anything unexpected there is refused.
    if (pos >= s.size() || (s[pos] != '+' && s[pos] != '-')) return std::nullopt;
    const int64_t sign = s[pos] == '-' ? -1 : 1;
    const auto hours = twoDigits(s, pos + 1);
    if (!hours) return std::nullopt;
    int64_t minutes = 0;
    int64_t seconds = 0;
    if (s.size() > pos + 3) {
        const auto mm = s[pos + 3] == ':' ? twoDigits(s, pos + 4) : std::nullopt;
        if (!mm) return std::nullopt;
        minutes = *mm;
        if (s.size() > pos + 6) {
            const auto ss = s[pos + 6] == ':' ? twoDigits(s, pos + 7) : std::nullopt;
            if (!ss) return std::nullopt;
            seconds = *ss;
            if (s.size() > pos + 9) {
                if (s[pos + 9] != '.' || s.size() == pos + 10) return std::nullopt;
                // The fraction needs at least one digit and may hold nothing else, but it does not
                // enter the result, which is in whole seconds.
                for (size_t i = pos + 10; i < s.size(); ++i) {
                    if (!isDigit(s[i])) return std::nullopt;
                }
            }
        }
    }
    if (minutes >= 60 || seconds >= 60) return std::nullopt;
    // "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
    const int64_t magnitude = *hours * 3600 + minutes * 60 + seconds;
    // The hours have no check of their own; this one refuses "+24:00", which comes to exactly
    // 86400.
    if (magnitude >= kSecondsPerDay) return std::nullopt;
    return sign * magnitude;
}

// The text with every 'Z' written as "+00:00". Stamps are read for every
// record, so an ordinary one is rewritten in `local` without an allocation;
// `spill` takes a long one.
std::string_view replaceZulu(std::string_view text, std::array<char, 96>& local, std::string& spill) {
    // Counting first gives the exact length, five more bytes for each 'Z', so the buffer can be
    // chosen before anything is written: 20 bytes with one 'Z' become 25.
    const size_t zulus = static_cast<size_t>(std::count(text.begin(), text.end(), 'Z'));
    const size_t length = text.size() + 5 * zulus;
    char* out = local.data();
    // The returned view points into `local` or `spill`, so both must outlive it.
    if (length > local.size()) {
        spill.resize(length);
        out = spill.data();
    }
    char* next = out;
    for (char c : text) {
        if (c == 'Z') {
            std::memcpy(next, "+00:00", 6);
            next += 6;
        } else {
            *next++ = c;
        }
    }
    return {out, length};
}

struct TimeOfDay {
    int64_t hour = 0;
    int64_t minute = 0;
    int64_t second = 0;
    int64_t micros = 0;
    int64_t offset = 0;
};

// Reads everything after the date (s has more than 10 bytes).
std::optional<TimeOfDay> parseTime(std::string_view s) {
    TimeOfDay time;
    // The hour starts at 11 because byte 10 is the separator, which may be any ASCII character.
    // Minutes, seconds and fraction are each optional, and the first byte that does not continue
    // the time is taken as the start of the offset: in "2024-01-02T03+01:00" that is byte 13.
    const auto hour = twoDigits(s, 11);
    if (!hour || *hour >= 24) return std::nullopt;
    time.hour = *hour;
    size_t offsetAt = std::string_view::npos;
    if (s.size() >= 14) {
        if (s[13] != ':') {
            offsetAt = 13;
        } else {
            const auto minute = twoDigits(s, 14);
            if (!minute || *minute >= 60) return std::nullopt;
            time.minute = *minute;
            if (s.size() >= 17) {
                if (s[16] != ':') {
                    offsetAt = 16;
                } else {
                    const auto second = twoDigits(s, 17);
                    if (!second || *second >= 60) return std::nullopt;
                    time.second = *second;
                    if (s.size() >= 20) {
                        if (s[19] == '.' || s[19] == ',') {
                            size_t i = 20;
                            // Each digit weighs a tenth of the one before, so ".25" gives 200000 +
                            // 50000 = 250000. After six digits the weight is 0, and further digits
                            // are accepted but cut off, not rounded.
                            int64_t weight = 100'000;
                            while (i < s.size() && isDigit(s[i])) {
                                time.micros += (s[i] - '0') * weight;
                                weight /= 10;
                                ++i;
                            }
                            if (i == 20) return std::nullopt;
                            if (i < s.size()) offsetAt = i;
                        } else {
                            // Whatever stands here is handed to parseOffset, which refuses it
                            // unless it is a sign.
                            offsetAt = 19;
                        }
                    }
                }
            }
        }
    }
    if (offsetAt != std::string_view::npos) {
        const auto offset = parseOffset(s, offsetAt);
        if (!offset) return std::nullopt;
        time.offset = *offset;
    }
    return time;
}

// The shape nearly every record has, "YYYY-MM-DDTHH:MM:SS[.fff]Z", read in
// one pass without rewriting its 'Z'. Anything else, a value out of range
// included, is left to the general reading, which stays the one judge of
// what is refused.
std::optional<Stamp> parseUtcShape(std::string_view s) {
    // At least 20 bytes are needed for the fixed positions read below to be inside the text.
    if (s.size() < 20 || s.back() != 'Z') return std::nullopt;
    if (s[4] != '-' || s[7] != '-' || s[13] != ':' || s[16] != ':') return std::nullopt;
    // Any one byte separates date and time, but not one the rewrite would touch.
    if (static_cast<unsigned char>(s[10]) >= 0x80 || s[10] == 'Z') return std::nullopt;
    // Once these positions are known to be digits, `number` can convert them without checks of its
    // own.
    for (size_t i = 0; i < 19; ++i) {
        if (i != 4 && i != 7 && i != 10 && i != 13 && i != 16 && !isDigit(s[i])) return std::nullopt;
    }
    const auto number = [s](size_t pos, size_t count) {
        int64_t value = 0;
        for (size_t i = pos; i < pos + count; ++i) value = value * 10 + (s[i] - '0');
        return value;
    };
    const int64_t year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int64_t hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // The 'Z' at 19 means there is no fraction, and at 20 it means a separator with no digits
    // after it, which is refused.
    const size_t zulu = s.size() - 1;
    int64_t micros = 0;
    if (zulu > 19) {
        if ((s[19] != '.' && s[19] != ',') || zulu == 20) return std::nullopt;
        int64_t weight = 100'000;
        for (size_t i = 20; i < zulu; ++i) {
            if (!isDigit(s[i])) return std::nullopt;
            micros += (s[i] - '0') * weight;
            weight /= 10;
        }
    }
    if (hour >= 24 || minute >= 60 || second >= 60) return std::nullopt;
    const auto date = CivilDate::make(year, month, day);
    if (!date) return std::nullopt;
    Stamp stamp;
    // The offset keeps its default of 0, as the general reading would also give for 'Z'.
    stamp.seconds = date->dayNumber() * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    stamp.micros = micros;
    return stamp;
}

}  // namespace

std::optional<Stamp> Stamp::parse(std::string_view text) {
    if (const auto stamp = parseUtcShape(text)) return stamp;
    std::array<char, 96> local;
    std::string spill;
    const std::string_view s = replaceZulu(text, local, spill);
    // Refuses non-ASCII bytes anywhere, so a multi-byte separator between date and time is not
    // accepted.
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    }
    // The length is tested first because the two index reads rely on it.
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    const auto year = fourDigits(s, 0);
    const auto month = twoDigits(s, 5);
    const auto day = twoDigits(s, 8);
    if (!year || !month || !day) return std::nullopt;
    const auto date = CivilDate::make(*year, *month, *day);
    if (!date) return std::nullopt;
    // A date alone keeps these zeros and so means midnight UTC.
    TimeOfDay time;
    if (s.size() > 10) {
        const auto parsed = parseTime(s);
        if (!parsed) return std::nullopt;
        time = *parsed;
    }
    Stamp stamp;
    // Local time minus the offset is UTC: "1970-01-01T00:00:00+01:00" gives -3600. Seconds are
    // negative before 1970, while the microseconds still count forward from that second.
    stamp.seconds = date->dayNumber() * kSecondsPerDay + time.hour * 3600 + time.minute * 60 + time.second -
                    time.offset;
    stamp.micros = time.micros;
    stamp.offset = time.offset;
    return stamp;
}

}  // namespace vt
