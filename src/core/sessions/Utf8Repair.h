#pragma once

#include <string>
#include <string_view>

namespace vt {

// Decoding bytes as UTF-8 the way the platform does for lines that are not
// valid: each maximal ill-formed subpart becomes one U+FFFD.
namespace Utf8Repair {

bool isValid(std::string_view bytes);
// The size of the repaired text, worked out without making it.
size_t repairedLength(std::string_view bytes);
// `spare`: bytes of room to leave after the text (a parser's padding).
std::string repaired(std::string_view bytes, size_t spare = 0);

}  // namespace Utf8Repair
}  // namespace vt
