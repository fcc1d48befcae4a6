#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// One conversation ready for upload. Texts are UTF-8; a lone surrogate that the
// export carried (JSON allows one as an escape) is kept in the generalized
// three-byte form rather than dropped, and `jsonl` writes it as a \udxxx escape.
struct ChatRow {
    struct Stats {
        int64_t messages = 0;
        int64_t userTurns = 0;
        int64_t toolCalls = 0;
        int64_t chars = 0;  // UTF-16 code units of all "text" items
        friend bool operator==(const Stats&, const Stats&) = default;
    };

    std::string key;                       // index among the kept conversations, ":", conversation id
    std::string platform;
    std::string title;
    std::string preview;                   // first user text, cut to 70 UTF-16 units + "…", or empty
    std::optional<std::string> updatedAt;  // ISO text
    Stats stats;
    std::vector<std::string> flags;        // content labels, possibly empty
    std::string filename;                  // upload file name, "<platform>-<slug>[-<id>].jsonl"
    std::string jsonl;                     // the conversation in the "vellumtide.chat.v1" format

    const std::string& id() const { return key; }
    friend bool operator==(const ChatRow&, const ChatRow&) = default;
};

}  // namespace vt
