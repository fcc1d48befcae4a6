#pragma once

#include "chats/ChatConversation.h"
#include "chats/ChatConversationSink.h"
#include "chats/ChatJsonFormat.h"
#include "chats/ChatReadCeiling.h"
#include "text/EcmaValue.h"
#include "text/MemoryBudget.h"

#include <functional>
#include <string_view>
#include <vector>

namespace vt {

// The platform readers that format detection hands files to. standard() wires
// the built-in ones; tests may build a set of their own.
struct ChatParserSet {
    // JSON forms, tried in this order; the first whose recogniser matches parses.
    // Standard order: DeepSeek, Grok, Gemini activity JSON, ChatGPT, Claude.
    std::vector<ChatJsonFormat> jsonFormats;

    // One Claude conversation saved as Markdown; called once the text carries the
    // Claude Markdown signature. defaultTitle is the file name without its last
    // dot and what follows. The conversation goes to the sink (message by
    // message where the sink takes them so); what it holds while it is read
    // counts against the budget, and ChatBudgetExceeded stops it. The text
    // it reads is paid to the read's ceiling as it goes.
    std::function<void(std::u16string_view text, std::u16string_view defaultTitle, MemoryBudget& budget,
                       const ChatConversationSink& sink, ChatReadCeiling& ceiling)>
        claudeMarkdown;

    // Google Takeout's My Activity page of Gemini Apps (HTML): the test (a
    // scan of the text, which its caller pays) and the reader, which pays
    // the ceiling for what it reads as it goes.
    std::function<bool(std::u16string_view text)> isGeminiActivityPage;
    std::function<std::vector<ChatConversation>(std::u16string_view text, ChatReadCeiling& ceiling)>
        geminiActivityPage;

    // Tried when no JSON form matched: throws ClaudeLinksError when the value is
    // Claude's list of download links, else returns.
    std::function<void(const EcmaValue&)> raiseIfClaudeLinkList;

    static const ChatParserSet& standard();
};

}  // namespace vt
