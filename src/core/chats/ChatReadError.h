#pragma once

#include <stdexcept>
#include <string>

namespace vt {

// A failure of chat-export reading whose message is shown to the user as it
// stands. Any other exception inside the reading logic is an unexpected error.
class ChatReadError : public std::runtime_error {
public:
    explicit ChatReadError(std::u16string message);
    const std::u16string& message() const { return message_; }

private:
    std::u16string message_;
};

}  // namespace vt
