#include "text/JsonReader.h"

#include <simdjson.h>

#include <string>
#include <unordered_map>

namespace vt {

namespace {

// Objects this large get a hash index while duplicate keys are folded.
constexpr size_t kIndexedObjectSize = 16;

JsonValue convert(simdjson::dom::element element);

JsonValue convertObject(simdjson::dom::object object) {
    JsonMembers members;
    members.reserve(object.size());
    std::unordered_map<std::string_view, size_t> index;
    for (auto field : object) {
        std::string_view key = field.key;
        JsonValue value = convert(field.value);
        if (members.size() >= kIndexedObjectSize && index.empty()) {
            for (size_t i = 0; i < members.size(); ++i) index.emplace(members[i].first, i);
        }
        size_t existing = members.size();
        if (!index.empty()) {
            auto it = index.find(key);
            if (it != index.end()) existing = it->second;
        } else {
            for (size_t i = 0; i < members.size(); ++i) {
                if (members[i].first == key) { existing = i; break; }
            }
        }
        if (existing < members.size()) {
            members[existing].second = std::move(value);  // last duplicate wins, first position kept
        } else {
            members.emplace_back(std::string(key), std::move(value));
            if (!index.empty()) index.emplace(members.back().first, members.size() - 1);
        }
    }
    return JsonValue::object(std::move(members));
}

JsonValue convert(simdjson::dom::element element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::OBJECT: return convertObject(element.get_object().value_unsafe());
    case element_type::ARRAY: {
        simdjson::dom::array array = element.get_array().value_unsafe();
        JsonElements elements;
        elements.reserve(array.size());
        for (auto item : array) elements.push_back(convert(item));
        return JsonValue::array(std::move(elements));
    }
    case element_type::STRING: return JsonValue::string(std::string(element.get_string().value_unsafe()));
    case element_type::INT64: return JsonValue::integer(element.get_int64().value_unsafe());
    case element_type::UINT64: return JsonValue::unsignedInteger(element.get_uint64().value_unsafe());
    case element_type::DOUBLE: return JsonValue::number(element.get_double().value_unsafe());
    case element_type::BOOL: return JsonValue::boolean(element.get_bool().value_unsafe());
    case element_type::NULL_VALUE: return JsonValue::null();
    }
    return JsonValue::null();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the digits of an integer literal lie outside the 64-bit ranges
// (signed for negative literals, unsigned otherwise).
bool exceeds64Bits(std::string_view digits, bool negative) {
    std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    if (digits.size() != limit.size()) return digits.size() > limit.size();
    return digits > limit;
}

// simdjson refuses integer literals beyond 64 bits. Such a literal is a double
// for us, so rewrite each over-long integer as "<digits>.0" and parse again.
// Only runs after a number error, so the common path pays nothing.
std::string widenLongIntegers(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    bool inString = false;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (inString) {
            out.push_back(c);
            if (c == '\\' && i + 1 < text.size()) {
                out.push_back(text[i + 1]);
                i += 2;
                continue;
            }
            if (c == '"') inString = false;
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
            out.push_back(c);
            ++i;
            continue;
        }
        if (c == '-' || isDigit(c)) {
            size_t start = i;
            size_t j = i + (c == '-' ? 1 : 0);
            size_t digitsStart = j;
            while (j < text.size() && isDigit(text[j])) ++j;
            bool isInteger = j == text.size() || (text[j] != '.' && text[j] != 'e' && text[j] != 'E');
            out.append(text.substr(start, j - start));
            if (isInteger && exceeds64Bits(text.substr(digitsStart, j - digitsStart), c == '-')) out.append(".0");
            i = j;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

}  // namespace

struct JsonReader::Impl {
    simdjson::dom::parser parser;
};

JsonReader::JsonReader() : impl_(std::make_unique<Impl>()) {}
JsonReader::~JsonReader() = default;

static_assert(JsonReader::kPadding >= simdjson::SIMDJSON_PADDING);

std::optional<JsonValue> JsonReader::parse(std::string_view text) { return parse(text, true); }

std::optional<JsonValue> JsonReader::parsePadded(std::string_view text) { return parse(text, false); }

std::optional<JsonValue> JsonReader::parse(std::string_view text, bool copyFirst) {
    simdjson::dom::element root;
    auto error = impl_->parser.parse(text.data(), text.size(), copyFirst).get(root);
    if (error == simdjson::NUMBER_ERROR) {
        std::string widened = widenLongIntegers(text);
        error = impl_->parser.parse(widened.data(), widened.size()).get(root);
    }
    if (error) return std::nullopt;
    return convert(root);
}

std::optional<JsonValue> JsonReader::parseOnce(std::string_view text) {
    JsonReader reader;
    return reader.parse(text);
}

}  // namespace vt
