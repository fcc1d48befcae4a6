/*
 * Builds content items, one factory per type, each setting the type and the fields that go with
 * it. The other fields keep their defaults, which the defaulted operator== relies on, as it
 * compares them all.
 */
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
    // Shares the field with plain text, so readers must check the type to tell them apart.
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
    // Nullopt (text not known) stays distinct from an empty text.
    item.attachmentText = std::move(text);
    return item;
}

}  // namespace vt
