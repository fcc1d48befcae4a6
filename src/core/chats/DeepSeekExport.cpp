/*
 * Turns a parsed JSON export, either one conversation object or an array of them, into
 * ChatConversation records. Messages are known by their `fragments` array and come either as a
 * `mapping` of linked nodes or as a flat list. Both shapes can hold several branches, so one
 * branch is chosen and its messages make up the result. The helpers pass pointers and string views
 * into the EcmaValue tree instead of copies, so the tree must stay alive and unchanged until the
 * call returns.
 */
#include "chats/DeepSeekExport.h"

#include "chats/ChatBranch.h"
#include "chats/ChatFields.h"
#include "chats/ChatTime.h"
#include "text/EcmaNumber.h"
#include "text/EcmaString.h"
#include "text/SeededHash.h"

#include <unicode/ustring.h>

#include <unordered_map>
#include <unordered_set>

namespace vt {

namespace {

// String.prototype.toUpperCase: the locale-independent full upper-case mapping.
std::u16string upperCase(std::u16string_view text) {
    if (text.empty()) return {};
    // Upper-casing can lengthen a text ("ß" becomes "SS", and a few characters become three), so
    // the buffer has room for three units per input unit plus a terminator. For 5 units it holds
    // 19.
    std::u16string out(text.size() * 3 + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale name is ICU's root locale; a null pointer would mean the system's default.
    // Under a Turkish default the "i" in "think" would become a dotted capital and no longer match
    // "THINK".
    int32_t length = u_strToUpper(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                  reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), "",
                                  &status);
    if (U_FAILURE(status)) return std::u16string(text);
    out.resize(static_cast<size_t>(length));
    return out;
}

// A value as String(value) gives it, for the few kinds a type or role can be.
std::u16string asText(const EcmaValue* value) {
    // A missing or null value gives an empty text rather than "null", and so do arrays and objects
    // below. In convertMessage an empty type matches no fragment kind.
    if (!value || value->isNull()) return {};
    if (value->isString()) return value->asString();
    if (value->isNumber()) return ChatFields::ascii(EcmaNumber::toString(value->asNumber()));
    if (value->isBool()) return value->asBool() ? u"true" : u"false";
    return {};
}

const EcmaValue* messageList(const EcmaValue& conversation) {
    // An array under `messages` wins even when it is empty; `chat_messages` is looked at only when
    // there is no such array.
    if (const EcmaValue* messages = conversation.arrayAt(u"messages")) return messages;
    return conversation.arrayAt(u"chat_messages");
}

bool hasFragments(const EcmaValue& message) { return message.arrayAt(u"fragments") != nullptr; }

bool mappingHasFragments(const EcmaValue& conversation) {
    const EcmaValue* mapping = conversation.objectAt(u"mapping");
    if (!mapping) return false;
    // One node whose message has fragments is enough, so nodes without a message, such as a bare
    // root, don't rule the mapping out.
    for (const auto& [id, node] : mapping->members()) {
        const EcmaValue* message = node.objectAt(u"message");
        if (message && hasFragments(*message)) return true;
    }
    return false;
}

bool listHasFragments(const EcmaValue& conversation) {
    const EcmaValue* list = messageList(conversation);
    if (!list) return false;
    for (const auto& message : list->asArray()) {
        if (hasFragments(message)) return true;
    }
    return false;
}

// True for an empty message list, or for a mapping in which no node holds a message object, an
// empty mapping included. An object with neither gives false, which keeps unrelated JSON objects
// from passing isConversation.
bool isEmptyConversation(const EcmaValue& conversation) {
    const EcmaValue* list = messageList(conversation);
    if (list && list->asArray().empty()) return true;
    const EcmaValue* mapping = conversation.objectAt(u"mapping");
    if (!mapping) return false;
    for (const auto& [id, node] : mapping->members()) {
        if (node.objectAt(u"message")) return false;
    }
    return true;
}

// Array elements are kept whatever their kind, so that a position in this list equals the position
// in the export. A value that is neither array nor object gives an empty list, which recognises
// rejects.
std::vector<const EcmaValue*> conversationList(const EcmaValue& value) {
    std::vector<const EcmaValue*> list;
    if (value.isArray()) {
        for (const auto& element : value.asArray()) list.push_back(&element);
    } else if (value.isObject()) {
        list.push_back(&value);
    }
    return list;
}

std::optional<std::string> messageTime(const EcmaValue& message) {
    return ChatTime::readTime(ChatFields::firstPresent(&message, u"inserted_at", u"created_at"));
}

// Gives nothing when no fragment yields text, so callers drop the message. Fragments of other
// types are left out without failing the message, and the kept ones stay in their order.
std::optional<ChatMessage> convertMessage(const EcmaValue& message) {
    const EcmaValue* fragments = message.arrayAt(u"fragments");
    if (!fragments) return std::nullopt;
    ChatMessage out;
    bool requestSeen = false;
    for (const auto& fragment : fragments->asArray()) {
        if (!fragment.isObject()) continue;
        std::u16string type = upperCase(asText(fragment.find(u"type")));
        const std::u16string* content = fragment.stringAt(u"content");
        // Blank content is skipped before the type is looked at, so a blank REQUEST doesn't set
        // requestSeen and can't turn a reply into a user message.
        if (!content || EcmaString::isBlank(*content)) continue;
        if (type == u"REQUEST") {
            out.content.push_back(ChatContentItem::makeText(*content));
            requestSeen = true;
        } else if (type == u"RESPONSE") {
            out.content.push_back(ChatContentItem::makeText(*content));
        } else if (type == u"THINK" || type == u"THINKING") {
            out.content.push_back(ChatContentItem::makeThinking(*content));
        }
    }
    if (out.content.empty()) return std::nullopt;
    const EcmaValue* role = ChatFields::present(&message, u"role");
    // A stated role outranks the fragments: "user" in any case is the user, and any other role
    // text is the assistant. Without a role, one REQUEST decides, so REQUEST followed by RESPONSE
    // is still a user message.
    bool user = role ? upperCase(asText(role)) == u"USER" : requestSeen;
    out.role = user ? u"user" : u"assistant";
    out.timestamp = messageTime(message);
    if (!user) {
        const std::u16string* model = message.stringAt(u"model");
        if (model && !model->empty()) out.model = *model;
    }
    return out;
}

// The mapping's object nodes by id, in the mapping's key order.
class Mapping {
public:
    explicit Mapping(const EcmaValue& mapping) {
        for (const auto& [id, node] : mapping.members()) {
            // Leaving out non-object nodes here means that an id found through node() can be used
            // as an object without another check.
            if (!node.isObject()) continue;
            order_.push_back(&id);
            // The map's keys are views of the key strings inside the JSON value, so a Mapping must
            // not outlive the value it was built from.
            nodes_[id] = &node;
        }
    }
    const EcmaValue* node(std::u16string_view id) const {
        auto it = nodes_.find(id);
        return it == nodes_.end() ? nullptr : it->second;
    }
    const std::vector<const std::u16string*>& order() const { return order_; }

private:
    std::vector<const std::u16string*> order_;
    std::unordered_map<std::u16string_view, const EcmaValue*, SeededHash> nodes_;
};

// Children that the mapping doesn't hold are dropped, which lets newestLeafPath dereference each
// id it takes from its stack.
std::vector<std::u16string_view> childIds(const Mapping& mapping, const EcmaValue& node) {
    std::vector<std::u16string_view> ids;
    if (const EcmaValue* children = node.arrayAt(u"children")) {
        for (const auto& child : children->asArray()) {
            if (child.isString() && mapping.node(child.asString())) ids.push_back(child.asString());
        }
    }
    return ids;
}

// The branch ending at the leaf with the newest message, found depth-first.
std::optional<std::vector<std::u16string_view>> newestLeafPath(const Mapping& mapping, std::u16string_view root) {
    std::vector<std::u16string_view> stack{root};
    std::unordered_set<std::u16string_view, SeededHash> visited;
    std::unordered_map<std::u16string_view, std::u16string_view, SeededHash> parentOf;
    std::vector<std::u16string_view> leaves;
    while (!stack.empty()) {
        std::u16string_view id = stack.back();
        stack.pop_back();
        // An id can be stacked twice when two nodes name it as a child, and a loop can lead back
        // to it; the first visit counts.
        if (!visited.insert(id).second) continue;
        size_t pushed = 0;
        for (std::u16string_view child : childIds(mapping, *mapping.node(id))) {
            if (visited.contains(child)) continue;
            stack.push_back(child);
            // When a second parent stacks the same child, its entry replaces the first. That fits
            // the walk, because the copy stacked last is also popped first.
            parentOf[child] = id;
            ++pushed;
        }
        if (pushed == 0) leaves.push_back(id);
    }
    // With a single leaf there is nothing to compare, and mappingPath falls back to lastChildPath.
    if (leaves.size() < 2) return std::nullopt;

    std::optional<std::u16string_view> chosen;
    double newest = 0;
    for (std::u16string_view leaf : leaves) {
        const EcmaValue* message = mapping.node(leaf)->objectAt(u"message");
        std::optional<double> at = message ? ChatFields::millis(messageTime(*message)) : std::nullopt;
        // One leaf without a readable time makes the comparison unreliable, so the whole choice is
        // given up rather than made among the others.
        if (!at) return std::nullopt;
        // On equal times the leaf found first stays. The stack pops the last child first, so for a
        // root with leaf children A and B of the same time, B is chosen.
        if (!chosen || *at > newest) {
            chosen = leaf;
            newest = *at;
        }
    }
    std::vector<std::u16string_view> path{*chosen};
    while (path.back() != root) {
        auto it = parentOf.find(path.back());
        // A path longer than the number of visited nodes would have to repeat one, so this bound
        // ends the climb even if the parent links formed a loop.
        if (it == parentOf.end() || path.size() > visited.size()) return std::nullopt;
        path.push_back(it->second);
    }
    return std::vector<std::u16string_view>(path.rbegin(), path.rend());
}

// Climbs the `parent` links and then reverses the path, so that it runs from the top down to
// `start`. A missing parent, an id outside the mapping or an id seen before ends the climb, and
// the part found so far is returned.
std::vector<std::u16string_view> walkUp(const Mapping& mapping, std::u16string_view start) {
    std::vector<std::u16string_view> path;
    std::unordered_set<std::u16string_view, SeededHash> visited;
    std::optional<std::u16string_view> id = start;
    while (id && mapping.node(*id) && visited.insert(*id).second) {
        path.push_back(*id);
        const std::u16string* parent = mapping.node(*id)->stringAt(u"parent");
        id = parent ? std::optional<std::u16string_view>(*parent) : std::nullopt;
    }
    return std::vector<std::u16string_view>(path.rbegin(), path.rend());
}

std::vector<std::u16string_view> lastChildPath(const Mapping& mapping, std::u16string_view root) {
    std::vector<std::u16string_view> path;
    std::unordered_set<std::u16string_view, SeededHash> visited;
    std::optional<std::u16string_view> id = root;
    while (id && mapping.node(*id) && visited.insert(*id).second) {
        path.push_back(*id);
        id.reset();
        const EcmaValue* children = mapping.node(path.back())->arrayAt(u"children");
        if (!children) break;
        const auto& list = children->asArray();
        // Searches from the end for the last child that is a text. If the mapping doesn't hold
        // that id, the loop test ends the path here; an earlier sibling is not tried.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (it->isString()) {
                id = it->asString();
                break;
            }
        }
    }
    return path;
}

