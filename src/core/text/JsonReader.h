#pragma once

#include "text/JsonValue.h"

#include <cstddef>
#include <memory>
#include <optional>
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

    // The memory a parse of the text may take at its peak, counted generously
    // from one quick pass over it (each value and member, each string's bytes
    // twice). Small texts of many values cost far more than their size: a run
    // of "0," takes about forty times its length as values.
    static size_t memoryEstimate(std::string_view text);

private:
    std::optional<JsonValue> parse(std::string_view text, bool copyFirst);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vt
