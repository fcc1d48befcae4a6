#pragma once

#include "chats/ChatMessage.h"

#include <optional>
#include <string>
#include <vector>

namespace vt {

// One conversation as a platform parser yields it, before it becomes a ChatRow.
struct ChatConversation {
    std::string platform;                  // "chatgpt", "claude_chat", "gemini", "grok" or "deepseek"
    std::u16string id;
    std::u16string title;
    std::optional<std::string> createdAt;  // ISO text, or none
    std::optional<std::string> updatedAt;  // ISO text, or none
    std::string exportedFrom;              // source form, e.g. "chatgpt_conversations_json"
    std::vector<ChatMessage> messages;     // in conversation order

    friend bool operator==(const ChatConversation&, const ChatConversation&) = default;
};

}  // namespace vt
