/*
 * Pairs a shape test with a conversion: recognises tells whether a value has the form parse
 * expects.
 */
#pragma once

#include "chats/ChatConversation.h"
#include "text/EcmaValue.h"

#include <vector>

namespace vt {

// Claude's conversations JSON ("claude_conversations_json").
class ClaudeExport {
public:
    static bool recognises(const EcmaValue& value);
    static std::vector<ChatConversation> parse(const EcmaValue& value);
};

}  // namespace vt