// Picks the branch in falling order of certainty: the node the export marks as current, then the
// leaf with the newest message, then the last child at each step. `current_message_id` is read
// only when `current_node` isn't a text.
std::vector<std::u16string_view> mappingPath(const EcmaValue& conversation, const Mapping& mapping) {
    const std::u16string* current = conversation.stringAt(u"current_node");
    if (!current) current = conversation.stringAt(u"current_message_id");
    if (current && !current->empty() && mapping.node(*current)) return walkUp(mapping, *current);

    std::optional<std::u16string_view> root;
    for (const std::u16string* id : mapping.order()) {
        const EcmaValue* parent = mapping.node(*id)->find(u"parent");
        // The first node in key order with an absent or null parent is the root; other such nodes
        // and their branches are not walked.
        if (!parent || parent->isNull()) {
            root = *id;
            break;
        }
    }
    if (!root) return {};
    if (auto newest = newestLeafPath(mapping, *root)) return *newest;
    return lastChildPath(mapping, *root);
}

std::vector<ChatMessage> mappingMessages(const EcmaValue& conversation) {
    // Needs `mapping` to be an object; convertConversation makes sure of it by testing
    // mappingHasFragments first.
    Mapping mapping(*conversation.objectAt(u"mapping"));
    std::vector<ChatMessage> messages;
    for (std::u16string_view id : mappingPath(conversation, mapping)) {
        const EcmaValue* message = mapping.node(id)->objectAt(u"message");
        if (!message) continue;
        if (auto converted = convertMessage(*message)) messages.push_back(std::move(*converted));
    }
    return messages;
}

