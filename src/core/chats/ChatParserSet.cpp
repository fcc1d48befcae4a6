/*
 * Builds the table of built-in chat readers by binding each platform's functions to the slots of
 * ChatParserSet. No text is parsed here: callers take the shared constant set from standard() and
 * call through its members.
 */
#include "chats/ChatParserSet.h"

#include "chats/ChatGptExport.h"
#include "chats/ClaudeExport.h"
#include "chats/ClaudeLinkList.h"
#include "chats/ClaudeMarkdown.h"
#include "chats/DeepSeekExport.h"
#include "chats/GeminiActivityJson.h"
#include "chats/GeminiActivityPage.h"
#include "chats/GrokExport.h"

namespace vt {

namespace {

ChatParserSet makeStandard() {
    ChatParserSet set;
    // The first recogniser that matches parses the value, so one that two rows accept goes to the
    // earlier row. The rows are filled by position: a nullptr keeps the functions after it in
    // their own slots.
    set.jsonFormats = {
        {"deepseek", DeepSeekExport::recognises, DeepSeekExport::parse, DeepSeekExport::isConversation,
         DeepSeekExport::hasMessages, DeepSeekExport::parseConversation},
        {"grok", GrokExport::recognises, GrokExport::parse, GrokExport::isConversation, nullptr,
         GrokExport::parseConversation, nullptr, nullptr, u"conversations"},
        {"gemini", GeminiActivityJson::recognises, GeminiActivityJson::parse, nullptr,
         GeminiActivityJson::isGeminiRecord, nullptr, GeminiActivityJson::gather,
         GeminiActivityJson::parseGathered},
        {"chatgpt", ChatGptExport::recognises, ChatGptExport::parse, ChatGptExport::isConversation, nullptr,
         ChatGptExport::parseConversation},
        {"claude_chat", ClaudeExport::recognises, ClaudeExport::parse, ClaudeExport::isConversation, nullptr,
         ClaudeExport::parseConversation},
    };
    set.claudeMarkdown = ClaudeMarkdown::read;
    set.isGeminiActivityPage = GeminiActivityPage::recognises;
    set.geminiActivityPage = [](std::u16string_view text, ChatReadCeiling& ceiling) {
        return GeminiActivityPage::parse(text, ceiling);
    };
    set.raiseIfClaudeLinkList = ClaudeLinkList::raiseIfLinkList;
    return set;
}

}  // namespace

const ChatParserSet& ChatParserSet::standard() {
    // Built on the first call, safely even when threads race for it; later calls return the same
    // object.
    static const ChatParserSet set = makeStandard();
    return set;
}

}  // namespace vt
