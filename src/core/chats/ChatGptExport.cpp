/*
 * Turns parsed ChatGPT export JSON into conversations. Each conversation stores its messages as a
 * tree of nodes linked by parent ids; activeBranch picks one leaf and follows the parents to the
 * root, so other branches are left out. Each node's message then goes through convertMessage,
 * which drops what isn't to be shown, and messageItems, which turns the content into text,
 * thinking, tool or attachment items. Missing or mistyped fields lead to fallbacks or skipped
 * parts rather than errors. The look-ups hold views and pointers into the parsed value, so it must
 * stay alive and unchanged meanwhile.
 */
#include "chats/ChatGptExport.h"

#include "chats/ChatFields.h"
#include "chats/ChatTime.h"
#include "text/EcmaJson.h"
#include "text/EcmaString.h"
#include "text/SeededHash.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace vt {

namespace {

// Stands in for a missing member. It has static lifetime because objectOrEmpty returns a reference
// to it.
const EcmaValue kEmptyObject = EcmaValue::object();

// The mapping's nodes by id, for constant-time parent look-ups on long chats.
class NodeIndex {
public:
    // Keys and nodes point into the mapping rather than copy it, so the index must not outlive it.
    // Entries that aren't objects are left out and look the same as unknown ids.
    explicit NodeIndex(const EcmaValue* mapping) {
        if (!mapping) return;
        for (const auto& [id, node] : mapping->members()) {
            if (node.isObject()) nodes_[id] = &node;
        }
    }
    const EcmaValue* node(std::u16string_view id) const {
        auto it = nodes_.find(id);
        return it == nodes_.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<std::u16string_view, const EcmaValue*, SeededHash> nodes_;
};

// A node without a children array, or with an empty one, counts as a leaf.
bool hasChildren(const EcmaValue& node) {
    const EcmaValue* children = node.arrayAt(u"children");
    return children && !children->asArray().empty();
}

double messageTime(const EcmaValue& node) {
    const EcmaValue* message = node.objectAt(u"message");
    const EcmaValue* time = message ? message->find(u"create_time") : nullptr;
    // NaN must not get through: it compares false with every number, so newestLeaf could never
    // choose such a leaf.
    if (!time || !time->isNumber() || std::isnan(time->asNumber())) return 0;
    return time->asNumber();
}

// The leaf with the newest message; the later one in key order on ties.
std::optional<std::u16string_view> newestLeaf(const EcmaValue& mapping) {
    std::optional<std::u16string_view> best;
    double bestTime = -1;
    for (const auto& [id, node] : mapping.members()) {
        if (!node.isObject() || hasChildren(node)) continue;
        double time = messageTime(node);
        // Starting from -1 lets an undated leaf, which counts as 0, still be chosen when nothing
        // newer exists. With times 5, 9, 9 the second 9 wins, because equal times replace the
        // best.
        if (time >= bestTime) {
            bestTime = time;
            best = id;
        }
    }
    return best;
}

// The nodes of the branch the user last saw, root first.
std::vector<const EcmaValue*> activeBranch(const EcmaValue& conversation) {
    const EcmaValue* mapping = conversation.objectAt(u"mapping");
    if (!mapping) return {};
    NodeIndex index(mapping);
    std::optional<std::u16string_view> start;
    const std::u16string* current = ChatFields::nonEmptyText(&conversation, u"current_node");
    // The export's own pointer is used only if it names a node in the index; otherwise the newest
    // leaf decides.
    if (current && index.node(*current)) {
        start = *current;
    } else {
        start = newestLeaf(*mapping);
    }
    std::vector<const EcmaValue*> branch;
    std::unordered_set<std::u16string_view, SeededHash> seen;
    std::optional<std::u16string_view> id = start;
    while (id && !id->empty()) {
        const EcmaValue* node = index.node(*id);
        // A parent that isn't in the mapping ends the walk, and so does an id met before; without
        // that check, parents forming a loop would never end it.
        if (!node || !seen.insert(*id).second) break;
        branch.push_back(node);
        const std::u16string* parent = node->stringAt(u"parent");
        id = parent ? std::optional<std::u16string_view>(*parent) : std::nullopt;
    }
    // The walk went from leaf to root: for A, its child B and B's child C, it collected C, B, A,
    // and this returns A, B, C.
    return {branch.rbegin(), branch.rend()};
}

const std::u16string* contentType(const EcmaValue& content) { return content.stringAt(u"content_type"); }

bool typeIs(const EcmaValue& content, std::u16string_view type) {
    const std::u16string* t = contentType(content);
    return t && *t == type;
}

// Joins the fields in the order of the keys, skipping missing and empty ones so they leave no
// blank line: title "A", no url and text "B" give "A", a line break, "B".
std::u16string joinNonEmpty(const EcmaValue& content, std::initializer_list<std::u16string_view> keys) {
    std::u16string out;
    bool first = true;
    for (auto key : keys) {
        const std::u16string* text = ChatFields::nonEmptyText(&content, key);
        if (!text) continue;
        if (!first) out += u'\n';
        out += *text;
        first = false;
    }
    return out;
}

std::u16string contentText(const EcmaValue& content) {
    if (typeIs(content, u"code") || typeIs(content, u"execution_output") || typeIs(content, u"system_error")) {
        const std::u16string* text = content.stringAt(u"text");
        return text ? *text : std::u16string();
    }
    if (typeIs(content, u"tether_browsing_display")) return joinNonEmpty(content, {u"result", u"summary"});
    if (typeIs(content, u"tether_quote")) return joinNonEmpty(content, {u"title", u"url", u"text"});

    std::u16string joined;
    bool any = false;
    if (const EcmaValue* parts = content.arrayAt(u"parts")) {
        for (const auto& part : parts->asArray()) {
            // A part is either plain text or an object with a text member; others, such as images,
            // add nothing here.
            const std::u16string* text = part.isString() ? &part.asString() : part.stringAt(u"text");
            if (!text) continue;
            // Tests the flag, not whether joined is empty, so an empty first part still gets its
            // line break.
            if (any) joined += u'\n';
            joined += *text;
            any = true;
        }
    }
    // Any textual part, even an empty one, takes precedence over the content's own text field.
    if (any) return joined;
    const std::u16string* text = content.stringAt(u"text");
    return text ? *text : std::u16string();
}

// A thought's summary and content, those that are texts (even empty ones).
std::u16string joinPresent(const EcmaValue& thought) {
    std::u16string out;
    bool first = true;
    for (std::u16string_view key : {u"summary", u"content"}) {
        const std::u16string* text = thought.stringAt(key);
        if (!text) continue;
        if (!first) out += u'\n';
        out += *text;
        first = false;
    }
    return out;
}

// Separates thoughts with a blank line; those that aren't objects or give no text leave no gap.
std::u16string thoughtsText(const EcmaValue& content) {
    std::u16string out;
    const EcmaValue* thoughts = content.arrayAt(u"thoughts");
    if (!thoughts) return out;
    for (const auto& thought : thoughts->asArray()) {
        std::u16string one = thought.isObject() ? joinPresent(thought) : std::u16string();
        if (one.empty()) continue;
        if (!out.empty()) out += u"\n\n";
        out += one;
    }
    return out;
}

void addAttachments(const EcmaValue& metadata, const EcmaValue& content, std::vector<ChatContentItem>& items) {
    size_t before = items.size();
    if (const EcmaValue* attachments = metadata.arrayAt(u"attachments")) {
        for (const auto& attachment : attachments->asArray()) {
            if (const std::u16string* name = attachment.stringAt(u"name")) {
                items.push_back(ChatContentItem::makeAttachment(*name));
            }
        }
    }
    // Image parts are consulted only when the metadata named no attachment, so a named picture
    // isn't listed a second time as "image". The size is compared because items may already hold
    // the message's text.
    if (items.size() != before) return;
    if (const EcmaValue* parts = content.arrayAt(u"parts")) {
        for (const auto& part : parts->asArray()) {
            if (typeIs(part, u"image_asset_pointer")) items.push_back(ChatContentItem::makeAttachment(u"image"));
        }
    }
}

EcmaValue toolInput(const std::u16string& text) {
    // The budget is worked out from bytes, and each UTF-16 unit takes two.
    std::optional<EcmaValue> parsed = EcmaJson::parse(text, EcmaJson::budgetFor(2 * text.size()));
    // Only a JSON object is used as it is. Anything else, be it plain code or a JSON array, is
    // wrapped whole: print(1) becomes an object whose "text" is print(1).
    if (parsed && parsed->isObject()) return std::move(*parsed);
    EcmaValue input = EcmaValue::object();
    input.set(u"text", EcmaValue::string(text));
    return input;
}

// The order of the cases matters: thoughts are recognised by content type whatever the role, then
// tool results, then tool calls, and only what remains is ordinary text. An empty result makes
// convertMessage drop the message.
std::vector<ChatContentItem> messageItems(const EcmaValue& message, const std::u16string& role,
                                          const EcmaValue& author, const EcmaValue& content,
                                          const EcmaValue& metadata) {
    std::vector<ChatContentItem> items;
    if (typeIs(content, u"thoughts")) {
        std::u16string thinking = thoughtsText(content);
        if (!thinking.empty()) items.push_back(ChatContentItem::makeThinking(std::move(thinking)));
        return items;
    }
    if (role == u"tool") {
        const std::u16string* name = author.stringAt(u"name");
        std::u16string text = contentText(content);
        // A tool message without text is dropped, unless it is multimodal, when "[image]" stands
        // for its content.
        if (!text.empty() || typeIs(content, u"multimodal_text")) {
            items.push_back(ChatContentItem::makeToolResult(name ? *name : u"tool", text.empty() ? u"[image]" : text,
                                                            typeIs(content, u"system_error")));
        }
        return items;
    }
    const std::u16string* recipient = message.stringAt(u"recipient");
    // An assistant message addressed to anyone but "all" is a tool call, and the recipient serves
    // as the tool's name. Without a recipient it is ordinary text.
    if (role == u"assistant" && recipient && *recipient != u"all") {
        items.push_back(ChatContentItem::makeToolUse(*recipient, toolInput(contentText(content))));
        return items;
    }
    std::u16string text = contentText(content);
    if (!EcmaString::isBlank(text)) items.push_back(ChatContentItem::makeText(std::move(text)));
    // Runs even when the text is blank, so a user message holding just a picture still has an item
    // and is kept.
    if (role == u"user") addAttachments(metadata, content, items);
    return items;
}

const EcmaValue& objectOrEmpty(const EcmaValue& message, std::u16string_view key) {
    const EcmaValue* member = message.objectAt(key);
    return member ? *member : kEmptyObject;
}

// Gives nothing for messages marked hidden, for roles other than user, assistant and tool, for the
// context and recap content types, and for messages that end up without items.
std::optional<ChatMessage> convertMessage(const EcmaValue& message) {
    const EcmaValue& author = objectOrEmpty(message, u"author");
    const EcmaValue& content = objectOrEmpty(message, u"content");
    const EcmaValue& metadata = objectOrEmpty(message, u"metadata");
    const EcmaValue* hidden = metadata.find(u"is_visually_hidden_from_conversation");
    if (hidden && hidden->truthy()) return std::nullopt;
    const std::u16string* role = author.stringAt(u"role");
    if (!role || (*role != u"user" && *role != u"assistant" && *role != u"tool")) return std::nullopt;
    if (typeIs(content, u"user_editable_context") || typeIs(content, u"reasoning_recap") ||
        typeIs(content, u"model_editable_context")) {
        return std::nullopt;
    }
    ChatMessage out;
    out.role = *role;
    out.timestamp = ChatTime::isoFromSeconds(message.find(u"create_time"));
    const std::u16string* model = metadata.stringAt(u"model_slug");
    if (model && !model->empty()) out.model = *model;
    out.content = messageItems(message, *role, author, content, metadata);
    if (out.content.empty()) return std::nullopt;
    return out;
}

ChatConversation convertConversation(const EcmaValue& conversation, size_t index) {
    ChatConversation out;
    out.platform = "chatgpt";
    out.exportedFrom = "chatgpt_conversations_json";
    for (const EcmaValue* node : activeBranch(conversation)) {
        const EcmaValue* message = node->objectAt(u"message");
        // A node may carry no message; it still links the branch together but adds nothing to the
        // conversation.
        if (!message) continue;
        if (auto converted = convertMessage(*message)) out.messages.push_back(std::move(*converted));
    }
    const std::u16string* id = ChatFields::nonEmptyText(&conversation, u"conversation_id");
    if (!id) id = ChatFields::nonEmptyText(&conversation, u"id");
    // The fallback is built from the index, so callers must pass the element's position in the
    // export.
    out.id = id ? *id : ChatFields::fallbackId(index);
    out.title = ChatFields::trimmedText(&conversation, u"title").value_or(ChatFields::untitled());
    out.createdAt = ChatTime::isoFromSeconds(conversation.find(u"create_time"));
    out.updatedAt = ChatTime::isoFromSeconds(conversation.find(u"update_time"));
    return out;
}

}  // namespace

bool ChatGptExport::recognises(const EcmaValue& value) {
    // An empty array is refused here, since the loop below would otherwise accept it. One element
    // without a mapping object refuses the whole array.
    if (!value.isArray() || value.asArray().empty()) return false;
    for (const auto& element : value.asArray()) {
        if (!isConversation(element)) return false;
    }
    return true;
}

bool ChatGptExport::isConversation(const EcmaValue& element) { return element.objectAt(u"mapping") != nullptr; }

// Uses the same conversion as parse, so an element converted alone comes out as it would within
// the list if given the same index.
ChatConversation ChatGptExport::parseConversation(const EcmaValue& element, size_t index) {
    return convertConversation(element, index);
}

std::vector<ChatConversation> ChatGptExport::parse(const EcmaValue& value) {
    std::vector<ChatConversation> conversations;
    if (!value.isArray()) return conversations;
    const auto& list = value.asArray();
    conversations.reserve(list.size());
    // Nothing is filtered, so results match the list position by position; an element without a
    // mapping gives a conversation with no messages.
    for (size_t i = 0; i < list.size(); ++i) conversations.push_back(convertConversation(list[i], i));
    return conversations;
}

}  // namespace vt
