#pragma once

#include "text/ScreenRules.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vt::test {

// The chat screen's pattern texts searched the plain way, as the rules state
// them: İ and ı read as i, simple case folding of the whole text, then each
// pattern with its \b, \w and \s rewritten as look-arounds and classes, a
// fresh search per text. What the screen answers, at hundreds of times its
// cost.
class LookaroundScreen {
public:
    LookaroundScreen() : patterns_(compile) {}

    bool sexual(std::u16string_view text) const { return found(*patterns_.sexual, text); }
    bool minor(std::u16string_view text) const { return found(*patterns_.minor, text); }
    bool romance(std::u16string_view text) const { return found(*patterns_.romance, text); }

private:
    // The pattern text as a regular expression of the ECMAScript kind, matched
    // with the i and u flags (\b, \w, \s replaced by their Python meanings):
    // the form in which the rules are stated, which a search of folded text
    // with a look-around engine answers alike.
    static std::u16string convertPattern(std::u16string_view pattern) {
        static constexpr std::u16string_view kWordBoundary =
            u"(?:(?<=[\\p{L}\\p{N}_])(?![\\p{L}\\p{N}_])|(?<![\\p{L}\\p{N}_])(?=[\\p{L}\\p{N}_]))";
        static constexpr std::u16string_view kWordClass = u"[\\p{L}\\p{N}_]";
        static constexpr std::u16string_view kPythonSpaceClass =
            u"[\\t\\n\\x{0B}\\f\\r\\x{1C}-\\x{1F} \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
            u"\\x{202F}\\x{205F}\\x{3000}]";
        std::u16string out;
        for (size_t i = 0; i < pattern.size(); ++i) {
            if (pattern[i] == u'\\' && i + 1 < pattern.size()) {
                const char16_t next = pattern[i + 1];
                if (next == u'b') {
                    out += kWordBoundary;
                } else if (next == u'w') {
                    out += kWordClass;
                } else if (next == u's') {
                    out += kPythonSpaceClass;
                } else {
                    out.push_back(u'\\');
                    out.push_back(next);
                }
                ++i;
            } else {
                out.push_back(pattern[i]);
            }
        }
        return out;
    }

    static std::unique_ptr<icu::RegexPattern> compile(std::string_view pattern) {
        const std::u16string converted = convertPattern(ScreenRules::utf16(pattern));
        UParseError parseError{};
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString(reinterpret_cast<const UChar*>(converted.data()), static_cast<int32_t>(converted.size())),
            0, parseError, status));
        if (U_FAILURE(status)) throw std::logic_error("a screen pattern does not compile");
        return compiled;
    }

    static icu::UnicodeString folded(std::u16string_view text) {
        icu::UnicodeString out;
        for (size_t i = 0; i < text.size(); ++i) {
            UChar32 c = text[i];
            if (U16_IS_LEAD(c) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
                c = U16_GET_SUPPLEMENTARY(c, text[i + 1]);
                ++i;
            }
            out.append((c == 0x130 || c == 0x131) ? UChar32{'i'} : u_foldCase(c, U_FOLD_CASE_DEFAULT));
        }
        return out;
    }

    static bool found(const icu::RegexPattern& pattern, std::u16string_view text) {
        const icu::UnicodeString input = folded(text);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
        const bool hit = matcher->find(0, status);
        if (U_FAILURE(status)) throw std::runtime_error("a screen search failed");
        return hit;
    }

    ScreenRules::Patterns<std::unique_ptr<icu::RegexPattern>> patterns_;
};

}  // namespace vt::test