// An id as the message list holds it: a text, or a number taken as text.
std::optional<std::u16string> listId(const EcmaValue* value) {
    if (value && value->isString()) return value->asString();
    // Numbers become text so that ids and parents compare alike: 2 in `parent_id` matches both 2
    // and "2" in `message_id`.
    if (value && value->isNumber()) return ChatFields::ascii(EcmaNumber::toString(value->asNumber()));
    return std::nullopt;
}

// Leaves the entry's time unset; listMessages fills it in where latestBranch is to be used.
ChatBranch::Entry branchEntry(const EcmaValue& message) {
    ChatBranch::Entry entry;
    entry.id = listId(ChatFields::firstPresent(&message, u"message_id", u"id"));
    entry.parent = listId(message.find(u"parent_id"));
    return entry;
}

std::vector<ChatMessage> listMessages(const EcmaValue& conversation, const EcmaValue& list) {
    std::vector<const EcmaValue*> objects;
    for (const auto& element : list.asArray()) {
        if (element.isObject()) objects.push_back(&element);
    }
    std::vector<ChatMessage> messages;
    if (std::optional<std::u16string> leaf = listId(conversation.find(u"current_message_id"))) {
        std::vector<ChatBranch::Entry> entries;
        // Entries are made for all message objects, even those that will convert to nothing,
        // because a parent chain may run through them. The resulting indexes refer to `objects`.
        for (const EcmaValue* object : objects) entries.push_back(branchEntry(*object));
        if (auto path = ChatBranch::pathToLeaf(entries, *leaf)) {
            for (size_t at : *path) {
                if (auto converted = convertMessage(*objects[at])) messages.push_back(std::move(*converted));
            }
            return messages;
        }
    }
    std::vector<ChatBranch::Entry> entries;
    std::vector<ChatMessage> converted;
    for (const EcmaValue* object : objects) {
        auto message = convertMessage(*object);
        if (!message) continue;
        ChatBranch::Entry entry = branchEntry(*object);
        entry.at = ChatFields::millis(message->timestamp);
        // Entry and converted message are added in pairs, so an index from latestBranch fits
        // `converted`. Messages without content were skipped above and take no index.
        entries.push_back(std::move(entry));
        converted.push_back(std::move(*message));
    }
    for (size_t at : ChatBranch::latestBranch(entries)) messages.push_back(std::move(converted[at]));
    return messages;
}

