#pragma once

#include "chats/ChatTime.h"
#include "text/EcmaValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace vt {

// Small readers of export JSON that every platform parser shares. An "object"
// here is a JSON object (not a list, not null); missing or mistyped fields read
// as absent so that odd exports never fail a parse.
class ChatFields {
public:
    // The member when it is an object, else nullptr.
    static const EcmaValue* object(const EcmaValue* value, std::u16string_view key);
    // The member when it is a text of at least one character.
    static const std::u16string* nonEmptyText(const EcmaValue* value, std::u16string_view key);
    // The member when it is a text that is not blank, trimmed.
    static std::optional<std::u16string> trimmedText(const EcmaValue* value, std::u16string_view key);
    // The member, or nullptr when it is absent or null (the `a ?? b` idiom).
    static const EcmaValue* present(const EcmaValue* value, std::u16string_view key);
    // The first key that is present and not null, else the second (`a ?? b`).
    static const EcmaValue* firstPresent(const EcmaValue* value, std::u16string_view key, std::u16string_view fallback);

    // "conversation-" + (index + 1): the id of a conversation that names none.
    static std::u16string fallbackId(size_t index);
    static std::u16string untitled() { return u"Untitled conversation"; }

    // The milliseconds of an ISO text from ChatTime, or none.
    static std::optional<double> millis(const std::optional<std::string>& iso);

    // A text that is an ASCII string (platform keys, ISO times) as UTF-16.
    static std::u16string ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }
};

}  // namespace vt
