/*
 * Turns members of a JSON object into C++ values, or throws an error that names the record and
 * key. Each reader first looks the key up, through required for mandatory fields or present for
 * optional ones, then checks the type before taking the value. Integer fields share wholeNumber,
 * and nested records go through array and object. The reader keeps a reference to the JSON value,
 * which must outlive it.
 */
#include "service/WireReader.h"

#include "service/DecodingError.h"
#include "text/JsonReader.h"

#include <cmath>
#include <utility>

namespace vt {

// Only the record name is copied. The object check comes first because the lookups work on
// members.
WireReader::WireReader(const JsonValue& value, std::string_view record) : value_(value), record_(record) {
    if (!value_.isObject()) throw DecodingError(record_ + " is not a JSON object");
}

JsonValue WireReader::parse(std::string_view json, std::string_view record) {
    auto value = JsonReader::parseOnce(json);
    if (!value) throw DecodingError(std::string(record) + " is not valid JSON");
    // `value` is an optional, so the explicit move is needed to take its content without a copy.
    return std::move(*value);
}

const JsonValue* WireReader::present(std::string_view key) const {
    const JsonValue* member = value_.find(key);
    // Folding null into missing here gives required and the optional readers the same view of
    // both.
    return member && !member->isNull() ? member : nullptr;
}

const JsonValue& WireReader::required(std::string_view key) const {
    const JsonValue* member = present(key);
    if (!member) throw DecodingError(record_ + "." + std::string(key) + " is missing");
    return *member;
}

// Doesn't return, so callers go on to use the value right after calling it without an else branch.
void WireReader::mistyped(std::string_view key) const {
    throw DecodingError(record_ + "." + std::string(key) + " has the wrong type");
}

std::optional<int64_t> WireReader::wholeNumber(const JsonValue& value) {
    if (value.isInt()) return value.asInt();
    if (value.isUInt()) {
        // 9223372036854775808 is one past the largest signed value and would change its meaning in
        // the cast, so it gives nullopt.
        if (value.asUInt() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(value.asUInt());
    }
    if (value.isDouble()) {
        const double number = value.asDouble();
        // 2^63 is the first double outside the signed range.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0)
            return static_cast<int64_t>(number);
    }
    return std::nullopt;
}

std::string WireReader::text(std::string_view key) const {
    const JsonValue& member = required(key);
    if (!member.isString()) mistyped(key);
    return member.asString();
}

std::optional<std::string> WireReader::optionalText(std::string_view key) const {
    const JsonValue* member = present(key);
    if (!member) return std::nullopt;
    if (!member->isString()) mistyped(key);
    return member->asString();
}

int64_t WireReader::integer(std::string_view key) const {
    const auto number = wholeNumber(required(key));
    // A fraction or an integer out of range is reported as a wrong type too, since wholeNumber
    // gives nullopt for each.
    if (!number) mistyped(key);
    return *number;
}

std::optional<int64_t> WireReader::optionalInteger(std::string_view key) const {
    const JsonValue* member = present(key);
    if (!member) return std::nullopt;
    const auto number = wholeNumber(*member);
    // Absent has already returned above, so an empty result here means a value that is present but
    // unusable.
    if (!number) mistyped(key);
    return number;
}

double WireReader::number(std::string_view key) const {
    const JsonValue& member = required(key);
    // Whole numbers are accepted as well; beyond 2^53 the conversion may round to the nearest
    // double.
    if (member.isInt()) return static_cast<double>(member.asInt());
    if (member.isUInt()) return static_cast<double>(member.asUInt());
    if (!member.isDouble()) mistyped(key);
    return member.asDouble();
}

bool WireReader::boolean(std::string_view key) const {
    const JsonValue& member = required(key);
    if (!member.isBool()) mistyped(key);
    return member.asBool();
}

std::optional<bool> WireReader::optionalBoolean(std::string_view key) const {
    const JsonValue* member = present(key);
    if (!member) return std::nullopt;
    if (!member->isBool()) mistyped(key);
    return member->asBool();
}

std::vector<int64_t> WireReader::integers(std::string_view key) const {
    std::vector<int64_t> numbers;
    for (const auto& element : array(key)) {
        const auto number = wholeNumber(element);
        // One bad element fails the whole field, and the error names the key, not the position. An
        // empty array gives an empty vector.
        if (!number) mistyped(key);
        numbers.push_back(*number);
    }
    return numbers;
}

std::map<std::string, std::string> WireReader::textMap(std::string_view key) const {
    std::map<std::string, std::string> texts;
    for (const auto& [name, member] : object(key).asObject()) {
        // A null member fails here as well, unlike a null optional field.
        if (!member.isString()) mistyped(key);
        texts[name] = member.asString();
    }
    return texts;
}

// Returns a reference into the JSON value, valid as long as that value is.
const JsonElements& WireReader::array(std::string_view key) const {
    const JsonValue& member = required(key);
    if (!member.isArray()) mistyped(key);
    return member.asArray();
}

const JsonValue& WireReader::object(std::string_view key) const {
    const JsonValue& member = required(key);
    if (!member.isObject()) mistyped(key);
    return member;
}

}  // namespace vt
