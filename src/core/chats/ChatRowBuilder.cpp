#include "chats/ChatRowBuilder.h"

#include "chats/ChatContentScreen.h"
#include "chats/ChatJsonLines.h"
#include "text/EcmaString.h"

namespace vt {

namespace {

bool isAsciiLowerOrDigit(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }
bool isAsciiAlnum(char16_t c) { return isAsciiLowerOrDigit(c) || (c >= u'A' && c <= u'Z'); }

std::string slug(std::u16string_view title) {
    std::u16string lower = EcmaString::toLowerCase(title);
    std::string out;
    bool inRun = false;
    for (char16_t c : lower) {
        if (isAsciiLowerOrDigit(c)) {
            out.push_back(static_cast<char>(c));
            inRun = false;
        } else if (!inRun) {
            out.push_back('-');
            inRun = true;
        }
    }
    size_t start = out.find_first_not_of('-');
    if (start == std::string::npos) return "conversation";
    size_t end = out.find_last_not_of('-');
    out = out.substr(start, end - start + 1).substr(0, ChatRowBuilder::kSlugUnits);
    return out;
}

std::string idPart(std::u16string_view id) {
    std::string out;
    for (char16_t c : id) {
        if (isAsciiAlnum(c)) out.push_back(static_cast<char>(c));
    }
    return out.substr(0, ChatRowBuilder::kIdPartUnits);
}

// The message's text items joined by a space, white-space runs made one space
// and trimmed, but only as far as one unit past the preview: built unit by
// unit, so a long message is never copied whole.
std::u16string collapsedHead(const ChatMessage& message, size_t units) {
    std::u16string out;
    bool space = false;  // a run of white space waits for the next other unit
    bool first = true;
    auto add = [&](char16_t c) {
        if (EcmaString::isWhiteSpace(c)) {
            space = !out.empty();
            return;
        }
        if (space) out.push_back(u' ');
        space = false;
        out.push_back(c);
    };
    for (const auto& item : message.content) {
        if (item.type != ChatContentItem::Type::Text) continue;
        if (!first) add(u' ');
        first = false;
        for (char16_t c : item.text) {
            add(c);
            if (out.size() > units) return out;
        }
    }
    return out;
}

}  // namespace

std::u16string ChatRowBuilder::preview(const ChatConversation& conversation) {
    for (const auto& message : conversation.messages) {
        if (message.role != u"user") continue;
        std::u16string text = collapsedHead(message, kPreviewUnits);
        if (text.empty()) continue;
        if (text.size() <= kPreviewUnits) return text;
        return std::u16string(EcmaString::trimEnd(EcmaString::head(text, kPreviewUnits))) + u"\u2026";
    }
    return {};
}

ChatRow::Stats ChatRowBuilder::stats(const ChatConversation& conversation) {
    ChatRow::Stats s;
    for (const auto& message : conversation.messages) {
        ++s.messages;
        if (message.role == u"user") ++s.userTurns;
        for (const auto& item : message.content) {
            if (item.type == ChatContentItem::Type::ToolUse) ++s.toolCalls;
            if (item.type == ChatContentItem::Type::Text) s.chars += static_cast<int64_t>(item.text.size());
        }
    }
    return s;
}

std::string ChatRowBuilder::filename(const ChatConversation& conversation) {
    std::string name = conversation.platform + "-" + slug(conversation.title);
    std::string id = idPart(conversation.id);
    if (!id.empty()) name += "-" + id;
    return name + ".jsonl";
}

ChatRow ChatRowBuilder::build(const ChatConversation& conversation, size_t position) {
    ChatRow row;
    row.key = std::to_string(position) + ":" + EcmaString::toUtf8(conversation.id);
    row.platform = conversation.platform;
    row.title = EcmaString::toUtf8(conversation.title);
    row.preview = EcmaString::toUtf8(preview(conversation));
    row.updatedAt = conversation.updatedAt;
    row.stats = stats(conversation);
    row.flags = ChatContentScreen::labels(conversation);
    row.filename = filename(conversation);
    row.jsonl = ChatJsonLines::write(conversation);
    return row;
}

}  // namespace vt
