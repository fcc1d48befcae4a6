#pragma once

#include "chats/ChatConversation.h"

#include <string>

namespace vt {

// The "vellumtide.chat.v1" JSON-lines text of a conversation: a "vt_conversation"
// header line, then one "vt_message" line per message; every line compact JSON
// (ECMAScript JSON.stringify form) ended by "\n".
class ChatJsonLines {
public:
    static constexpr const char* kFormat = "vellumtide.chat.v1";

    static std::string write(const ChatConversation& conversation);
};

}  // namespace vt
