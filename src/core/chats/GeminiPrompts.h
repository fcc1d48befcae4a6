#pragma once

#include "chats/ChatConversation.h"

#include <string>
#include <vector>

namespace vt {

// Gemini's activity record has no conversation threads: each entry is one
// prompt. Prompts that follow each other within 30 minutes make one chat.
class GeminiPrompts {
public:
    static constexpr double kGapMs = 1800000;

    struct Record {
        std::string at;         // ISO text
        std::u16string prompt;  // not blank
        std::u16string answer;  // may be empty
    };

    static std::vector<ChatConversation> group(std::vector<Record> records, const std::string& exportedFrom);

    // The length of the prefix "prompted" and its white space (any case), or 0
    // when the text does not begin so.
    static size_t promptedPrefix(std::u16string_view text);

    // "g" and the whole seconds since 1970 in base 36.
    static std::u16string conversationId(double milliseconds);
};

}  // namespace vt
