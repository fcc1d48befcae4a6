#pragma once

#include "chats/ChatContentItem.h"

#include <optional>
#include <string>
#include <vector>

namespace vt {

// One message of a parsed conversation, as every platform parser yields it.
struct ChatMessage {
    std::u16string role;                   // "user" or "assistant" ("tool" from ChatGPT exports)
    std::optional<std::string> timestamp;  // ISO text (EcmaDate::toIsoString form), or none
    std::optional<std::u16string> model;   // only when the export names one and it is not empty
    std::vector<ChatContentItem> content;  // never empty: a parser drops a message without items

    friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

}  // namespace vt
