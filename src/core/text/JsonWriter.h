#pragma once

#include "text/JsonValue.h"

#include <string>

namespace vt {

// Compact JSON text of a value: no spaces, keys in stored order unless
// sortKeys, non-ASCII written as UTF-8, control characters as \u00XX, doubles in
// shortest round-trip form. escapeSlash writes "/" as "\/" for formats that
// expect it.
struct JsonWriteOptions {
    bool sortKeys = false;
    bool escapeSlash = false;
};

class JsonWriter {
public:
    static std::string write(const JsonValue& value, JsonWriteOptions options = {});
    static void appendString(std::string& out, std::string_view text, JsonWriteOptions options = {});
};

}  // namespace vt
