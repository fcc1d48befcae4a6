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
};

}  // namespace vt
