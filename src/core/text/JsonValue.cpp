/*
 * Builds JSON values and answers look-ups on them. Each factory starts from a null value and
 * assigns one alternative of the variant, whose position is the value's kind. Arrays and objects
 * sit behind shared pointers, so copying a value copies no container until one side asks for
 * mutable access. The typed look-ups all go through find and turn a missing member or one of
 * another kind into an absent result.
 */
#include "text/JsonValue.h"

namespace vt {

JsonValue JsonValue::boolean(bool b) {
    JsonValue v;
    v.data_ = b;
    return v;
}

JsonValue JsonValue::integer(int64_t i) {
    JsonValue v;
    v.data_ = i;
    return v;
}

JsonValue JsonValue::unsignedInteger(uint64_t u) {
    JsonValue v;
    v.data_ = u;
    return v;
}

JsonValue JsonValue::number(double d) {
    JsonValue v;
    v.data_ = d;
    return v;
}

JsonValue JsonValue::string(std::string s) {
    JsonValue v;
    v.data_ = std::move(s);
    return v;
}

JsonValue JsonValue::array(JsonElements elements) {
    JsonValue v;
    v.data_ = std::make_shared<JsonElements>(std::move(elements));
    return v;
}

JsonValue JsonValue::object(JsonMembers members) {
    JsonValue v;
    v.data_ = std::make_shared<JsonMembers>(std::move(members));
    return v;
}

// Copies share their containers; a mutable access detaches first so that a
// copy never sees another copy's edits.
JsonElements& JsonValue::asArray() {
    // The copy is one level deep: nested arrays and objects stay shared and detach on their own
    // mutable access. Take the reference anew after copying the value, since a later copy shares
    // the very container an old reference points into.
    auto& ptr = std::get<ArrayPtr>(data_);
    if (ptr.use_count() > 1) ptr = std::make_shared<JsonElements>(*ptr);
    return *ptr;
}

JsonMembers& JsonValue::asObject() {
    auto& ptr = std::get<ObjectPtr>(data_);
    if (ptr.use_count() > 1) ptr = std::make_shared<JsonMembers>(*ptr);
    return *ptr;
}

const JsonValue* JsonValue::find(std::string_view key) const {
    if (!isObject()) return nullptr;
    // A linear scan that stops at the first match, which is enough while no name is held twice.
    // The pointer returned leads into the container and does not keep it alive.
    for (const auto& [name, value] : asObject()) {
        if (sameKey(name, key)) return &value;
    }
    return nullptr;
}

const std::string* JsonValue::stringAt(std::string_view key) const {
    const JsonValue* v = find(key);
    return v && v->isString() ? &v->asString() : nullptr;
}

const JsonValue* JsonValue::objectAt(std::string_view key) const {
    const JsonValue* v = find(key);
    return v && v->isObject() ? v : nullptr;
}

const JsonValue* JsonValue::arrayAt(std::string_view key) const {
    const JsonValue* v = find(key);
    return v && v->isArray() ? v : nullptr;
}

std::optional<bool> JsonValue::boolAt(std::string_view key) const {
    const JsonValue* v = find(key);
    if (v && v->isBool()) return v->asBool();
    return std::nullopt;
}

std::optional<int64_t> JsonValue::int64At(std::string_view key) const {
    const JsonValue* v = find(key);
    if (!v) return std::nullopt;
    if (v->isInt()) return v->asInt();
    // 9223372036854775807 still fits and is returned; 9223372036854775808 would turn negative in
    // the cast, so it counts as absent.
    if (v->isUInt() && v->asUInt() <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(v->asUInt());
    return std::nullopt;
}

std::optional<double> JsonValue::numberAt(std::string_view key) const {
    const JsonValue* v = find(key);
    if (!v) return std::nullopt;
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    if (v->isInt()) return static_cast<double>(v->asInt());
    if (v->isUInt()) return static_cast<double>(v->asUInt());
    if (v->isDouble()) return v->asDouble();
    return std::nullopt;
}

std::optional<std::string> JsonValue::optionalStringAt(std::string_view key) const {
    const std::string* s = stringAt(key);
    if (s) return *s;
    return std::nullopt;
}

bool operator==(const JsonValue& a, const JsonValue& b) {
    // Kinds are not converted, so the integer 1 and the double 1.0 differ.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case JsonValue::Kind::Null: return true;
    case JsonValue::Kind::Bool: return a.asBool() == b.asBool();
    case JsonValue::Kind::Int: return a.asInt() == b.asInt();
    case JsonValue::Kind::UInt: return a.asUInt() == b.asUInt();
    // Plain floating-point comparison: a NaN differs even from its own copy, while 0.0 equals
    // -0.0.
    case JsonValue::Kind::Double: return a.asDouble() == b.asDouble();
    case JsonValue::Kind::String: return a.asString() == b.asString();
    case JsonValue::Kind::Array: return a.asArray() == b.asArray();
    // Members are compared in stored order, so {"a":1,"b":2} differs from {"b":2,"a":1}.
    case JsonValue::Kind::Object: return a.asObject() == b.asObject();
    }
    return false;
}

}  // namespace vt
