#pragma once

#include "text/JsonValue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// Reads the fields of one wire record from a JSON object by the service's
// rules: keys match literally, unknown keys are ignored, a required field
// must be present, not null and of its JSON type, and an optional field reads
// as absent when missing or null but still fails when of another type.
// Every failure throws DecodingError.
class WireReader {
public:
    // record names the record in error texts; value must be a JSON object.
    WireReader(const JsonValue& value, std::string_view record);

    // The JSON value of a whole reply's text, for records decoded straight
    // from a body; throws DecodingError when the text is not JSON.
    static JsonValue parse(std::string_view json, std::string_view record);

    std::string text(std::string_view key) const;
    std::optional<std::string> optionalText(std::string_view key) const;
    int64_t integer(std::string_view key) const;
    std::optional<int64_t> optionalInteger(std::string_view key) const;
    // Any JSON number, whole or not.
    double number(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::optional<bool> optionalBoolean(std::string_view key) const;
    std::vector<int64_t> integers(std::string_view key) const;
    std::map<std::string, std::string> textMap(std::string_view key) const;
    // A required JSON array or object, for records that nest.
    const JsonElements& array(std::string_view key) const;
    const JsonValue& object(std::string_view key) const;

    template <class T>
    std::vector<T> list(std::string_view key, T (*decode)(const JsonValue&)) const {
        std::vector<T> items;
        for (const auto& element : array(key)) items.push_back(decode(element));
        return items;
    }

    // An integer from a JSON number that is a whole number within the signed
    // 64-bit range (1.0 counts, 1.5 does not).
    static std::optional<int64_t> wholeNumber(const JsonValue& value);

private:
    const JsonValue* present(std::string_view key) const;  // nullptr when missing or null
    const JsonValue& required(std::string_view key) const;
    [[noreturn]] void mistyped(std::string_view key) const;

    const JsonValue& value_;
    std::string record_;
};

}  // namespace vt
