/*
 * Turns a JsonValue into compact JSON text by appending to one string. Containers are written by
 * recursion, with the same options handed down, and both member names and string values go through
 * appendString, so they are escaped alike. Numbers are formatted by std::to_chars, which ignores
 * the locale and therefore always writes a point as the decimal sign.
 */
#include "text/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vt {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendDouble(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out.append("null");  // JSON has no NaN or infinity
        return;
    }
    // The longest shortest-form double has 24 characters, as in -2.2250738585072014e-308, so the
    // conversion cannot run out of room and its error code needs no check. A whole number gets no
    // fraction: 1.0 is written as 1.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    out.append(buffer, result.ptr);
}

template <typename Integer>
void appendInteger(std::string& out, Integer value) {
    // Both 64-bit extremes, -9223372036854775808 and 18446744073709551615, take 20 characters.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendValue(std::string& out, const JsonValue& value, const JsonWriteOptions& options) {
    switch (value.kind()) {
    case JsonValue::Kind::Null: out.append("null"); return;
    case JsonValue::Kind::Bool: out.append(value.asBool() ? "true" : "false"); return;
    case JsonValue::Kind::Int: appendInteger(out, value.asInt()); return;
    case JsonValue::Kind::UInt: appendInteger(out, value.asUInt()); return;
    case JsonValue::Kind::Double: appendDouble(out, value.asDouble()); return;
    case JsonValue::Kind::String: JsonWriter::appendString(out, value.asString(), options); return;
    case JsonValue::Kind::Array: {
        out.push_back('[');
        bool first = true;
        for (const auto& element : value.asArray()) {
            if (!first) out.push_back(',');
            first = false;
            appendValue(out, element, options);
        }
        out.push_back(']');
        return;
    }
    case JsonValue::Kind::Object: {
        const auto& members = value.asObject();
        // Sorting pointers leaves the const value in its stored order and copies no names or
        // values.
        std::vector<const std::pair<std::string, JsonValue>*> order;
        order.reserve(members.size());
        for (const auto& member : members) order.push_back(&member);
        if (options.sortKeys) {
            // Byte order of UTF-8 is code-point order.
            std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->first < b->first; });
        }
        out.push_back('{');
        bool first = true;
        for (const auto* member : order) {
            if (!first) out.push_back(',');
            first = false;
            JsonWriter::appendString(out, member->first, options);
            out.push_back(':');
            appendValue(out, member->second, options);
        }
        out.push_back('}');
        return;
    }
    }
}

}  // namespace

void JsonWriter::appendString(std::string& out, std::string_view text, JsonWriteOptions options) {
    out.push_back('"');
    // The bytes must be unsigned: as signed chars, those of a non-ASCII character would be
    // negative, pass the test for control characters below and be escaped. They are copied
    // unchecked, so the output is valid UTF-8 only if the text is.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '/':
            if (options.escapeSlash) out.append("\\/");
            else out.push_back('/');
            break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
}

std::string JsonWriter::write(const JsonValue& value, JsonWriteOptions options) {
    std::string out;
    appendValue(out, value, options);
    return out;
}

}  // namespace vt
