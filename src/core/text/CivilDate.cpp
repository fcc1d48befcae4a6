/*
 * Checks calendar dates and converts them to and from a count of days since 1970-01-01. Text is
 * split and read as numbers, then passes the same range check as dates given in parts, while
 * instants are cut to whole days and turned into a date by arithmetic alone. The two day-number
 * conversions are inverses and count years from March, which puts the leap day last.
 */
#include "text/CivilDate.h"

#include "text/PlatformText.h"

#include <cstdio>
#include <vector>

namespace vt {

namespace {

// Division rounded towards minus infinity.
int64_t floorDiv(int64_t n, int64_t d) {
    // C++ division truncates towards zero, so a negative inexact quotient is one too high: second
    // -1 over 86,400 gives 0 and must become day -1, 1969-12-31.
    const int64_t q = n / d;
    return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}

bool isLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int64_t daysInMonth(int64_t year, int64_t month) {
    switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return isLeapYear(year) ? 29 : 28;
    default: return 31;
    }
}

// ASCII digits after an optional sign; small pieces only, so no overflow.
std::optional<int64_t> readDecimal(std::string_view piece) {
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    // Eighteen digits always fit in int64_t.
    if (piece.empty() || piece.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

}  // namespace

std::optional<CivilDate> CivilDate::make(int64_t year, int64_t month, int64_t day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
    if (day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    return CivilDate{year, month, day};
}

std::optional<CivilDate> CivilDate::fromIso(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const size_t dash = text.find('-', start);
        pieces.push_back(text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
        // A fourth piece already decides the failure, so a long text full of dashes is not split
        // further.
        if (dash == std::string_view::npos || pieces.size() > 3) break;
        start = dash + 1;
    }
    if (pieces.size() != 3) return std::nullopt;
    static constexpr size_t kLengths[3] = {4, 2, 2};
    int64_t numbers[3];
    for (size_t i = 0; i < 3; ++i) {
        // The length counts the sign, so "+1" passes as a month of two characters and reads as 1.
        if (PlatformText::characterCount(pieces[i]) != kLengths[i]) return std::nullopt;
        const std::optional<int64_t> number = readDecimal(pieces[i]);
        if (!number) return std::nullopt;
        numbers[i] = *number;
    }
    return make(numbers[0], numbers[1], numbers[2]);
}

CivilDate CivilDate::fromUtcSeconds(int64_t secondsSinceEpoch) {
    return fromDayNumber(floorDiv(secondsSinceEpoch, 86'400));
}

CivilDate CivilDate::fromUtc(Instant instant) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(instant.time_since_epoch());
    return fromUtcSeconds(static_cast<int64_t>(seconds.count()));
}

int64_t CivilDate::dayNumber() const {
    // January and February belong to the year that began the March before. For 1970-01-01, y is
    // 1969, era 4, yoe 369 and mp 10.
    const int64_t y = month <= 2 ? year - 1 : year;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t mp = month <= 2 ? month + 9 : month - 3;
    // (153 * mp + 2) / 5 is the number of days before month mp counted from March: 0, 31, 61 and
    // so on. For 1970-01-01 doy is 306, doe 135,080, and the sum below comes to 0.
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146'097 + doe - 719'468;
}

CivilDate CivilDate::fromDayNumber(int64_t dayNumber) {
    const int64_t z = dayNumber + 719'468;
    const int64_t era = floorDiv(z, 146'097);
    const int64_t doe = z - era * 146'097;
    // Taking out the leap days first makes every year 365 days long; the last term holds back the
    // final day of the 400 years, which would otherwise start year 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return CivilDate{year, month, day};
}

std::string CivilDate::description() const {
    // Room for three 64-bit numbers of up to 20 characters, two dashes and the terminator.
    char text[80];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day));
    return text;
}

}  // namespace vt
