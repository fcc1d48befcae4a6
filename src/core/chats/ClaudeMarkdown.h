#pragma once

#include "chats/ChatConversation.h"
#include "chats/ChatConversationSink.h"
#include "chats/ChatReadCeiling.h"
#include "text/MemoryBudget.h"

#include <string_view>
#include <vector>

namespace vt {

// One Claude conversation saved as Markdown ("claude_markdown").
class ClaudeMarkdown {
public:
    // Hands the conversation to the sink, its messages one by one as they are
    // read (ChatConversationSink::handOver), so that they are never held
    // together; no index of the text's lines is made either. What a message
    // holds counts against the budget while it is made; ChatBudgetExceeded
    // (the budget left exceeded) when it would pass. Every line looked at is
    // paid to the ceiling as it is read (a line may be looked at more than
    // once), and so is a tool block parsed as JSON.
    static void read(std::u16string_view text, std::u16string_view defaultTitle, MemoryBudget& budget,
                     const ChatConversationSink& sink, ChatReadCeiling& ceiling);
    // The conversation read whole, without a budget.
    static std::vector<ChatConversation> parse(std::u16string_view text, std::u16string_view defaultTitle);
};

}  // namespace vt
