/*
 * Converts a parsed JSON export into chats with the messages of one branch each. Responses are
 * first read into pairs of a tree entry and an optional message; branchMessages then picks a path
 * through the entries and moves out the messages on it. The list can be the top-level array or sit
 * under "conversations", and both it and the single-element entry points end in
 * convertConversation, so the two ways of reading give the same result for the same element and
 * index.
 */
#include "chats/GrokExport.h"

#include "chats/ChatBranch.h"
#include "chats/ChatFields.h"
#include "chats/ChatTime.h"
#include "text/EcmaString.h"

#include <algorithm>

namespace vt {

namespace {

const EcmaValue* conversationList(const EcmaValue& value) {
    if (value.isArray()) return &value;
    return value.arrayAt(u"conversations");
}

// Treats a missing value, a value that is not a string and an empty string alike, so an empty id
// or parent never links two responses.
std::optional<std::u16string> nonEmpty(const EcmaValue* value) {
    if (value && value->isString() && !value->asString().empty()) return value->asString();
    return std::nullopt;
}

// Compares the sender in lower case, so "Grok" and "ASSISTANT" both become "assistant". Any sender
// outside the known names gives nothing, and readResponse then leaves the message out.
std::optional<std::u16string> roleOf(const EcmaValue& response) {
    const std::u16string* sender = response.stringAt(u"sender");
    if (!sender) return std::nullopt;
    std::u16string lower = EcmaString::toLowerCase(*sender);
    if (lower == u"human" || lower == u"user") return u"user";
    for (std::u16string_view assistant : {u"assistant", u"grok", u"ai", u"model", u"bot"}) {
        if (lower == assistant) return u"assistant";
    }
    return std::nullopt;
}

// The entry is kept even without a message, because a path to the leaf may pass through a response
// that is left out.
struct Response {
    ChatBranch::Entry entry;
    std::optional<ChatMessage> message;  // none when the response is left out
};

Response readResponse(const EcmaValue& element) {
    // The fields may sit in a nested "response" object or directly in the element.
    const EcmaValue* wrapped = element.objectAt(u"response");
    const EcmaValue& response = wrapped ? *wrapped : element;
    Response out;
    // Id and parent are set before the early returns below, so a response without a usable role or
    // text still holds its place in the tree.
    out.entry.id = nonEmpty(ChatFields::firstPresent(&response, u"_id", u"id"));
    out.entry.parent = nonEmpty(response.find(u"parent_response_id"));
    std::optional<std::u16string> role = roleOf(response);
    if (!role) return out;
    const std::u16string* text = response.stringAt(u"message");
    if (!text) text = response.stringAt(u"text");
    if (!text || EcmaString::isBlank(*text)) return out;

    ChatMessage message;
    message.role = *role;
    message.timestamp = ChatTime::readTime(ChatFields::firstPresent(&response, u"create_time", u"created_at"));
    if (*role == u"assistant") {
        const std::u16string* model = response.stringAt(u"model");
        if (model && !model->empty()) message.model = *model;
    }
    message.content.push_back(ChatContentItem::makeText(*text));
    // Set only for responses that are kept; an entry returned early has no time from here.
    out.entry.at = ChatFields::millis(message.timestamp);
    out.message = std::move(message);
    return out;
}

// Prefers the path to the named leaf. Without a leaf id, or when no path to it is found, it falls
// back to the latest branch among the responses that have a message. Messages are moved out, so
// the responses cannot be used for this again.
std::vector<ChatMessage> branchMessages(const EcmaValue& fields, std::vector<Response>& responses) {
    std::vector<ChatMessage> messages;
    if (std::optional<std::u16string> leaf = nonEmpty(fields.find(u"leaf_response_id"))) {
        std::vector<ChatBranch::Entry> all;
        // One entry per response in the same order, so that an index in the path is also an index
        // into responses.
        for (const auto& response : responses) all.push_back(response.entry);
        // The path may run through responses that are left out; they stay out.
        if (auto path = ChatBranch::pathToLeaf(all, *leaf)) {
            for (size_t at : *path) {
                if (responses[at].message) messages.push_back(std::move(*responses[at].message));
            }
            return messages;
        }
    }
    std::vector<ChatBranch::Entry> kept;
    // Maps an index in kept back to responses: if response 0 has no message and 1 and 2 do, keptAt
    // is {1, 2} and branch index 0 means response 1.
    std::vector<size_t> keptAt;
    for (size_t i = 0; i < responses.size(); ++i) {
        if (!responses[i].message) continue;
        kept.push_back(responses[i].entry);
        keptAt.push_back(i);
    }
    for (size_t at : ChatBranch::latestBranch(kept)) messages.push_back(std::move(*responses[keptAt[at]].message));
    return messages;
}

ChatConversation convertConversation(const EcmaValue& entry, size_t index) {
    const EcmaValue* wrapped = entry.objectAt(u"conversation");
    const EcmaValue& fields = wrapped ? *wrapped : entry;
    std::vector<Response> responses;
    if (const EcmaValue* list = entry.arrayAt(u"responses")) {
        for (const auto& element : list->asArray()) {
            if (element.isObject()) responses.push_back(readResponse(element));
        }
    }
    ChatConversation out;
    out.platform = "grok";
    out.exportedFrom = "grok_account_data";
    out.messages = branchMessages(fields, responses);
    // One missing time turns the sort off and leaves the branch order, since the comparison reads
    // both timestamps without a check. Messages with equal times keep their branch order.
    bool allTimed = std::all_of(out.messages.begin(), out.messages.end(),
                                [](const ChatMessage& m) { return m.timestamp.has_value(); });
    if (allTimed) {
        std::stable_sort(out.messages.begin(), out.messages.end(),
                         [](const ChatMessage& a, const ChatMessage& b) { return *a.timestamp < *b.timestamp; });
    }
    const std::u16string* id = ChatFields::nonEmptyText(&fields, u"id");
    if (!id) id = ChatFields::nonEmptyText(&fields, u"conversation_id");
    // The position in the list stands in for a missing id, so parseConversation needs the
    // element's index in the whole export.
    out.id = id ? *id : ChatFields::fallbackId(index);
    out.title = ChatFields::trimmedText(&fields, u"title").value_or(ChatFields::untitled());
    out.createdAt = ChatTime::readTime(ChatFields::firstPresent(&fields, u"create_time", u"created_at"));
    out.updatedAt = ChatTime::readTime(ChatFields::firstPresent(&fields, u"modify_time", u"updated_at"));
    return out;
}

}  // namespace

bool GrokExport::recognises(const EcmaValue& value) {
    const EcmaValue* list = conversationList(value);
    // An empty list is refused, as nothing in it could show the format.
    if (!list || list->asArray().empty()) return false;
    for (const auto& entry : list->asArray()) {
        if (!isConversation(entry)) return false;
    }
    return true;
}

bool GrokExport::isConversation(const EcmaValue& element) { return element.arrayAt(u"responses") != nullptr; }

ChatConversation GrokExport::parseConversation(const EcmaValue& element, size_t index) {
    return convertConversation(element, index);
}

std::vector<ChatConversation> GrokExport::parse(const EcmaValue& value) {
    std::vector<ChatConversation> conversations;
    const EcmaValue* list = conversationList(value);
    if (!list) return conversations;
    const auto& entries = list->asArray();
    // Entries are not checked here as they are in recognises; one without a "responses" array
    // becomes a chat with no messages.
    for (size_t i = 0; i < entries.size(); ++i) conversations.push_back(convertConversation(entries[i], i));
    return conversations;
}

}  // namespace vt
