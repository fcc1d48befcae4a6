#include "chats/ChatContentItem.h"

namespace vt {

ChatContentItem ChatContentItem::makeText(std::u16string text) {
    ChatContentItem item;
    item.type = Type::Text;
    item.text = std::move(text);
    return item;
}

ChatContentItem ChatContentItem::makeThinking(std::u16string thinking) {
    ChatContentItem item;
    item.type = Type::Thinking;
    item.text = std::move(thinking);
    return item;
}

ChatContentItem ChatContentItem::makeToolUse(std::u16string name, EcmaValue input) {
    ChatContentItem item;
    item.type = Type::ToolUse;
    item.name = std::move(name);
    item.input = std::move(input);
    return item;
}

ChatContentItem ChatContentItem::makeToolResult(std::u16string name, std::u16string content, bool isError) {
    ChatContentItem item;
    item.type = Type::ToolResult;
    item.name = std::move(name);
    item.content = std::move(content);
    item.isError = isError;
    return item;
}

ChatContentItem ChatContentItem::makeAttachment(std::u16string name, std::optional<std::u16string> text) {
    ChatContentItem item;
    item.type = Type::Attachment;
    item.name = std::move(name);
    item.attachmentText = std::move(text);
    return item;
}

EcmaValue ChatContentItem::toValue() const {
    EcmaValue object = EcmaValue::object();
    switch (type) {
        case Type::Text:
            object.set(u"type", EcmaValue::string(u"text"));
            object.set(u"text", EcmaValue::string(text));
            break;
        case Type::Thinking:
            object.set(u"type", EcmaValue::string(u"thinking"));
            object.set(u"thinking", EcmaValue::string(text));
            break;
        case Type::ToolUse:
            object.set(u"type", EcmaValue::string(u"tool_use"));
            object.set(u"name", EcmaValue::string(name));
            object.set(u"input", input);
            break;
        case Type::ToolResult:
            object.set(u"type", EcmaValue::string(u"tool_result"));
            object.set(u"name", EcmaValue::string(name));
            object.set(u"content", EcmaValue::string(content));
            if (isError) object.set(u"is_error", EcmaValue::boolean(true));
            break;
        case Type::Attachment:
            object.set(u"type", EcmaValue::string(u"attachment"));
            object.set(u"name", EcmaValue::string(name));
            if (attachmentText) object.set(u"text", EcmaValue::string(*attachmentText));
            break;
    }
    return object;
}

}  // namespace vt
