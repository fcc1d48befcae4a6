#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vt {

// A record timestamp read from an ISO 8601 text (the subset that the service's
// datetime.fromisoformat accepts). A text without an offset is read as UTC.
struct Stamp {
    int64_t seconds = 0;  // whole seconds since 1970-01-01T00:00:00 UTC
    int64_t micros = 0;   // 0..999999 within that second
    int64_t offset = 0;   // UTC offset as written, seconds east of UTC; 0 without one

    // The stamp, or nullopt when the text is not an accepted timestamp.
    static std::optional<Stamp> parse(std::string_view text);

    // Instants are ordered by (seconds, micros) only; offsets do not matter.
    bool sameInstant(const Stamp& other) const { return seconds == other.seconds && micros == other.micros; }
    bool isBefore(const Stamp& other) const {
        return seconds < other.seconds || (seconds == other.seconds && micros < other.micros);
    }

    friend bool operator==(const Stamp&, const Stamp&) = default;
};

}  // namespace vt
