#pragma once

#include "chats/ChatFile.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatRead.h"

#include <vector>

namespace vt {

// The whole reading road for the gathered files: intake, keeping conversations
// with messages, refusing a mix of platforms, one row per conversation (newest
// first) and the remarks. Never throws: every failure is a ChatRead with ok false.
class ChatExportReader {
public:
    explicit ChatExportReader(const ChatParserSet& parsers = ChatParserSet::standard()) : parsers_(parsers) {}

    ChatRead read(const std::vector<ChatFile>& files) const;

private:
    ChatRead readOrThrow(const std::vector<ChatFile>& files) const;
    const ChatParserSet& parsers_;
};

}  // namespace vt
