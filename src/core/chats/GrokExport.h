#pragma once

#include "chats/ChatConversation.h"
#include "text/EcmaValue.h"

#include <vector>

namespace vt {

// Grok's account data JSON ("grok_account_data").
class GrokExport {
public:
    static bool recognises(const EcmaValue& value);
    static std::vector<ChatConversation> parse(const EcmaValue& value);

    // One element of a top-level array, for reading a large export element by
    // element (see ChatJsonFormat).
    static bool isConversation(const EcmaValue& element);
    static ChatConversation parseConversation(const EcmaValue& element, size_t index);
};

}  // namespace vt
