#pragma once

#include "chats/ChatConversation.h"
#include "text/EcmaJson.h"

#include <string>

namespace vt {

// The "vellumtide.chat.v1" JSON-lines text of a conversation: a "vt_conversation"
// header line, then one "vt_message" line per message; every line compact JSON
// (ECMAScript JSON.stringify form) ended by "\n".
class ChatJsonLines {
public:
    static constexpr const char* kFormat = "vellumtide.chat.v1";

    static std::string write(const ChatConversation& conversation);

    // The pieces of write(), for a conversation whose messages come one at a
    // time: the header line (from the conversation's own fields), each message's
    // line, and the room write() reserves for a whole conversation.
    static void appendHeader(std::string& out, const ChatConversation& conversation);
    // `written`, when given, is told the units written as the line is (see
    // EcmaJson::Written).
    static void appendMessage(std::string& out, const ChatMessage& message,
                              const EcmaJson::Written* written = nullptr);
    static size_t expectedBytes(const ChatConversation& conversation);
};

}  // namespace vt
