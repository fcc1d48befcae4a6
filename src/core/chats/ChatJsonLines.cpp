#include "chats/ChatJsonLines.h"

#include "text/EcmaJson.h"

namespace vt {

namespace {

EcmaValue ascii(const std::string& text) { return EcmaValue::string(std::u16string(text.begin(), text.end())); }

EcmaValue isoOrNull(const std::optional<std::string>& iso) { return iso ? ascii(*iso) : EcmaValue(); }

// Platform keys, source forms and ISO times are ASCII; everything else is UTF-16.
EcmaValue headerLine(const ChatConversation& c) {
    EcmaValue line = EcmaValue::object();
    line.set(u"type", EcmaValue::string(u"vt_conversation"));
    line.set(u"format", ascii(ChatJsonLines::kFormat));
    line.set(u"platform", ascii(c.platform));
    line.set(u"conversation_id", EcmaValue::string(c.id));
    line.set(u"title", EcmaValue::string(c.title));
    line.set(u"created_at", isoOrNull(c.createdAt));
    line.set(u"updated_at", isoOrNull(c.updatedAt));
    line.set(u"exported_from", ascii(c.exportedFrom));
    return line;
}

EcmaValue messageLine(const ChatMessage& m) {
    EcmaValue message = EcmaValue::object();
    message.set(u"role", EcmaValue::string(m.role));
    if (m.model && !m.model->empty()) message.set(u"model", EcmaValue::string(*m.model));
    EcmaValue::Array content;
    content.reserve(m.content.size());
    for (const auto& item : m.content) content.push_back(item.toValue());
    message.set(u"content", EcmaValue::array(std::move(content)));

    EcmaValue line = EcmaValue::object();
    line.set(u"type", EcmaValue::string(u"vt_message"));
    line.set(u"timestamp", isoOrNull(m.timestamp));
    line.set(u"message", std::move(message));
    return line;
}

}  // namespace

std::string ChatJsonLines::write(const ChatConversation& conversation) {
    std::string out;
    EcmaJson::append(out, headerLine(conversation));
    out.push_back('\n');
    for (const auto& message : conversation.messages) {
        EcmaJson::append(out, messageLine(message));
        out.push_back('\n');
    }
    return out;
}

}  // namespace vt
