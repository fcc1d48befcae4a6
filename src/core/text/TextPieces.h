#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt::TextPieces {

// The pieces of text between separators, in order, leaving out empty ones
// ("/a//b/" split at "/" gives "a" and "b").
std::vector<std::string> nonEmpty(std::string_view text, char separator);

}  // namespace vt::TextPieces
