/*
 * Hands the sentence to ChatReadError and keeps the links beside it.
 */
#include "chats/ClaudeLinksError.h"

namespace vt {

ClaudeLinksError::ClaudeLinksError(std::u16string message, std::vector<ChatRead::Link> links)
    : ChatReadError(std::move(message)), links_(std::move(links)) {}

}  // namespace vt
