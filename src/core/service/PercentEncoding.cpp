/*
 * Escapes text byte by byte, so a multi-byte UTF-8 character becomes several escapes.
 */
#include "service/PercentEncoding.h"

namespace vt {

namespace {

bool isAsciiAlphanumeric(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string PercentEncoding::encoded(std::string_view text, std::string_view allowedPunctuation) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isAsciiAlphanumeric(c) || allowedPunctuation.find(ch) != std::string_view::npos) {
            out += ch;
        } else {
            out += '%';
            // The unsigned c keeps both indexes within 0 to 15: byte 0xC3 gives 12 and 3, hence
            // "%C3".
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

}  // namespace vt
