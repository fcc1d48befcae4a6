// The activity-page HTML text reader on any markup: it may refuse a character
// reference beyond U+10FFFF, and must do nothing else but return text.
#include "chats/HtmlText.h"
#include "text/EcmaString.h"

#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string html = vt::EcmaString::fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        (void)vt::HtmlText::toText(html);
    } catch (const std::range_error&) {
    }
    try {
        (void)vt::HtmlText::decodeEntities(html);
    } catch (const std::range_error&) {
    }
    return 0;
}
