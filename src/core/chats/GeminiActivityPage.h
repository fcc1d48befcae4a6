#pragma once

#include "chats/ChatConversation.h"

#include <string_view>
#include <vector>

namespace vt {

// Google Takeout's My Activity HTML page of Gemini Apps ("gemini_takeout_activity_html").
class GeminiActivityPage {
public:
    static bool recognises(std::u16string_view text);
    static std::vector<ChatConversation> parse(std::u16string_view text);
};

}  // namespace vt
