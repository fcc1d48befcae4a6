#pragma once

#include "text/JsonValue.h"
#include "text/JsonView.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace vt {

// Parses JSON text (UTF-8) into a JsonValue, or into a view of the value
// where the parser holds it (JsonView) for reads that only look. Strict JSON:
// anything that is not one complete value, invalid UTF-8, or a lone-surrogate
// escape is an error. Duplicate keys: the last value wins. Reuses its buffers
// between calls, so keep one reader per thread for hot loops; a reader is not
// thread-safe.
class JsonReader {
public:
    JsonReader();
    ~JsonReader();
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // The value, or nullopt when the text is not valid JSON.
    std::optional<JsonValue> parse(std::string_view text);

    // Bytes that must be readable right after a text given to parsePadded.
    static constexpr size_t kPadding = 64;

    // The same for a text followed by at least kPadding readable bytes (of any
    // value, never changed): the text is parsed where it lies, not copied first.
    std::optional<JsonValue> parsePadded(std::string_view text);

    // Convenience for one-off reads.
    static std::optional<JsonValue> parseOnce(std::string_view text);

    // A look at the value where the parser holds it, nothing built (see
    // JsonView); valid until this reader parses again. Absent when the text
    // is not valid JSON.
    JsonView view(std::string_view text);

    // The same for a text followed by kPadding readable bytes, holding at
    // most `bound` bytes at once: the parser's buffers, worked out from the
    // text before it is parsed, and any text the parse owns.
    struct Viewed {
        JsonView value;  // absent: not JSON, or too large
        bool tooLarge = false;
        size_t held = 0;  // what the parse held; when too large, the figure that passed the bound
    };
    static constexpr size_t kUnbounded = static_cast<size_t>(-1);
    Viewed viewPaddedWithin(std::string_view text, size_t bound);
    // Takes the text over and lets it go as soon as it is parsed: a copy made
    // just to be parsed (a repaired line, say) then never lives on beside the
    // parser's buffers.
    Viewed viewWithin(std::string text, size_t bound);

    // What the parser's own buffers take for this text, from one quick pass
    // over it: four bytes per structural character, eight per tape slot and
    // each string's bytes with their length and end marker.
    static size_t parserBytes(std::string_view text);
    // The same for the text a rewrite of this one would give, worked out
    // without making it: `stringBytes` gives the bytes a string's contents
    // take there. The rewrite may change only bytes above 0x7F, into other
    // such bytes (a UTF-8 repair, say).
    using StringBytes = size_t (*)(std::string_view contents);
    static size_t parserBytes(std::string_view text, StringBytes stringBytes);

    // What viewWithin counts for a text of `size` bytes handed over with
    // kPadding bytes of room after it.
    static size_t ownedTextBytes(size_t size);

private:
    Viewed view(std::string_view text, bool copyFirst, std::string* owned, size_t bound);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vt
