/*
 * Null-tolerant lookups over parsed JSON: a null value reads like a missing member, so the result
 * of one lookup can be passed to the next unchecked.
 */
#include "chats/ChatFields.h"

#include "text/EcmaString.h"

namespace vt {

const EcmaValue* ChatFields::object(const EcmaValue* value, std::u16string_view key) {
    return value ? value->objectAt(key) : nullptr;
}

const std::u16string* ChatFields::nonEmptyText(const EcmaValue* value, std::u16string_view key) {
    const std::u16string* text = value ? value->stringAt(key) : nullptr;
    // A text of only spaces passes here, though trimmedText gives none for it.
    return text && !text->empty() ? text : nullptr;
}

std::optional<std::u16string> ChatFields::trimmedText(const EcmaValue* value, std::u16string_view key) {
    const std::u16string* text = value ? value->stringAt(key) : nullptr;
    if (!text) return std::nullopt;
    std::u16string_view trimmed = EcmaString::trim(*text);
    if (trimmed.empty()) return std::nullopt;
    // Copied, since the trimmed view only looks into the member's text.
    return std::u16string(trimmed);
}

const EcmaValue* ChatFields::present(const EcmaValue* value, std::u16string_view key) {
    const EcmaValue* member = value ? value->find(key) : nullptr;
    return member && !member->isNull() ? member : nullptr;
}

const EcmaValue* ChatFields::firstPresent(const EcmaValue* value, std::u16string_view key,
                                          std::u16string_view fallback) {
    if (const EcmaValue* first = present(value, key)) return first;
    // Looked up with find, not present: with both members null, the caller gets the fallback's
    // null value, not nullptr.
    return value ? value->find(fallback) : nullptr;
}

std::u16string ChatFields::fallbackId(size_t index) {
    // Index 0 gives "conversation-1"; digits are ASCII, so widening them is exact.
    return u"conversation-" + ascii(std::to_string(index + 1));
}

std::optional<double> ChatFields::millis(const std::optional<std::string>& iso) {
    return iso ? ChatTime::milliseconds(*iso) : std::nullopt;
}

}  // namespace vt
