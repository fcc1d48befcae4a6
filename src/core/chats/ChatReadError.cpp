/*
 * Gives what() the message as UTF-8, converted before message is moved.
 */
#include "chats/ChatReadError.h"

#include "text/EcmaString.h"

namespace vt {

ChatReadError::ChatReadError(std::u16string message)
    : std::runtime_error(EcmaString::toUtf8(message)), message_(std::move(message)) {}

}  // namespace vt
