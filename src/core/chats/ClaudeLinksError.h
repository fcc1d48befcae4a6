#pragma once

#include "chats/ChatRead.h"
#include "chats/ChatReadError.h"

#include <vector>

namespace vt {

// Raised for Claude's list of download links: its sentence, and the links to
// offer the user instead of conversations.
class ClaudeLinksError : public ChatReadError {
public:
    ClaudeLinksError(std::u16string message, std::vector<ChatRead::Link> links);
    const std::vector<ChatRead::Link>& links() const { return links_; }

private:
    std::vector<ChatRead::Link> links_;
};

}  // namespace vt
