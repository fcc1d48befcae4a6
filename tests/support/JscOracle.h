#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt::test {

// The jsc shell as the oracle of the ECMAScript rules: a test writes one script
// for all its cases, one jsc process runs it, and each printed line answers
// one case.
class JscOracle {
public:
    static constexpr const char* path = "/usr/bin/jsc";

    // Whether the shell is installed (scripts/setup installs it).
    static bool available();

    // Every code unit outside printable ASCII, and the backslash and the double
    // quote, as \uXXXX, so that script sources and printed answers never depend
    // on how the shell encodes lone surrogates.
    static std::string escapeUnits(std::u16string_view text);
    // A double-quoted script literal of the text.
    static std::string literal(std::u16string_view text);

    // The lines the script prints. timeZone, when given, is the shell's TZ.
    // Throws std::runtime_error when the shell cannot be started.
    static std::vector<std::string> run(std::string_view script, std::string_view timeZone = {});
};

}  // namespace vt::test
