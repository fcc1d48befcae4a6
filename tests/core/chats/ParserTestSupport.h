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
    std::optional<EcmaValue> value = EcmaJson::parse(u16(text));
    EXPECT_TRUE(value.has_value()) << "not JSON: " << text;
    return value.value_or(EcmaValue());
}

inline std::string describe(const ChatMessage& message) {
    std::string out = u8(message.role);
    if (message.model) out += "[" + u8(*message.model) + "]";
    EcmaValue::Array items;
    for (const auto& item : message.content) items.push_back(item.toValue());
    return out + " " + EcmaJson::stringify(EcmaValue::array(std::move(items)));
}

inline std::vector<std::string> describe(const ChatConversation& conversation) {
    std::vector<std::string> out;
    for (const auto& message : conversation.messages) out.push_back(describe(message));
    return out;
}

inline std::vector<std::string> timestamps(const ChatConversation& conversation) {
    std::vector<std::string> out;
    for (const auto& message : conversation.messages) out.push_back(message.timestamp.value_or("null"));
    return out;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace vt::parsertest
