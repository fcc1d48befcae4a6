#pragma once

#include "chats/ChatConversation.h"
#include "chats/ChatRow.h"

#include <cstddef>
#include <string>

namespace vt {

// Turns a kept conversation into the row offered for upload.
class ChatRowBuilder {
public:
    static constexpr size_t kPreviewUnits = 70;
    static constexpr size_t kSlugUnits = 60;
    static constexpr size_t kIdPartUnits = 8;

    // `position` counts from 0 among the conversations kept by one read.
    static ChatRow build(const ChatConversation& conversation, size_t position);

    static std::u16string preview(const ChatConversation& conversation);
    static ChatRow::Stats stats(const ChatConversation& conversation);
    static std::string filename(const ChatConversation& conversation);
};

}  // namespace vt
