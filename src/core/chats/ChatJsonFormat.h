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

    // Optional element-by-element forms of the two for a top-level array, so a
    // large export need not be held as one parsed tree. They must agree with
    // the functions above on every array: the array is recognised exactly when
    // it is not empty, every element passes eachElement (when set) and some
    // element passes someElement (when set); parse yields parseElement of each
    // element with its index, in order. A form without either test is never
    // read this way, and one without parseElement only rules arrays in or out.
    std::function<bool(const EcmaValue&)> eachElement;
    std::function<bool(const EcmaValue&)> someElement;
    std::function<ChatConversation(const EcmaValue&, size_t)> parseElement;

    // Optional, for a form without parseElement whose conversations come from
    // all elements together: gather turns one element into what the form keeps
    // of it (null when it keeps nothing), and parseGathered makes the
    // conversations from the array of those. The array is then read element by
    // element and only what is gathered is held; together they must give what
    // parse gives on the whole array.
    std::function<EcmaValue(EcmaValue&&)> gather;
    std::function<std::vector<ChatConversation>(EcmaValue&&)> parseGathered;

    // Optional: the member of a wrapping object whose array is the form's
    // conversation list, read element by element the same way (with
    // eachElement and parseElement). The forms before it must never read that
    // member: they are asked about the object without its elements.
    std::u16string listMember;
};

}  // namespace vt
