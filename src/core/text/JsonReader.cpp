#include "text/JsonReader.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <string>
#include <unordered_map>

namespace vt {

namespace {

// Objects this large get a hash index while duplicate keys are folded.
constexpr size_t kIndexedObjectSize = 16;

// A string value spelled exactly like this stands for a number beyond the
// double range (see widenNumbers); empty when the text has none.
struct Conversion {
    std::string_view infinity;  // followed by '+' or '-'
};

struct OverBound {};

// Counts what a parse holds: the bytes the allocator hands out for the value
// as it is built (whole blocks, as malloc sizes them), on top of what the
// parser's buffers already hold. Throws OverBound as soon as the count would
// pass the bound.
class Charge {
public:
    Charge(size_t held, size_t bound) : held_(held), peak_(held), bound_(bound) { check(); }

    void take(size_t bytes) {
        held_ += bytes;
        check();
    }
    void give(size_t bytes) { held_ -= bytes; }
    // A std::string of this length: nothing while it fits in the object itself.
    void string(size_t length) {
        if (length > kInlineString) take(block(length + 1));
    }
    template <typename T>
    void vector(size_t count) {
        if (count > 0) take(block(count * sizeof(T)));
    }
    // A shared container made by make_shared: control block and container in one.
    template <typename T>
    void shared() {
        take(block(sizeof(T) + 2 * sizeof(long)));
    }
    size_t held() const { return held_; }
    size_t peak() const { return peak_; }

    // The block glibc's malloc hands out for a request: the request and its
    // size word rounded up to 16 bytes, at least 32; a large one is a mapping
    // of whole pages.
    static size_t block(size_t request) {
        constexpr size_t kMapped = 128 * 1024;
        constexpr size_t kPage = 4096;
        if (request >= kMapped) return (request + 16 + kPage - 1) / kPage * kPage;
        return std::max<size_t>(32, (request + 8 + 15) & ~size_t{15});
    }

private:
    void check() {
        peak_ = std::max(peak_, held_);
        if (held_ > bound_) throw OverBound{};
    }

    static inline const size_t kInlineString = std::string().capacity();
    size_t held_;
    size_t peak_;
    size_t bound_;
};

JsonValue convert(simdjson::dom::element element, const Conversion& how, Charge& charge);

// The duplicate-key index of a large object, counted while it lives.
class ChargedIndex {
public:
    explicit ChargedIndex(Charge& charge) : charge_(charge) {}
    ~ChargedIndex() { charge_.give(charged_); }
    ChargedIndex(const ChargedIndex&) = delete;
    ChargedIndex& operator=(const ChargedIndex&) = delete;

