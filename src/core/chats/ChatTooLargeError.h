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
    // For a file whose figures were logged already (an archive whose entries were too large).
    explicit ChatTooLargeError(std::u16string_view name);

    static std::u16string sentence(std::u16string_view name);
};

}  // namespace vt
