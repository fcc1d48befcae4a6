#pragma once

#include "chats/ChatReadError.h"
#include "text/MemoryBudget.h"

#include <string>
#include <string_view>

namespace vt {

// A file that would take more memory to read than the read may hold: its own
// sentence for the user, and the figures in the log.
class ChatTooLargeError : public ChatReadError {
public:
    ChatTooLargeError(std::u16string_view name, const MemoryBudget& budget);

    static std::u16string sentence(std::u16string_view name);
};

}  // namespace vt