    bool empty() const { return map_.empty(); }
    std::unordered_map<std::string_view, size_t>::const_iterator find(std::string_view key) const {
        return map_.find(key);
    }
    bool found(std::unordered_map<std::string_view, size_t>::const_iterator it) const { return it != map_.end(); }
    void emplace(std::string_view key, size_t at) {
        map_.emplace(key, at);
        // Each node holds the pair, its link and the cached hash.
        static const size_t kNode = Charge::block(sizeof(std::pair<const std::string_view, size_t>) + 2 * sizeof(void*));
        const size_t now = map_.size() * kNode + Charge::block(map_.bucket_count() * sizeof(void*));
        charge_.take(now - charged_);
        charged_ = now;
    }

private:
    Charge& charge_;
    std::unordered_map<std::string_view, size_t> map_;
    size_t charged_ = 0;
};

bool isOneOf(std::string_view key, std::span<const std::string_view> keys) {
    for (std::string_view kept : keys) {
        if (sameKey(kept, key)) return true;
    }
    return false;
}

using Selection = JsonReader::Selection;

JsonValue convertSelected(simdjson::dom::element element, const Conversion& how, Charge& charge,
                          const Selection* selection);

JsonValue convertObject(simdjson::dom::object object, const Conversion& how, Charge& charge,
                        const Selection* selection = nullptr) {
    const std::span<const std::string_view> keep = selection ? selection->members : std::span<const std::string_view>();
    JsonMembers members;
    const size_t room = keep.empty() ? object.size() : std::min(object.size(), keep.size());
    charge.vector<JsonMembers::value_type>(room);
    members.reserve(room);
    ChargedIndex index(charge);
    for (auto field : object) {
        std::string_view key = field.key;
        if (!keep.empty() && !isOneOf(key, keep)) continue;
        const Selection* inner = nullptr;
        if (selection) {
            for (const JsonReader::SelectedMember& member : selection->nested) {
                if (sameKey(member.name, key)) inner = member.selection;
            }
        }
        JsonValue value = inner ? convertSelected(field.value, how, charge, inner) : convert(field.value, how, charge);
        if (members.size() >= kIndexedObjectSize && index.empty()) {
            for (size_t i = 0; i < members.size(); ++i) index.emplace(members[i].first, i);
        }
        size_t existing = members.size();
        if (!index.empty()) {
            auto it = index.find(key);
            if (index.found(it)) existing = it->second;
        } else {
            for (size_t i = 0; i < members.size(); ++i) {
                if (sameKey(members[i].first, key)) { existing = i; break; }
            }
        }
        if (existing < members.size()) {
            members[existing].second = std::move(value);  // last duplicate wins, first position kept
        } else {
            charge.string(key.size());
            members.emplace_back(std::string(key), std::move(value));
            if (!index.empty()) index.emplace(members.back().first, members.size() - 1);
        }
    }
    charge.shared<JsonMembers>();
    return JsonValue::object(std::move(members));
}

JsonValue convertString(std::string_view text, const Conversion& how, Charge& charge) {
    if (!how.infinity.empty() && text.size() == how.infinity.size() + 1 && text.starts_with(how.infinity)) {
        const double infinity = std::numeric_limits<double>::infinity();
        return JsonValue::number(text.back() == '-' ? -infinity : infinity);
    }
    charge.string(text.size());
    return JsonValue::string(std::string(text));
}

JsonValue convertArray(simdjson::dom::array array, const Conversion& how, Charge& charge,
                       const Selection* elementSelection) {
    JsonElements elements;
    charge.vector<JsonValue>(array.size());
    elements.reserve(array.size());
    for (auto item : array) {
        elements.push_back(elementSelection ? convertSelected(item, how, charge, elementSelection)
                                            : convert(item, how, charge));
    }
    charge.shared<JsonElements>();
    return JsonValue::array(std::move(elements));
}

// An object by the selection's members, an array's elements by its element
// selection, anything else whole.
JsonValue convertSelected(simdjson::dom::element element, const Conversion& how, Charge& charge,
                          const Selection* selection) {
    if (element.is_object()) return convertObject(element.get_object().value_unsafe(), how, charge, selection);
    if (element.is_array()) return convertArray(element.get_array().value_unsafe(), how, charge, selection->elements);
    return convert(element, how, charge);
}

JsonValue convert(simdjson::dom::element element, const Conversion& how, Charge& charge) {
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::OBJECT: return convertObject(element.get_object().value_unsafe(), how, charge);
    case element_type::ARRAY: return convertArray(element.get_array().value_unsafe(), how, charge, nullptr);
    case element_type::STRING: return convertString(element.get_string().value_unsafe(), how, charge);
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

// A marker string for numbers beyond the double range that cannot be confused
// with a string of the text: it holds a control character, which a JSON text
// can only spell as an escape, and the text has no such escape.
std::string infinityMarker(std::string_view text) {
    for (int c = 1; c < 0x20; ++c) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        char upper[8];
        std::snprintf(upper, sizeof upper, "\\u%04X", c);
        if (text.find(escape) == std::string_view::npos && text.find(upper) == std::string_view::npos) {
            return std::string(escape) + "vt-infinity" + escape;
        }
    }
    return {};
}

// simdjson refuses integer literals beyond 64 bits, and any number beyond the
// double range. The first are doubles for us, so each over-long integer is
// rewritten as "<digits>.0"; each of the second becomes a marker string that
// conversion turns into an infinity. Only runs after a number error, so the
// common path pays nothing.
std::string widenNumbers(std::string_view text, const std::string& marker) {
    std::string out;
    out.reserve(text.size() + 16 + JsonReader::kPadding);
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
            const size_t digitsEnd = j;
            bool isInteger = j == text.size() || (text[j] != '.' && text[j] != 'e' && text[j] != 'E');
            if (isInteger) {
                out.append(text.substr(start, j - start));
                if (exceeds64Bits(text.substr(digitsStart, digitsEnd - digitsStart), c == '-')) out.append(".0");
                i = j;
                continue;
            }
            // The rest of the literal: fraction and exponent.
            if (j < text.size() && text[j] == '.') {
                ++j;
                while (j < text.size() && isDigit(text[j])) ++j;
            }
            if (j < text.size() && (text[j] == 'e' || text[j] == 'E')) {
                ++j;
                if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
                while (j < text.size() && isDigit(text[j])) ++j;
            }
            const std::string_view literal = text.substr(start, j - start);
            if (!marker.empty() && overflowsDouble(literal)) {
                out += '"';
                out += marker;
                out += c == '-' ? '-' : '+';
                out += '"';
            } else {
                out.append(literal);
            }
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

std::optional<JsonValue> JsonReader::parse(std::string_view text) {
    return parse(text, true, nullptr, kUnbounded, nullptr).value;
}

std::optional<JsonValue> JsonReader::parsePadded(std::string_view text) {
    return parse(text, false, nullptr, kUnbounded, nullptr).value;
}

JsonReader::Bounded JsonReader::parsePaddedWithin(std::string_view text, size_t bound, const Selection* selection) {
    return parse(text, false, nullptr, bound, selection);
}

JsonReader::Bounded JsonReader::parseWithin(std::string text, size_t bound, const Selection* selection) {
    if (text.capacity() - text.size() < kPadding) text.reserve(text.size() + kPadding);
    return parse(text, false, &text, bound, selection);
}

JsonReader::Bounded JsonReader::parse(std::string_view text, bool copyFirst, std::string* owned, size_t bound,
                                      const Selection* selection) {
    const bool counted = bound != kUnbounded;
    // What the parse holds before the value is built: the owned text (or the
    // parser's copy of it) and the parser's buffers.
    size_t texts = owned ? Charge::block(owned->capacity()) : 0;
    if (copyFirst && counted) texts += Charge::block(text.size() + simdjson::SIMDJSON_PADDING);
    const size_t parser = counted ? parserBytes(text) : 0;
    if (texts + parser > bound) return Bounded{std::nullopt, true, texts + parser};

    simdjson::dom::element root;
    auto error = impl_->parser.parse(text.data(), text.size(), copyFirst).get(root);
    size_t peak = texts + parser;
    std::string decoded;
    if (error == simdjson::NUMBER_ERROR) {
        const std::string marker = infinityMarker(text);
        std::string widened = widenNumbers(text, marker);
        if (widened.capacity() - widened.size() < kPadding) widened.reserve(widened.size() + kPadding);
        const size_t widenedHeld = texts + Charge::block(widened.capacity()) + (counted ? parserBytes(widened) : 0);
        if (widenedHeld > bound) return Bounded{std::nullopt, true, widenedHeld};
        peak = std::max(peak, widenedHeld);
        error = impl_->parser.parse(widened.data(), widened.size(), false).get(root);
        // The marker as simdjson decodes it: its escapes become the character.
        if (!marker.empty()) {
            const char control = static_cast<char>(std::stoi(marker.substr(2, 4), nullptr, 16));
            decoded = std::string(1, control) + "vt-infinity" + std::string(1, control);
        }
    }
    if (error) return Bounded{std::nullopt, false, peak};
    // The value lives on in the parser's buffers; the text is no longer needed.
    if (owned) std::string().swap(*owned);
    // A copy the parser made for itself stays with it while the value is built.
    Charge charge(parser + (copyFirst ? texts : 0), bound);
    try {
        const Conversion how{decoded};
        JsonValue value = selection ? convertSelected(root, how, charge, selection) : convert(root, how, charge);
        return Bounded{std::move(value), false, std::max(peak, charge.peak())};
    } catch (const OverBound&) {
        return Bounded{std::nullopt, true, charge.held()};
    }
}

size_t JsonReader::parserBytes(std::string_view text) {
    size_t structurals = 2;  // the root's
    size_t slots = 2;        // the root's opening and closing
    size_t stringBytes = 0;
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
            stringBytes += 4 + (std::min(i, text.size()) - start) + 1;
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
    return 4 * structurals + 8 * slots + stringBytes;
}

std::optional<JsonValue> JsonReader::parseOnce(std::string_view text) {
    JsonReader reader;
    return reader.parse(text);
}

}  // namespace vt
