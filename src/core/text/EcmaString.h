#pragma once

#include <string>
#include <string_view>

namespace vt {

// ECMAScript string rules on UTF-16 text. The chat-export logic keeps its texts
// as std::u16string so that lengths, cuts and slices count UTF-16 code units and
// a lone surrogate (which JSON text may carry as an escape) survives unchanged.
class EcmaString {
public:
    // UTF-8 bytes as text; each invalid sequence (maximal subpart) becomes U+FFFD.
    static std::u16string fromUtf8(std::string_view bytes);
    // The same, appended to out.
    static void appendUtf8(std::u16string& out, std::string_view bytes);

    // How much of a piece of UTF-8 can be decoded now without changing what the
    // whole decodes to: all but a sequence that the next piece may go on with.
    static size_t wholeUtf8Prefix(std::string_view bytes);

    // UTF-8 of the text. A lone surrogate is kept in the generalized three-byte
    // form (WTF-8), so no code unit is lost.
    static std::string toUtf8(std::u16string_view text);

    // ECMAScript WhiteSpace or LineTerminator: the set that trim() and \s use.
    static bool isWhiteSpace(char16_t c);
    static bool isLineTerminator(char16_t c);

    static std::u16string_view trim(std::u16string_view text);
    static std::u16string_view trimEnd(std::u16string_view text);
    static bool isBlank(std::u16string_view text);

    // Every run of white space made one space (the replace(/\s+/g, " ") idiom).
    static std::u16string collapseWhiteSpace(std::u16string_view text);

    // String.prototype.toLowerCase: the locale-independent full lower-case mapping.
    static std::u16string toLowerCase(std::u16string_view text);

    // The first n code units (or all), as String.prototype.slice(0, n) does.
    static std::u16string_view head(std::u16string_view text, size_t n);

    static bool endsWithAsciiCaseless(std::u16string_view text, std::u16string_view suffix);
    static bool containsAsciiCaseless(std::u16string_view text, std::u16string_view needle);
};

}  // namespace vt
