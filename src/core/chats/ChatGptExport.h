/*
 * Tells by shape whether a parsed JSON value is such an export, and converts it into
 * conversations.
 */
#pragma once

#include "chats/ChatConversation.h"
#include "text/EcmaValue.h"

#include <vector>

namespace vt {

// ChatGPT's conversations JSON ("chatgpt_conversations_json").
class ChatGptExport {
public:
    static bool recognises(const EcmaValue& value);
    static std::vector<ChatConversation> parse(const EcmaValue& value);
};

}  // namespace vt
