/*
 * Turns parsed chats into plain strings that a test can compare with literals. A test makes an
 * EcmaValue with json(), hands it to a parser, and passes the resulting conversation to
 * describe(), which renders each message through itemValue() and EcmaJson. A mismatch then prints
 * as readable text instead of as a difference between structures. Nothing here keeps state, and
 * all functions are inline because several test files include the header.
 */
#pragma once

// Helpers for the platform parser tests: JSON from UTF-8 text, and messages
// written compactly as "role[model] <content items as JSON>" so that a table
// row can state a whole message.

#include "chats/ChatConversation.h"
#include "text/EcmaJson.h"
#include "text/EcmaString.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vt::parsertest {

inline std::u16string u16(const std::string& utf8) { return EcmaString::fromUtf8(utf8); }
inline std::string u8(std::u16string_view text) { return EcmaString::toUtf8(text); }

inline EcmaValue json(const std::string& text) {
    // Goes through UTF-16, so lone escapes and non-ASCII text reach the parser in its own string
    // form.
    std::optional<EcmaValue> value = EcmaJson::parse(u16(text));
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. The test is marked as failed and goes on with a default value.
    EXPECT_TRUE(value.has_value()) << "not JSON: " << text;
    return value.value_or(EcmaValue());
}

// The item's JSON object, keys in the order ChatContentItem lists them.
inline EcmaValue itemValue(const ChatContentItem& item) {
    using Type = ChatContentItem::Type;
    // The order of the set() calls is the order of keys in the output, so changing it breaks the
    // expected strings in the tests.
    EcmaValue object = EcmaValue::object();
    switch (item.type) {
        case Type::Text:
            object.set(u"type", EcmaValue::string(u"text"));
            object.set(u"text", EcmaValue::string(item.text));
            break;
        case Type::Thinking:
            object.set(u"type", EcmaValue::string(u"thinking"));
            object.set(u"thinking", EcmaValue::string(item.text));
            break;
        case Type::ToolUse:
            object.set(u"type", EcmaValue::string(u"tool_use"));
            object.set(u"name", EcmaValue::string(item.name));
            // The input is already a JSON value and is nested as it is, not quoted as text.
            object.set(u"input", item.input);
            break;
        case Type::ToolResult:
            object.set(u"type", EcmaValue::string(u"tool_result"));
            object.set(u"name", EcmaValue::string(item.name));
            object.set(u"content", EcmaValue::string(item.content));
            // Written only when true, so expected strings for successful results leave the key
            // out.
            if (item.isError) object.set(u"is_error", EcmaValue::boolean(true));
            break;
        case Type::Attachment:
            object.set(u"type", EcmaValue::string(u"attachment"));
            object.set(u"name", EcmaValue::string(item.name));
            // A missing text leaves the key out, which keeps it distinct from an attachment whose
            // text is empty.
            if (item.attachmentText) object.set(u"text", EcmaValue::string(*item.attachmentText));
            break;
    }
    return object;
}

inline std::string describe(const ChatMessage& message) {
    std::string out = u8(message.role);
    // A message without a model shows no brackets at all.
    if (message.model) out += "[" + u8(*message.model) + "]";
    EcmaValue::Array items;
    for (const auto& item : message.content) items.push_back(itemValue(item));
    return out + " " + EcmaJson::stringify(EcmaValue::array(std::move(items)));
}

inline std::vector<std::string> describe(const ChatConversation& conversation) {
    std::vector<std::string> out;
    for (const auto& message : conversation.messages) out.push_back(describe(message));
    return out;
}

inline std::vector<std::string> timestamps(const ChatConversation& conversation) {
    std::vector<std::string> out;
    // A missing time becomes the word null, so the list keeps one entry for each message.
    for (const auto& message : conversation.messages) out.push_back(message.timestamp.value_or("null"));
    return out;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened yields an empty string, not
// an error.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace vt::parsertest
