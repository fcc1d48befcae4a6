#pragma once

#include "chats/ChatConversation.h"
#include "text/EcmaValue.h"

#include <vector>

namespace vt {

// DeepSeek's export JSON ("deepseek_export").
class DeepSeekExport {
public:
    static bool recognises(const EcmaValue& value);
    static std::vector<ChatConversation> parse(const EcmaValue& value);

    // One element of a top-level array, for reading a large export element by
    // element (see ChatJsonFormat).
    // A conversation, with messages or empty.
    static bool isConversation(const EcmaValue& element);
    static bool hasMessages(const EcmaValue& element);
    static ChatConversation parseConversation(const EcmaValue& element, size_t index);
};

}  // namespace vt
