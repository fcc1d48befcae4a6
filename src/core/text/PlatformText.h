#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vt {

// The platform's own text rules, used outside the Python reference rules:
// trimming with the two white-space sets and counting user-perceived
// characters (extended grapheme clusters). Texts are UTF-8.
namespace PlatformText {

// Tab and the space separators (category Zs).
bool isWhitespace(char32_t scalar);
// The above plus LF, VT, FF, CR, U+0085 and categories Zl and Zp.
bool isWhitespaceOrNewline(char32_t scalar);

// The text without leading and trailing scalars of the first set.
std::string trimWhitespace(std::string_view text);
// The text without leading and trailing scalars of the second set.
std::string trimWhitespaceAndNewlines(std::string_view text);
// Empty after trimWhitespaceAndNewlines.
bool isBlank(std::string_view text);

// The number of user-perceived characters.
size_t characterCount(std::string_view text);
// The first `count` user-perceived characters (the whole text when shorter).
std::string characterPrefix(std::string_view text, size_t count);

}  // namespace PlatformText
}  // namespace vt
