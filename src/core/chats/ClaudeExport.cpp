/*
 * Turns Claude's parsed conversations JSON into ChatConversation values. recognises tests the
 * shape of the whole array, and parse then sends each element through convertConversation, which
 * converts its messages one after the other. A message collects its items from its content blocks
 * first and its attachments last. A block, message or file entry that can't be used is left out
 * and doesn't stop the rest.
 */
#include "chats/ClaudeExport.h"

#include "chats/ChatFields.h"
#include "chats/ChatTime.h"
#include "text/EcmaString.h"
#include "text/SeededHash.h"

#include <unordered_set>

namespace vt {

namespace {

// A block without a name gets "tool". Results pass through here as well as calls, so both kinds of
// item have a label to show.
std::u16string toolName(const EcmaValue& block) {
    const std::u16string* name = block.stringAt(u"name");
    return name ? *name : u"tool";
}

// A tool result's content as text: texts and the `text` of objects, one a line.
std::u16string toolResultText(const EcmaValue* content) {
    if (!content) return {};
    if (content->isString()) return content->asString();
    if (!content->isArray()) return {};
    std::u16string out;
    bool first = true;
    for (const auto& element : content->asArray()) {
        const std::u16string* text = element.isString() ? &element.asString() : element.stringAt(u"text");
        // Empty pieces are skipped before the line break is written, so ["a", "", {"text": "b"}]
        // gives "a", one break and "b", with no blank line between them.
        if (!text || text->empty()) continue;
        if (!first) out += u'\n';
        out += *text;
        first = false;
    }
    return out;
}

// Appends one item at most. Blank text, blank thinking and types not named here add nothing, which
// is how a message can end up empty and be dropped by convertMessage.
void addBlock(const EcmaValue& block, std::vector<ChatContentItem>& items) {
    const std::u16string* type = block.stringAt(u"type");
    if (!type) return;
    if (*type == u"text") {
        const std::u16string* text = block.stringAt(u"text");
        if (text && !EcmaString::isBlank(*text)) items.push_back(ChatContentItem::makeText(*text));
        return;
    }
    const std::u16string* thinking = block.stringAt(u"thinking");
    if (*type == u"thinking" && thinking && !EcmaString::isBlank(*thinking)) {
        items.push_back(ChatContentItem::makeThinking(*thinking));
    } else if (*type == u"tool_use") {
        const EcmaValue* input = ChatFields::present(&block, u"input");
        // A call without input still gets an empty object, so the tool use has a value to carry.
        items.push_back(ChatContentItem::makeToolUse(toolName(block), input ? *input : EcmaValue::object()));
    } else if (*type == u"tool_result") {
        // The flag is read by truthiness and need not be a boolean; a result without the field
        // counts as a success.
        const EcmaValue* isError = block.find(u"is_error");
        items.push_back(ChatContentItem::makeToolResult(toolName(block), toolResultText(block.find(u"content")),
                                                        isError && isError->truthy()));
    }
}

void addAttachments(const EcmaValue& message, std::vector<ChatContentItem>& items) {
    // One set serves both lists, so a file named in attachments and again in files gives a single
    // item. The attachments list is read first, so its entry is the one kept.
    std::unordered_set<std::u16string, SeededHash> seen;
    for (std::u16string_view key : {u"attachments", u"files"}) {
        const EcmaValue* list = message.arrayAt(key);
        if (!list) continue;
        for (const auto& file : list->asArray()) {
            const std::u16string* name = file.stringAt(u"file_name");
            // The insert both tests the name and records it. The null check must come before it
            // because the name is dereferenced there.
            if (!name || !seen.insert(*name).second) continue;
            const std::u16string* text = ChatFields::nonEmptyText(&file, u"extracted_content");
            items.push_back(ChatContentItem::makeAttachment(
                *name, text ? std::optional<std::u16string>(*text) : std::nullopt));
        }
    }
}

std::vector<ChatContentItem> messageItems(const EcmaValue& message) {
    std::vector<ChatContentItem> items;
    const EcmaValue* blocks = message.arrayAt(u"content");
    if (blocks) {
        for (const auto& block : blocks->asArray()) {
            if (block.isObject()) addBlock(block, items);
        }
    }
    // The flat text stands in only for exports that carry no content blocks.
    if (!blocks || blocks->asArray().empty()) {
        // The condition looks at the length of the block array, not at the items made: blocks that
        // yield nothing don't bring the flat text in.
        if (const std::u16string* text = ChatFields::nonEmptyText(&message, u"text")) {
            items.push_back(ChatContentItem::makeText(*text));
        }
    }
    addAttachments(message, items);
    return items;
}

// Gives nothing for a sender other than "human" or "assistant", and for a message without items.
// An attachment alone is enough to keep a message.
std::optional<ChatMessage> convertMessage(const EcmaValue& message) {
    const std::u16string* sender = message.stringAt(u"sender");
    if (!sender || (*sender != u"human" && *sender != u"assistant")) return std::nullopt;
    ChatMessage out;
    out.role = *sender == u"human" ? u"user" : u"assistant";
    out.content = messageItems(message);
    if (out.content.empty()) return std::nullopt;
    out.timestamp = ChatTime::isoFromText(message.find(u"created_at"));
    return out;
}

// Always gives a conversation, even when no message survives. The index serves only to make an id
// where the uuid is missing.
ChatConversation convertConversation(const EcmaValue& conversation, size_t index) {
    ChatConversation out;
    out.platform = "claude_chat";
    out.exportedFrom = "claude_conversations_json";
    if (const EcmaValue* messages = conversation.arrayAt(u"chat_messages")) {
        for (const auto& message : messages->asArray()) {
            if (!message.isObject()) continue;
            if (auto converted = convertMessage(message)) out.messages.push_back(std::move(*converted));
        }
    }
    const std::u16string* uuid = conversation.stringAt(u"uuid");
    out.id = uuid ? *uuid : ChatFields::fallbackId(index);
    out.title = ChatFields::trimmedText(&conversation, u"name").value_or(ChatFields::untitled());
    out.createdAt = ChatTime::isoFromText(conversation.find(u"created_at"));
    out.updatedAt = ChatTime::isoFromText(conversation.find(u"updated_at"));
    return out;
}

}  // namespace

bool ClaudeExport::recognises(const EcmaValue& value) {
    // An empty array has no element to show whose export it is, so it isn't recognised.
    if (!value.isArray() || value.asArray().empty()) return false;
    // One element without a chat_messages array rejects the whole value.
    for (const auto& element : value.asArray()) {
        if (!isConversation(element)) return false;
    }
    return true;
}

bool ClaudeExport::isConversation(const EcmaValue& element) { return element.arrayAt(u"chat_messages") != nullptr; }

ChatConversation ClaudeExport::parseConversation(const EcmaValue& element, size_t index) {
    return convertConversation(element, index);
}

// Does not call recognises itself: an array element without chat_messages comes out as a
// conversation with no messages. The result has one entry for each element, in the same order.
std::vector<ChatConversation> ClaudeExport::parse(const EcmaValue& value) {
    std::vector<ChatConversation> conversations;
    if (!value.isArray()) return conversations;
    const auto& list = value.asArray();
    for (size_t i = 0; i < list.size(); ++i) conversations.push_back(convertConversation(list[i], i));
    return conversations;
}

}  // namespace vt
