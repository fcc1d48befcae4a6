#pragma once

#include "chats/ChatConversation.h"
#include "chats/ChatParserSet.h"

#include <string_view>
#include <vector>

namespace vt {

// Decides what a file's text is (Claude Markdown, Gemini activity page, or one
// of the JSON forms) and hands it to that reader. Throws ChatReadError with the
// sentence for the user when the text is none of them.
class ChatFormatDetector {
public:
    explicit ChatFormatDetector(const ChatParserSet& parsers) : parsers_(parsers) {}

    // name: the file's name (inside a ZIP, the entry's path).
    std::vector<ChatConversation> detect(std::u16string_view name, std::u16string_view text) const;

    // The Claude Markdown signature: a "# Conversation: " line within the first
    // 2,000 units and a "**Sender:** Human|Assistant" line anywhere.
    static bool hasClaudeMarkdownSignature(std::u16string_view text);
    static bool looksLikeHtml(std::u16string_view name, std::u16string_view text);
    // The name without its last dot and what follows.
    static std::u16string defaultTitle(std::u16string_view name);

private:
    const ChatParserSet& parsers_;
};

}  // namespace vt
