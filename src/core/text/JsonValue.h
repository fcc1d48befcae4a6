#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vt {

class JsonValue;

// Whether two member names are equal. Names are short and most differ in
// length or first byte, which this settles without a library call.
inline bool sameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b));
}

// Members of a JSON object in the order their keys first appeared. A key that
// appears again replaces the earlier value in place (Python's dict semantics),
// so no object ever holds a key twice.
using JsonMembers = std::vector<std::pair<std::string, JsonValue>>;
using JsonElements = std::vector<JsonValue>;

// One decoded JSON value. Numbers keep the kind the literal had: booleans are
// never numbers, an integer literal is Int (signed 64-bit range) or UInt (above
// it, up to 2^64-1), and anything with a fraction or exponent, or an integer
// too large for 64 bits, is Double ("1.0" is a Double).
class JsonValue {
public:
    enum class Kind { Null, Bool, Int, UInt, Double, String, Array, Object };

    JsonValue() = default;  // null
    static JsonValue null() { return {}; }
    static JsonValue boolean(bool b);
    static JsonValue integer(int64_t i);
    static JsonValue unsignedInteger(uint64_t u);
    static JsonValue number(double d);
    static JsonValue string(std::string s);
    static JsonValue array(JsonElements elements);
    static JsonValue object(JsonMembers members);

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInt() const { return kind() == Kind::Int; }
    bool isUInt() const { return kind() == Kind::UInt; }
    bool isDouble() const { return kind() == Kind::Double; }
    bool isNumber() const { return isInt() || isUInt() || isDouble(); }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    // Payload accessors; calling one for another kind is a programming error.
    bool asBool() const { return std::get<bool>(data_); }
    int64_t asInt() const { return std::get<int64_t>(data_); }
    uint64_t asUInt() const { return std::get<uint64_t>(data_); }
    double asDouble() const { return std::get<double>(data_); }
    const std::string& asString() const { return std::get<std::string>(data_); }
    const JsonElements& asArray() const { return *std::get<ArrayPtr>(data_); }
    const JsonMembers& asObject() const { return *std::get<ObjectPtr>(data_); }
    JsonElements& asArray();   // detaches from copies first
    JsonMembers& asObject();

    // Typed look-ups that treat every other kind as absent.
    const JsonValue* find(std::string_view key) const;          // object member or nullptr
    const std::string* stringAt(std::string_view key) const;    // member that is a string
    const JsonValue* objectAt(std::string_view key) const;      // member that is an object
    const JsonValue* arrayAt(std::string_view key) const;       // member that is an array
    std::optional<bool> boolAt(std::string_view key) const;
    std::optional<int64_t> int64At(std::string_view key) const;  // Int, or UInt that fits
    std::optional<double> numberAt(std::string_view key) const;  // any number kind as double
    std::optional<std::string> optionalStringAt(std::string_view key) const;

    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    using ArrayPtr = std::shared_ptr<JsonElements>;
    using ObjectPtr = std::shared_ptr<JsonMembers>;
    using Data = std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, ArrayPtr, ObjectPtr>;
    Data data_;
};

}  // namespace vt
