#pragma once

#include "chats/ChatConversation.h"
#include "text/EcmaValue.h"

#include <functional>
#include <string>
#include <vector>

namespace vt {

// One platform's JSON export form as format detection sees it: a recogniser that
// tells whether a parsed JSON value has the platform's shape, and the parser that
// then reads it. A recognised value is parsed without failing on odd content;
// the parser may throw ChatReadError (a message for the user) or any other
// exception (an unexpected error of that file).
struct ChatJsonFormat {
    std::string platform;  // platform key, for diagnostics
    std::function<bool(const EcmaValue&)> recognises;
    std::function<std::vector<ChatConversation>(const EcmaValue&)> parse;
};

}  // namespace vt
