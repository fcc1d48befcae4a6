#pragma once

#include "chats/ChatContentScreen.h"
#include "chats/ChatConversation.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatRow.h"
#include "text/EcmaJson.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vt {

// Turns a kept conversation into the row offered for upload.
class ChatRowBuilder {
public:
    static constexpr size_t kPreviewUnits = 70;
    static constexpr size_t kSlugUnits = 60;
    static constexpr size_t kIdPartUnits = 8;

    // `position` counts from 0 among the conversations kept by one read. A
    // row pays `ceiling`, when given, for the text it screens and writes, as
    // it goes: a long message is left there when the read stops.
    static ChatRow build(const ChatConversation& conversation, size_t position, ChatReadCeiling* ceiling = nullptr);

    static std::u16string preview(const ChatConversation& conversation);
    static ChatRow::Stats stats(const ChatConversation& conversation);
    static std::string filename(const ChatConversation& conversation);

    // The same row built from a conversation whose messages come one at a time,
    // so that they need never be held together: the conversation's own fields
    // first (its messages, if any, are not read), then each message in order.
    // build() is this with every message of the conversation.
    // Without an expected size the lines are written in pieces of
    // kJsonlPieceBytes and joined once at the end: a long conversation's text
    // is then never copied while it grows (which would hold it twice).
    class Stream {
    public:
        // Pieces this large are mapped on their own and given back when freed.
        static constexpr size_t kJsonlPieceBytes = size_t{32} << 20;

        Stream(const ChatConversation& conversation, size_t position, size_t expectedJsonlBytes = 0,
               ChatReadCeiling* ceiling = nullptr);
        void add(const ChatMessage& message);
        // The row; the stream is spent.
        ChatRow finish();

    private:
        ChatRow row_;  // its jsonl holds the piece being written
        EcmaJson::Written written_;
        ChatContentScreen screen_;
        bool previewFound_ = false;
        bool pieced_ = false;
        std::vector<std::string> pieces_;  // the full pieces before it
    };
};

}  // namespace vt
