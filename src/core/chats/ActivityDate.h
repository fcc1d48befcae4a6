#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt {

// The date line of a Google My Activity entry in English, such as
// "Jan 5, 2025, 3:04:05 PM PST" or "5 Jan 2025, 15:04:05 CET", as an ISO text.
// Zones outside a small table of common abbreviations, and lines without one,
// are read in the machine's local time zone.
class ActivityDate {
public:
    static std::optional<std::string> parse(std::u16string_view line);
};

}  // namespace vt
