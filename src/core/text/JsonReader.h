#pragma once

#include "text/JsonValue.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace vt {

// Parses JSON text (UTF-8) into a JsonValue. Strict JSON: anything that is not
// one complete value, invalid UTF-8, or a lone-surrogate escape is an error.
// Duplicate keys: the last value wins. Reuses its buffers between calls, so keep
// one reader per thread for hot loops; a reader is not thread-safe.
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

    // A parse that may hold at most `bound` bytes at once: the parser's
    // buffers and the value it builds, counted as the allocator hands them
    // out, and any text the parse owns. It stops as soon as the count would
    // pass the bound.
    struct Bounded {
        std::optional<JsonValue> value;  // absent: not JSON, or too large
        bool tooLarge = false;
        size_t held = 0;  // the most the parse held; when too large, the figure that passed the bound
    };
    // No bound: the parser's buffers are then not worked out beforehand, and
    // `held` counts only the value and any text the parse owns.
    static constexpr size_t kUnbounded = static_cast<size_t>(-1);

    // What of a value the caller will ever look at: of an object, the members
    // named (all when none are), some of them selected in turn; of an array,
    // what to build of each object element. The rest is left out of the
    // value, which spares building what is never read.
    struct Selection;
    struct SelectedMember {
        std::string_view name;
        const Selection* selection;
    };
    struct Selection {
        std::span<const std::string_view> members;
        std::span<const SelectedMember> nested;
        const Selection* elements = nullptr;
    };

    // As parsePadded.
    Bounded parsePaddedWithin(std::string_view text, size_t bound, const Selection* selection = nullptr);
    // Takes the text over and lets it go as soon as the parser is done with
    // it, before the value is built: a copy made just to be parsed (a repaired
    // line, say) then never lives beside the whole value.
    Bounded parseWithin(std::string text, size_t bound, const Selection* selection = nullptr);

    // What the parser's own buffers take for this text, from one quick pass
    // over it: four bytes per structural character, eight per tape slot and
    // each string's bytes with their length and end marker.
    static size_t parserBytes(std::string_view text);

private:
    Bounded parse(std::string_view text, bool copyFirst, std::string* owned, size_t bound,
                  const Selection* selection);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vt
