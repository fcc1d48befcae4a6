#include "chats/ChatJsonLines.h"

#include "text/EcmaJson.h"

#include <string_view>

namespace vt {

namespace {

// The lines are written straight from the conversation, in the JSON.stringify
// form of the objects they stand for (keys in the order given here), without
// building those objects and copying every text into them first.

// Platform keys, source forms and ISO times are ASCII; everything else is UTF-16.
void appendAscii(std::string& out, const std::string& text) {
    EcmaJson::appendQuoted(out, std::u16string(text.begin(), text.end()));
}

void appendIsoOrNull(std::string& out, const std::optional<std::string>& iso) {
    if (iso) {
        appendAscii(out, *iso);
    } else {
        out += "null";
    }
}

// ,"key":  (or without the comma for an object's first key)
void appendKey(std::string& out, std::string_view key, bool first = false) {
    if (!first) out.push_back(',');
    out.push_back('"');
    out += key;
    out += "\":";
}

void appendHeaderLine(std::string& out, const ChatConversation& c) {
    out += "{\"type\":\"vt_conversation\"";
    appendKey(out, "format");
    appendAscii(out, ChatJsonLines::kFormat);
    appendKey(out, "platform");
    appendAscii(out, c.platform);
    appendKey(out, "conversation_id");
    EcmaJson::appendQuoted(out, c.id);
    appendKey(out, "title");
    EcmaJson::appendQuoted(out, c.title);
    appendKey(out, "created_at");
    appendIsoOrNull(out, c.createdAt);
    appendKey(out, "updated_at");
    appendIsoOrNull(out, c.updatedAt);
    appendKey(out, "exported_from");
    appendAscii(out, c.exportedFrom);
    out += "}\n";
}

// The item's JSON object, keys in the order ChatContentItem lists them.
void appendItem(std::string& out, const ChatContentItem& item, const EcmaJson::Written* written) {
    using Type = ChatContentItem::Type;
    switch (item.type) {
        case Type::Text:
            out += "{\"type\":\"text\"";
            appendKey(out, "text");
            EcmaJson::appendQuoted(out, item.text, written);
            break;
        case Type::Thinking:
            out += "{\"type\":\"thinking\"";
            appendKey(out, "thinking");
            EcmaJson::appendQuoted(out, item.text, written);
            break;
        case Type::ToolUse:
            out += "{\"type\":\"tool_use\"";
            appendKey(out, "name");
            EcmaJson::appendQuoted(out, item.name, written);
            appendKey(out, "input");
            EcmaJson::append(out, item.input, written);
            break;
        case Type::ToolResult:
            out += "{\"type\":\"tool_result\"";
            appendKey(out, "name");
            EcmaJson::appendQuoted(out, item.name, written);
            appendKey(out, "content");
            EcmaJson::appendQuoted(out, item.content, written);
            if (item.isError) out += ",\"is_error\":true";
            break;
        case Type::Attachment:
            out += "{\"type\":\"attachment\"";
            appendKey(out, "name");
            EcmaJson::appendQuoted(out, item.name, written);
            if (item.attachmentText) {
                appendKey(out, "text");
                EcmaJson::appendQuoted(out, *item.attachmentText, written);
            }
            break;
    }
    out.push_back('}');
}

void appendMessageLine(std::string& out, const ChatMessage& m, const EcmaJson::Written* written = nullptr) {
    out += "{\"type\":\"vt_message\"";
    appendKey(out, "timestamp");
    appendIsoOrNull(out, m.timestamp);
    appendKey(out, "message");
    out.push_back('{');
    appendKey(out, "role", true);
    EcmaJson::appendQuoted(out, m.role, written);
    if (m.model && !m.model->empty()) {
        appendKey(out, "model");
        EcmaJson::appendQuoted(out, *m.model, written);
    }
    appendKey(out, "content");
    out.push_back('[');
    for (size_t i = 0; i < m.content.size(); ++i) {
        if (i) out.push_back(',');
        appendItem(out, m.content[i], written);
    }
    out += "]}}\n";
}

}  // namespace

// Room for the lines, so that a long conversation's text is rarely copied
// while it grows: a line's own keys and times, and a little over a byte per
// unit of text (escapes and non-ASCII characters take more).
size_t ChatJsonLines::expectedBytes(const ChatConversation& c) {
    size_t units = c.title.size() + c.id.size();
    size_t fixed = 320;
    for (const auto& m : c.messages) {
        fixed += 160;
        for (const auto& item : m.content) {
            units += item.text.size() + item.content.size() + item.name.size();
            fixed += 48;
        }
    }
    return fixed + units + units / 8;
}

void ChatJsonLines::appendHeader(std::string& out, const ChatConversation& conversation) {
    appendHeaderLine(out, conversation);
}

void ChatJsonLines::appendMessage(std::string& out, const ChatMessage& message, const EcmaJson::Written* written) {
    appendMessageLine(out, message, written);
}

std::string ChatJsonLines::write(const ChatConversation& conversation) {
    std::string out;
    out.reserve(expectedBytes(conversation));
    appendHeaderLine(out, conversation);
    for (const auto& message : conversation.messages) appendMessageLine(out, message);
    return out;
}

}  // namespace vt
