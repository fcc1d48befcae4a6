#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt {

// ECMAScript numbers: Number::toString (the shortest digits that read back to the
// same double, laid out by the language's rules) and numeric literal reading.
class EcmaNumber {
public:
    static std::string toString(double value);

    // A JSON number literal (already checked for syntax) as a double, rounded
    // correctly; overflow gives an infinity and underflow zero, as JSON.parse does.
    static double fromJsonLiteral(std::string_view literal);
};

}  // namespace vt
