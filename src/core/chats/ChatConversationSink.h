#pragma once

#include "chats/ChatConversation.h"

#include <cstddef>
#include <functional>

namespace vt {

// Where conversations go as they are read, in order, so that a large export is
// never held as all its conversations at once. take() receives each one;
// withdraw(n) takes back the last n handed over, when a reading that streamed
// them must start over another way. Neither may throw, except that take (and
// takeFed, and the function a feed is given) throws ChatReadStopped to end a
// read whose stop was requested.
struct ChatConversationSink {
    // Runs the reading of one conversation's messages, handing each message,
    // in order, to the function it is given.
    using MessageFeed = std::function<void(const std::function<void(ChatMessage&&)>&)>;

    std::function<void(ChatConversation&&)> take;
    std::function<void(size_t)> withdraw;
    // Optional: takes one conversation whose messages are read while it is
    // taken, so that they are never held together: `conversation` carries the
    // conversation's own fields (no messages), and the sink runs `feed` once.
    // It counts as one conversation taken. An exception of the feed leaves it
    // and leaves nothing handed over.
    std::function<void(ChatConversation&& conversation, const MessageFeed& feed)> takeFed;

    // Hands a conversation over message by message: through takeFed when the
    // sink has it, else collected whole and given to take().
    void handOver(ChatConversation&& conversation, const MessageFeed& feed) const {
        if (takeFed) {
            takeFed(std::move(conversation), feed);
            return;
        }
        feed([&conversation](ChatMessage&& message) { conversation.messages.push_back(std::move(message)); });
        take(std::move(conversation));
    }
};

}  // namespace vt