ChatConversation convertConversation(const EcmaValue& conversation, size_t index) {
    const EcmaValue* sessionObject = conversation.objectAt(u"chat_session");
    // Id, title and times may sit in a nested `chat_session`, while messages are read from the
    // outer object. Without that object both names mean the same value.
    const EcmaValue& session = sessionObject ? *sessionObject : conversation;
    ChatConversation out;
    out.platform = "deepseek";
    out.exportedFrom = "deepseek_export";
    // A mapping with fragments is preferred to a list. If there is neither, the conversation is
    // still returned, with no messages.
    if (mappingHasFragments(conversation)) {
        out.messages = mappingMessages(conversation);
    } else if (const EcmaValue* list = messageList(conversation)) {
        out.messages = listMessages(conversation, *list);
    }
    const std::u16string* id = ChatFields::nonEmptyText(&session, u"id");
    if (!id) id = ChatFields::nonEmptyText(&conversation, u"id");
    out.id = id ? *id : ChatFields::fallbackId(index);
    auto title = ChatFields::trimmedText(&session, u"title");
    if (!title) title = ChatFields::trimmedText(&conversation, u"title");
    out.title = title.value_or(ChatFields::untitled());
    // Unlike id and title, the times are not looked up in the outer object when the session lacks
    // them.
    out.createdAt = ChatTime::readTime(ChatFields::firstPresent(&session, u"inserted_at", u"created_at"));
    out.updatedAt = ChatTime::readTime(session.find(u"updated_at"));
    return out;
}

}  // namespace

// Each element must be a conversation and at least one must have messages. Two empty conversations
// and one with messages pass; a single unrelated element, or nothing but empty conversations,
// fails.
bool DeepSeekExport::recognises(const EcmaValue& value) {
    std::vector<const EcmaValue*> list = conversationList(value);
    if (list.empty()) return false;
    bool anyMessages = false;
    for (const EcmaValue* conversation : list) {
        if (!isConversation(*conversation)) return false;
        anyMessages = anyMessages || hasMessages(*conversation);
    }
    return anyMessages;
}

bool DeepSeekExport::isConversation(const EcmaValue& element) {
    return element.isObject() && (hasMessages(element) || isEmptyConversation(element));
}

bool DeepSeekExport::hasMessages(const EcmaValue& element) {
    return element.isObject() && (mappingHasFragments(element) || listHasFragments(element));
}

// `index` should be the element's position in the array, as parse passes it, so that a
// conversation without an id gets the same fallback id on either route.
ChatConversation DeepSeekExport::parseConversation(const EcmaValue& element, size_t index) {
    return convertConversation(element, index);
}

std::vector<ChatConversation> DeepSeekExport::parse(const EcmaValue& value) {
    std::vector<ChatConversation> conversations;
    std::vector<const EcmaValue*> list = conversationList(value);
    for (size_t i = 0; i < list.size(); ++i) conversations.push_back(convertConversation(*list[i], i));
    return conversations;
}

}  // namespace vt
