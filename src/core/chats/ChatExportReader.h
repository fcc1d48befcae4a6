#pragma once

#include "chats/ChatFile.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatRead.h"
#include "chats/ChatReadCeiling.h"

#include <stop_token>
#include <vector>

namespace vt {

// The whole reading road for the gathered files: intake, keeping conversations
// with messages, refusing a mix of platforms, one row per conversation (newest
// first) and the remarks. Every failure is a ChatRead with ok false; the one
// thing thrown is ChatReadStopped, when `stop` is requested during the read,
// whatever the read would otherwise have answered.
class ChatExportReader {
public:
    // Every read starts from `ceiling`, which gives each file its share of
    // work and caps what the rows may hold.
    explicit ChatExportReader(const ChatParserSet& parsers = ChatParserSet::standard(), ChatReadCeiling ceiling = ChatReadCeiling())
        : parsers_(parsers), ceiling_(ceiling) {}

    // A read holds at most kBaseBytes + 4 times the largest file given (its size
    // on disk or in memory; for a ZIP, its largest entry as stated, up to
    // ChatIntake::kEntrySizedRoomUpTo) in parsed values and text, plus three times the
    // text of the rows made so far (the rows themselves hold the fourth), and
    // up to kTextAllowance of message text beyond that, so that a long message
    // in a small archive still reads. Only long strings draw on the allowance:
    // structure and many small values (records kept while a file is read)
    // count against the budget proper.
    static constexpr size_t kBaseBytes = size_t{48} << 20;
    static constexpr size_t kTextAllowance = size_t{256} << 20;

    ChatRead read(const std::vector<ChatFile>& files, std::stop_token stop = {}) const;

private:
    ChatRead readOrThrow(const std::vector<ChatFile>& files, std::stop_token stop) const;
    // Every failure as a ChatRead; only ChatReadStopped is thrown.
    ChatRead readOrFail(const std::vector<ChatFile>& files, std::stop_token stop) const;
    const ChatParserSet& parsers_;
    ChatReadCeiling ceiling_;
};

}  // namespace vt
