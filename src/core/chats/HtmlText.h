#pragma once

#include <stop_token>
#include <string>
#include <string_view>

namespace vt {

// Plain text of the HTML fragments in Google's activity exports: scripts and
// styles dropped, line breaks, list items, table cells and block ends kept as
// text layout, preformatted blocks fenced with backticks, entities decoded.
// Every step is one forward pass, so the time stays linear in the page size
// whatever the markup (unclosed tags included).
class HtmlText {
public:
    // Throws std::range_error for a numeric character reference beyond
    // U+10FFFF. Within a read, whose caller pays for the text, `stop` is
    // looked at between the passes: throws ChatReadStopped once requested.
    static std::u16string toText(std::u16string_view html, const std::stop_token& stop = {});

    // Numeric (hexadecimal, then decimal) and then the few named references.
    static std::u16string decodeEntities(std::u16string_view text);
};

}  // namespace vt
