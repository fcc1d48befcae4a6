#pragma once

#include "text/Instant.h"

#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// A date of the proleptic Gregorian calendar. Dates made by make() or fromIso()
// always have a year from 1 to 9999; fromDayNumber() does not check the range.
struct CivilDate {
    int64_t year = 1970;
    int64_t month = 1;
    int64_t day = 1;

    // The date, or nullopt when it does not exist (year 1..9999, month 1..12,
    // day within the month's length).
    static std::optional<CivilDate> make(int64_t year, int64_t month, int64_t day);
    // "YYYY-MM-DD": three pieces split at every "-", of 4, 2 and 2 characters,
    // each an ASCII decimal integer with an optional sign.
    static std::optional<CivilDate> fromIso(std::string_view text);
    // The UTC calendar date of an instant.
    static CivilDate fromUtc(Instant instant);
    static CivilDate fromUtcSeconds(int64_t secondsSinceEpoch);
    // The date of a day number (0 is 1970-01-01).
    static CivilDate fromDayNumber(int64_t dayNumber);

    // Days since 1970-01-01 (earlier days are negative).
    int64_t dayNumber() const;
    // This date's day number minus the other's.
    int64_t daysSince(const CivilDate& other) const { return dayNumber() - other.dayNumber(); }
    // "%04d-%02d-%02d".
    std::string description() const;

    friend bool operator==(const CivilDate&, const CivilDate&) = default;
    friend std::strong_ordering operator<=>(const CivilDate& x, const CivilDate& y) {
        return x.dayNumber() <=> y.dayNumber();
    }
};

}  // namespace vt

template <>
struct std::hash<vt::CivilDate> {
    size_t operator()(const vt::CivilDate& date) const noexcept {
        size_t h = std::hash<int64_t>{}(date.year);
        h = h * 31 + std::hash<int64_t>{}(date.month);
        return h * 31 + std::hash<int64_t>{}(date.day);
    }
};
