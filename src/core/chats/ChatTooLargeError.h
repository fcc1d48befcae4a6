#pragma once

#include "chats/ChatReadError.h"
#include "text/MemoryBudget.h"

#include <exception>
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

// Thrown by a reader that stops because what it would hold passes the read's
// budget (left exceeded); format detection words it as a ChatTooLargeError
// with the file's name.
class ChatBudgetExceeded : public std::exception {
public:
    const char* what() const noexcept override { return "the read's memory budget is exceeded"; }
};

}  // namespace vt
