#pragma once

#include "chats/ChatConversation.h"

#include <string_view>
#include <vector>

namespace vt {

// One Claude conversation saved as Markdown ("claude_markdown").
class ClaudeMarkdown {
public:
    static std::vector<ChatConversation> parse(std::u16string_view text, std::u16string_view defaultTitle);
};

}  // namespace vt
