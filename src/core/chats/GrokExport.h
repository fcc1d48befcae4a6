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
};

}  // namespace vt
