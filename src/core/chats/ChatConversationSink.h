#pragma once

#include "chats/ChatConversation.h"

#include <cstddef>
#include <functional>

namespace vt {

// Where conversations go as they are read, in order, so that a large export is
// never held as all its conversations at once. take() receives each one;
// withdraw(n) takes back the last n handed over, when a reading that streamed
// them must start over another way. Neither may throw.
struct ChatConversationSink {
    std::function<void(ChatConversation&&)> take;
    std::function<void(size_t)> withdraw;
};

}  // namespace vt
