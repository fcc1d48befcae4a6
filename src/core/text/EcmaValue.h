#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vt {

// A JSON value as ECMAScript holds it after JSON.parse: every number is a double,
// strings are UTF-16 (lone surrogates kept), and object keys follow the
// language's property order: keys that are array indexes first in ascending
// numeric order, then the other keys in the order they were first added. Setting
// a key that exists replaces its value in place.
class EcmaValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<EcmaValue>;
    using Member = std::pair<std::u16string, EcmaValue>;
    using Object = std::vector<Member>;

    EcmaValue() = default;  // null
    static EcmaValue boolean(bool b);
    static EcmaValue number(double d);
    static EcmaValue string(std::u16string s);
    static EcmaValue array(Array elements = {});
    static EcmaValue object();

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    // Payload accessors; calling one for another kind is a programming error.
    bool asBool() const { return std::get<bool>(data_); }
    double asNumber() const { return std::get<double>(data_); }
    const std::u16string& asString() const { return std::get<std::u16string>(data_); }
    const Array& asArray() const { return std::get<Array>(data_); }
    Array& asArray() { return std::get<Array>(data_); }
    // Members in property order.
    const Object& members() const { return std::get<Object>(data_); }
    // For taking members out of an object that is about to go.
    Object& members() { return std::get<Object>(data_); }

    // ECMAScript truthiness (ToBoolean).
    bool truthy() const;

    // Object member look-up; nullptr when this is no object or the key is absent.
    const EcmaValue* find(std::u16string_view key) const;
    const std::u16string* stringAt(std::u16string_view key) const;  // member that is a string
    const EcmaValue* objectAt(std::u16string_view key) const;       // member that is an object
    const EcmaValue* arrayAt(std::u16string_view key) const;        // member that is an array

    // Sets a member of an object, keeping property order (see above).
    void set(std::u16string key, EcmaValue value);

    // Builds an object from members that may repeat keys, in one pass: the last
    // value of a key wins, in the position where the key first appeared.
    static EcmaValue objectFromMembers(Object members);

    // Whether the key is an array index: the canonical decimal text of an
    // integer from 0 to 2^32 - 2.
    static bool isArrayIndex(std::u16string_view key, uint32_t& index);

    friend bool operator==(const EcmaValue& a, const EcmaValue& b) { return a.data_ == b.data_; }

private:
    using Data = std::variant<std::monostate, bool, double, std::u16string, Array, Object>;
    Data data_;
};

}  // namespace vt
