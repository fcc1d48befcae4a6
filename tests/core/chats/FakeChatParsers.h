/*
 * Replaces the platform parsers with small ones whose output a test can predict, and builds the
 * input files for them. A test typically wraps conversations with `fakeExport`, puts the text in a
 * file with `textFile` or `bytesFile`, and passes `fakeParsers()` to the code it exercises. The
 * set's JSON format first checks for a string under `fake` and only then may `parseFake` run,
 * which relies on that check. The Markdown and Gemini readers give one nearly fixed conversation
 * each, and the link-list check throws instead of returning a result.
 */
#pragma once

// A stand-in platform reader for the tests of intake, detection and rows: it
// recognises {"fake": "<platform>", "conversations": [...]} and reads each
// conversation {"id", "title", "created", "updated", "messages": [{"role",
// "text", "texts", "model", "time", "tool"}]} so that the tests control every
// field a real parser would produce.

#include "chats/ChatFile.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatTime.h"
#include "chats/ClaudeLinksError.h"
#include "text/EcmaString.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vt::testing {

inline std::u16string u16(const std::string& utf8) { return EcmaString::fromUtf8(utf8); }

// Fills the text and leaves the bytes empty, where `bytesFile` does the reverse. Both depend on
// the order of ChatFile's members.
inline ChatFile textFile(const std::string& name, const std::string& text) {
    return ChatFile{u16(name), u16(text), {}};
}

inline ChatFile bytesFile(const std::string& name, std::string bytes) {
    return ChatFile{u16(name), {}, std::move(bytes)};
}

// Without a `conversations` list the result is empty. A conversation that loses all its messages
// is still returned, so tests can see how callers treat an empty one.
inline std::vector<ChatConversation> parseFake(const EcmaValue& value) {
    std::vector<ChatConversation> out;
    const EcmaValue* list = value.arrayAt(u"conversations");
    if (!list) return out;
    for (const auto& c : list->asArray()) {
        ChatConversation conversation;
        // Dereferenced unchecked: the format's test in `fakeParsers` has already required `fake`
        // to be a string, and a direct caller must ensure the same.
        conversation.platform = EcmaString::toUtf8(*value.stringAt(u"fake"));
        if (const auto* id = c.stringAt(u"id")) conversation.id = *id;
        if (const auto* title = c.stringAt(u"title")) conversation.title = *title;
        conversation.createdAt = ChatTime::isoFromText(c.find(u"created"));
        conversation.updatedAt = ChatTime::isoFromText(c.find(u"updated"));
        conversation.exportedFrom = "fake_export";
        if (const EcmaValue* messages = c.arrayAt(u"messages")) {
            for (const auto& m : messages->asArray()) {
                ChatMessage message;
                // A given role is passed on as it is, even an unknown one.
                message.role = m.stringAt(u"role") ? *m.stringAt(u"role") : u"user";
                message.timestamp = ChatTime::isoFromText(m.find(u"time"));
                if (const auto* model = m.stringAt(u"model")) message.model = *model;
                if (const auto* text = m.stringAt(u"text")) message.content.push_back(ChatContentItem::makeText(*text));
                if (const EcmaValue* texts = m.arrayAt(u"texts")) {
                    for (const auto& t : texts->asArray()) {
                        if (t.isString()) message.content.push_back(ChatContentItem::makeText(t.asString()));
                    }
                }
                // One `tool` member adds five items after any text: the tool use with this value
                // as its input, a result, a thought, and an attachment with and one without text.
                if (const EcmaValue* tool = m.find(u"tool")) {
                    message.content.push_back(ChatContentItem::makeToolUse(u"search", *tool));
                    message.content.push_back(ChatContentItem::makeToolResult(u"search", u"done", true));
                    message.content.push_back(ChatContentItem::makeThinking(u"hmm"));
                    message.content.push_back(ChatContentItem::makeAttachment(u"a.pdf", u"pdf text"));
                    message.content.push_back(ChatContentItem::makeAttachment(u"b.png"));
                }
                // Only blank text items go. A message of `"text":"  "` alone ends up empty and is
                // dropped below, but with a `tool` beside it the message survives with the five
                // other items.
                message.content.erase(std::remove_if(message.content.begin(), message.content.end(),
                                                     [](const ChatContentItem& i) {
                                                         return i.type == ChatContentItem::Type::Text &&
                                                                EcmaString::isBlank(i.text);
                                                     }),
                                      message.content.end());
                if (!message.content.empty()) conversation.messages.push_back(std::move(message));
            }
        }
        out.push_back(std::move(conversation));
    }
    return out;
}

// {"links": [...]} stands in for Claude's list of download links.
inline void raiseFakeLinks(const EcmaValue& value) {
    const EcmaValue* links = value.arrayAt(u"links");
    if (!links) return;
    std::vector<ChatRead::Link> out;
    for (const auto& l : links->asArray()) {
        if (l.isString()) out.push_back({"conversations.zip", EcmaString::toUtf8(l.asString())});
    }
    // Thrown even if no entry was a string, as the presence of the list alone decides. For `["u",
    // 3]` the error carries one link.
    throw ClaudeLinksError(u"This is Claude's list of download links, not your chats.", out);
}

inline const ChatParserSet& fakeParsers() {
    // Built at first use and then shared by all callers, which is why it is const.
    static const ChatParserSet set = [] {
        ChatParserSet s;
        s.jsonFormats.push_back({"fake", [](const EcmaValue& v) { return v.stringAt(u"fake") != nullptr; }, parseFake});
        // Hands its conversation to the sink instead of returning it. The title is the default
        // title it was given, so tests can check what the caller derived.
        s.claudeMarkdown = [](std::u16string_view text, std::u16string_view defaultTitle, MemoryBudget&,
                              const ChatConversationSink& sink, ChatReadCeiling&) {
            ChatConversation c;
            c.platform = "claude_chat";
            c.id = u"md";
            c.title = std::u16string(defaultTitle);
            c.exportedFrom = "claude_markdown";
            ChatMessage m;
            m.role = u"user";
            // At most the first 20 UTF-16 units are kept, and a shorter text is taken whole. The
            // copy is needed because the view does not own its characters.
            m.content.push_back(ChatContentItem::makeText(std::u16string(text.substr(0, 20))));
            c.messages.push_back(m);
            sink.take(std::move(c));
        };
        s.isGeminiActivityPage = [](std::u16string_view text) {
            return text.find(u"class=\"outer-cell") != std::u16string_view::npos;
        };
        // Ignores the page's text, so whatever passes the check above gives this same
        // conversation.
        s.geminiActivityPage = [](std::u16string_view, ChatReadCeiling&) {
            ChatConversation c;
            c.platform = "gemini";
            c.id = u"g1";
            c.title = u"Gemini chat";
            c.exportedFrom = "gemini_takeout_activity_html";
            ChatMessage m;
            m.role = u"user";
            m.content.push_back(ChatContentItem::makeText(u"hi"));
            c.messages.push_back(m);
            return std::vector<ChatConversation>{c};
        };
        s.raiseIfClaudeLinkList = raiseFakeLinks;
        return s;
    }();
    return set;
}

// A fake export of one platform with conversations given as JSON texts.
inline std::string fakeExport(const std::string& platform, const std::string& conversations) {
    // Nothing is escaped: `conversations` must be JSON objects separated by commas, or empty for
    // an empty list.
    return "{\"fake\":\"" + platform + "\",\"conversations\":[" + conversations + "]}";
}

}  // namespace vt::testing
