#pragma once

#include "chats/ChatByteSource.h"
#include "chats/ChatConversation.h"
#include "chats/ChatConversationSink.h"
#include "chats/ChatFile.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatReadCeiling.h"
#include "text/MemoryBudget.h"

#include <memory>
#include <string>
#include <vector>

namespace vt {

// Reads the dropped files one after the other: ZIPs entry by entry, every other
// file through format detection. Files that fail are named as skipped (or as
// too large to read, when that is why); when no file gave a conversation and
// some failed, the combined failure is thrown as a ChatReadError (or the
// ClaudeLinksError of a lone failed link list).
class ChatIntake {
public:
    struct Result {
        std::vector<ChatConversation> conversations;  // file order, then each parser's order
        std::vector<std::u16string> skipped;          // names of the files that failed
        std::vector<std::u16string> tooLarge;         // of those, the ones too large to read
    };

    // A ZIP entry of up to this many bytes (as it states) is read within the
    // room a file of its text would have; a larger one within this much.
    static constexpr uint64_t kEntrySizedRoomUpTo = uint64_t{64} << 20;

    explicit ChatIntake(const ChatParserSet& parsers) : parsers_(parsers) {}

    // The conversations are handed to the sink as they are read (a large ZIP
    // entry's one by one) instead of collected; none of a file that failed.
    // Result::conversations stays empty.
    // Every file is read within the budget and the read's ceiling; one that
    // would pass either fails as too large, with none of its conversations kept.
    // Throws ChatReadStopped once the stop set on the ceiling is requested.
    Result read(const std::vector<ChatFile>& files, const ChatConversationSink& sink, MemoryBudget& budget,
                ChatReadCeiling& ceiling) const;

    // "a, b, c, d and 2 more": the first four names, then the count of the rest.
    static std::u16string nameList(const std::vector<std::u16string>& names);

private:
    // Hands the ZIP's conversations to the sink and counts them; throws, with
    // none handed over, when it has none or the archive passes the ceiling.
    // An entry that fails keeps none of its conversations.
    size_t readZip(const ChatFile& file, const ChatConversationSink& sink, MemoryBudget& budget,
                   ChatReadCeiling& ceiling) const;

    // Hands the conversations of a file read as it is (not an archive) to
    // the sink, its share and room in the budget sized by `bytes`, those of
    // the source that hold data.
    void readPlain(const std::u16string& name, std::unique_ptr<ChatByteSource> source, uint64_t bytes,
                   const ChatConversationSink& sink, MemoryBudget& budget, ChatReadCeiling& ceiling) const;

    const ChatParserSet& parsers_;
};

}  // namespace vt
