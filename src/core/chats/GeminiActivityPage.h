#pragma once

#include "chats/ChatConversation.h"
#include "chats/ChatReadCeiling.h"

#include <string_view>
#include <vector>

namespace vt {

// Google Takeout's My Activity HTML page of Gemini Apps ("gemini_takeout_activity_html").
class GeminiActivityPage {
public:
    static bool recognises(std::u16string_view text);
    // Each cell scanned and each piece turned into text is paid to the
    // ceiling as it is read, so a page of many small pieces stops in time.
    static std::vector<ChatConversation> parse(std::u16string_view text, ChatReadCeiling& ceiling);
    // The same outside a read, under a ceiling that bounds nothing.
    static std::vector<ChatConversation> parse(std::u16string_view text);
};

}  // namespace vt
