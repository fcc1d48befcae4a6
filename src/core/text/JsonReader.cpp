#include "text/JsonReader.h"

#include "text/SeededHash.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vt {

namespace {

// Objects this large get a hash index while duplicate keys are folded.
constexpr size_t kIndexedObjectSize = 16;

// The block glibc's malloc hands out for a request: the request and its size
// word rounded up to 16 bytes, at least 32; a large one is a mapping of whole
// pages.
size_t block(size_t request) {
    constexpr size_t kMapped = 128 * 1024;
    constexpr size_t kPage = 4096;
    if (request >= kMapped) return (request + 16 + kPage - 1) / kPage * kPage;
    return std::max<size_t>(32, (request + 8 + 15) & ~size_t{15});
}

JsonValue convert(simdjson::dom::element element);

JsonValue convertObject(simdjson::dom::object object) {
    JsonMembers members;
    members.reserve(object.size());
    std::unordered_map<std::string_view, size_t, SeededHash> index;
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
                if (sameKey(members[i].first, key)) { existing = i; break; }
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

JsonValue convertArray(simdjson::dom::array array) {
    JsonElements elements;
    elements.reserve(array.size());
    for (auto item : array) elements.push_back(convert(item));
    return JsonValue::array(std::move(elements));
}

JsonValue convert(simdjson::dom::element element) {
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::OBJECT: return convertObject(element.get_object().value_unsafe());
    case element_type::ARRAY: return convertArray(element.get_array().value_unsafe());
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

// Whether a literal with a fraction or exponent lies beyond the double range
// (Python reads it as infinity; simdjson refuses it). Tiny ones read as zero
// in both, so only a large decimal exponent counts.
bool overflowsDouble(std::string_view literal) {
    double value = 0;
    const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (error != std::errc::result_out_of_range) return false;
    // Out of range either way: tell overflow from underflow by the magnitude
    // of the first significant digit.
    size_t i = literal.front() == '-' ? 1 : 0;
    long magnitude = 0;
    bool seenDigit = false;
    bool afterPoint = false;
    for (; i < literal.size() && literal[i] != 'e' && literal[i] != 'E'; ++i) {
        if (literal[i] == '.') {
            afterPoint = true;
            continue;
        }
        if (!seenDigit && literal[i] == '0') {
            if (afterPoint) --magnitude;
            continue;
        }
        if (!seenDigit) seenDigit = true;
        if (!afterPoint) ++magnitude;
    }
    long exponent = 0;
    if (i < literal.size()) {
        std::string_view digits = literal.substr(i + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        if (digits.size() > 7) return !negative;  // far beyond either end
        for (char c : digits) exponent = exponent * 10 + (c - '0');
        if (negative) exponent = -exponent;
    }
    return seenDigit && magnitude + exponent > 0;
}

// The double nearest an integer literal, or the infinity of its sign when
// it lies beyond the double range.
double integerAsDouble(std::string_view literal) {
    double value = 0;
    const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (error == std::errc::result_out_of_range) {
        const double infinity = std::numeric_limits<double>::infinity();
        return literal.front() == '-' ? -infinity : infinity;
    }
    return value;
}

// A number simdjson cannot keep as written: its place among the numbers of
// the text (keys and strings hold none), and the double it stands for.
struct StandIn {
    size_t number;
    double value;
};

// Where the number literal starting at `start` ends: a sign, digits, then a
// fraction and an exponent when they follow.
size_t numberEnd(std::string_view text, size_t start) {
    size_t j = start + (text[start] == '-' ? 1 : 0);
    const auto digits = [&] {
        while (j < text.size() && isDigit(text[j])) ++j;
    };
    digits();
    if (j < text.size() && text[j] == '.') {
        ++j;
        digits();
    }
    if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
        ++j;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        digits();
    }
    return j;
}

// Whether a literal cut by numberEnd is a JSON number: an integer part
// without leading zeros, and digits after a point or an exponent mark.
bool isWholeNumber(std::string_view literal) {
    size_t i = literal.starts_with('-') ? 1 : 0;
    const auto digitsFrom = [&](size_t from) {
        size_t to = from;
        while (to < literal.size() && isDigit(literal[to])) ++to;
        return to - from;
    };
    const size_t integer = digitsFrom(i);
    if (integer == 0 || (integer > 1 && literal[i] == '0')) return false;
    i += integer;
    if (i < literal.size() && literal[i] == '.') {
        const size_t fraction = digitsFrom(i + 1);
        if (fraction == 0) return false;
        i += 1 + fraction;
    }
    if (i < literal.size()) {  // the exponent mark
        ++i;
        if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) ++i;
        if (digitsFrom(i) == 0) return false;
    }
    return true;
}

// What may follow a value outside a string.
bool endsValue(char c) {
    return c == ',' || c == ']' || c == '}' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A text simdjson accepts, read as the original would be: see widenNumbers.
struct Widened {
    std::string text;
    std::vector<StandIn> standIns;
};

// Stands in for a number simdjson refuses: a double that the parser keeps in
// a slot of its own, overwritten by the number's value once the text is
// parsed. The space keeps it from running into what followed the literal
// (`1e400e5` must stay invalid).
constexpr std::string_view kStandIn = "0.0 ";

// simdjson refuses integer literals beyond 64 bits, and any number beyond the
// double range. The first are doubles for us, infinities when they pass the
// double range (as a literal with an exponent does); the second are
// infinities. Each becomes a stand-in whose place and value are noted, so
// that nothing a text can spell is taken for it, and an integer is rounded to
// its double once, here. Only runs after a number error, so the common path
// pays nothing. Nothing when a number of the text is malformed: the text is
// not JSON, and must not become JSON.
std::optional<Widened> widenNumbers(std::string_view text) {
    Widened widened;
    std::string& out = widened.text;
    out.reserve(text.size() + 16 + JsonReader::kPadding);
    bool inString = false;
    size_t numbers = 0;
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
            const size_t number = numbers++;
            const size_t end = numberEnd(text, i);
            const std::string_view literal = text.substr(i, end - i);
            // A literal that is no whole number, or runs into what follows
            // it, makes the text invalid whatever is written in its place.
            if (!isWholeNumber(literal) || (end < text.size() && !endsValue(text[end]))) return std::nullopt;
            const bool negative = c == '-';
            const double infinity = std::numeric_limits<double>::infinity();
            if (literal.find_first_of(".eE") == std::string_view::npos) {
                if (exceeds64Bits(literal.substr(negative ? 1 : 0), negative)) {
                    out.append(kStandIn);
                    widened.standIns.push_back({number, integerAsDouble(literal)});
                } else {
                    out.append(literal);
                }
            } else if (overflowsDouble(literal)) {
                out.append(kStandIn);
                widened.standIns.push_back({number, negative ? -infinity : infinity});
            } else {
                out.append(literal);
            }
            i = end;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return widened;
}

// Writes each value over its stand-in where the parser keeps the numbers:
// its tape holds every value in the order of the text, a number as a word of
// its kind followed by a word of its bits, anything else as one word. False
// when a stand-in is not found where it should be.
bool placeStandIns(simdjson::dom::document& document, const std::vector<StandIn>& standIns) {
    uint64_t* tape = document.tape.get();
    const uint64_t end = tape[0] & simdjson::internal::JSON_VALUE_MASK;  // the root's closing word
    auto next = standIns.begin();
    size_t number = 0;
    for (uint64_t i = 1; i < end && next != standIns.end(); ++i) {
        const char kind = static_cast<char>(tape[i] >> 56);
        if (kind != 'l' && kind != 'u' && kind != 'd') continue;
        if (number++ == next->number) {
            if (kind != 'd' || i + 1 >= end || tape[i + 1] != 0) return false;  // not the stand-in's 0.0
            std::memcpy(&tape[i + 1], &next->value, sizeof next->value);
            ++next;
        }
        ++i;  // the number's bits
    }
    return next == standIns.end();
}

}  // namespace

struct JsonReader::Impl {
    simdjson::dom::parser parser;
    // What views of the last text parsed share.
    JsonView::Document document;
    simdjson::dom::element root;
};

JsonReader::JsonReader() : impl_(std::make_unique<Impl>()) {}
JsonReader::~JsonReader() = default;

static_assert(JsonReader::kPadding >= simdjson::SIMDJSON_PADDING);

std::optional<JsonValue> JsonReader::parse(std::string_view text) {
    const Viewed read = view(text, true, nullptr, kUnbounded);
    if (!read.value) return std::nullopt;
    return convert(impl_->root);
}

std::optional<JsonValue> JsonReader::parsePadded(std::string_view text) {
    const Viewed read = view(text, false, nullptr, kUnbounded);
    if (!read.value) return std::nullopt;
    return convert(impl_->root);
}

JsonView JsonReader::view(std::string_view text) { return view(text, true, nullptr, kUnbounded).value; }

JsonReader::Viewed JsonReader::viewPaddedWithin(std::string_view text, size_t bound) {
    return view(text, false, nullptr, bound);
}

JsonReader::Viewed JsonReader::viewWithin(std::string text, size_t bound) {
    if (text.capacity() - text.size() < kPadding) text.reserve(text.size() + kPadding);
    return view(text, false, &text, bound);
}

JsonReader::Viewed JsonReader::view(std::string_view text, bool copyFirst, std::string* owned, size_t bound) {
    const bool counted = bound != kUnbounded;
    // What the parse holds: the owned text (or the parser's copy of it) and
    // the parser's buffers, worked out before parsing.
    size_t texts = owned ? block(owned->capacity()) : 0;
    if (copyFirst && counted) texts += block(text.size() + simdjson::SIMDJSON_PADDING);
    const size_t parser = counted ? parserBytes(text) : 0;
    if (texts + parser > bound) return Viewed{{}, true, texts + parser};

    simdjson::dom::element root;
    auto error = impl_->parser.parse(text.data(), text.size(), copyFirst).get(root);
    size_t held = texts + parser;
    if (error == simdjson::NUMBER_ERROR) {
        std::optional<Widened> widened = widenNumbers(text);
        if (!widened) return Viewed{{}, false, held};
        std::string& widenedText = widened->text;
        if (widenedText.capacity() - widenedText.size() < kPadding) widenedText.reserve(widenedText.size() + kPadding);
        const size_t widenedHeld =
            texts + block(widenedText.capacity()) + (counted ? parserBytes(widenedText) : 0);
        if (widenedHeld > bound) return Viewed{{}, true, widenedHeld};
        held = std::max(held, widenedHeld);
        error = impl_->parser.parse(widenedText.data(), widenedText.size(), false).get(root);
        if (!error && !placeStandIns(impl_->parser.doc, widened->standIns)) error = simdjson::NUMBER_ERROR;
    }
    if (error) return Viewed{{}, false, held};
    // The value lives on in the parser's buffers; the text is no longer needed.
    if (owned) std::string().swap(*owned);
    impl_->root = root;
    impl_->document.reset();
    return Viewed{JsonView(root, &impl_->document), false, held};
}

size_t JsonReader::parserBytes(std::string_view text) {
    return parserBytes(text, [](std::string_view contents) { return contents.size(); });
}

size_t JsonReader::ownedTextBytes(size_t size) { return block(size + kPadding); }

size_t JsonReader::parserBytes(std::string_view text, StringBytes stringBytes) {
    size_t structurals = 2;  // the root's
    size_t slots = 2;        // the root's opening and closing
    size_t strings = 0;
    bool afterScalar = false;  // inside an unquoted scalar: true, false, null or a number
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '"': {
            const size_t start = ++i;
            while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            ++structurals;
            ++slots;
            // Its length, its bytes (never more than written) and an end marker.
            strings += 4 + stringBytes(text.substr(start, std::min(i, text.size()) - start)) + 1;
            afterScalar = false;
            break;
        }
        case '{':
        case '[':
            ++structurals;
            slots += 2;  // opening and closing
            afterScalar = false;
            break;
        case '}':
        case ']':
        case ',':
        case ':':
            ++structurals;
            afterScalar = false;
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\r': afterScalar = false; break;
        default:
            if (!afterScalar) {
                ++structurals;
                slots += 2;  // a number takes two slots, a literal one
                afterScalar = true;
            }
        }
    }
    return 4 * structurals + 8 * slots + strings;
}

std::optional<JsonValue> JsonReader::parseOnce(std::string_view text) {
    JsonReader reader;
    return reader.parse(text);
}

}  // namespace vt
