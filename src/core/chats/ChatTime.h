#pragma once

#include "text/EcmaValue.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace vt {

// The time readers that the platform parsers share. Each answers an ISO text
// (EcmaDate::toIsoString form) or none.
class ChatTime {
public:
    // Seconds since 1970 given as a JSON number (not a text), finite and above 0,
    // kept to the millisecond. A time beyond the date range throws RangeError,
    // which fails the file being read.
    static std::optional<std::string> isoFromSeconds(const EcmaValue* value);

    // A non-empty text that Date.parse accepts.
    static std::optional<std::string> isoFromText(const EcmaValue* value);

    // Lenient reader: {"$date": ...} and {"$numberLong": ...} wrappers, numbers and
    // numeric texts (from 1e11 on as milliseconds, below as seconds), else
    // Date.parse of the text. Out-of-range times give none.
    static std::optional<std::string> readTime(const EcmaValue* value);

    // The milliseconds of an ISO text that these readers produced.
    static std::optional<double> milliseconds(const std::string& iso);

    class RangeError : public std::range_error {
    public:
        RangeError() : std::range_error("Invalid Date") {}
    };
};

}  // namespace vt
