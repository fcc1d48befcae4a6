#include "text/Py.h"

#include "text/JsonValue.h"
#include "text/JsonView.h"
#include "text/Utf8.h"

#include <openssl/evp.h>
#include <simdjson.h>
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace vt::Py {

namespace {

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;

// Session texts are mostly ASCII; the rules below walk ASCII eight bytes at a
// time and decode scalars only where a byte has its high bit set.
constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

uint64_t load8(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

bool isAscii8(uint64_t word) { return (word & kHighBits) == 0; }

// For eight ASCII bytes: whether each is at least `low` (low <= 0x80), as its high bit.
uint64_t atLeast8(uint64_t word, unsigned low) { return (word + (0x80 - low) * kEveryByte) & kHighBits; }

// Eight ASCII bytes with A-Z lower-cased.
uint64_t lowerAscii8(uint64_t word) {
    const uint64_t upper = atLeast8(word, 'A') & ~atLeast8(word, 'Z' + 1);
    return word | (upper >> 2);
}

// isSpace() for a scalar below 0x80.
bool isAsciiSpace(unsigned char byte) {
    return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D) || (byte >= 0x1C && byte <= 0x1F);
}

// Eight ASCII bytes, each visible or a space (0x20), no two spaces adjacent.
bool isWordsAscii8(uint64_t word) {
    if (!isAscii8(word) || atLeast8(word, 0x20) != kHighBits) return false;
    const uint64_t notSpace = atLeast8(word ^ (0x20 * kEveryByte), 1);  // high bit where the byte is not 0x20
    const uint64_t spaces = ~notSpace & kHighBits;
    return (spaces & (spaces << 8)) == 0;
}

char lowerAscii(unsigned char byte) {
    return static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
}

bool isCaseIgnorable(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASE_IGNORABLE); }
bool isCased(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED); }

// Python's Final_Sigma test for the capital sigma at [pos, pos + length):
// a cased scalar before it and none after it, skipping case-ignorable ones.
bool isFinalSigma(std::string_view text, size_t pos, size_t length) {
    size_t back = pos;
    bool casedBefore = false;
    while (back > 0) {
        size_t start = 0;
        const Utf8::Scalar before = Utf8::decodeBefore(text, back, start);
        back = start;
        if (!isCaseIgnorable(before.value)) {
            casedBefore = isCased(before.value);
            break;
        }
    }
    if (!casedBefore) return false;
    for (size_t ahead = pos + length; ahead < text.size();) {
        const Utf8::Scalar after = Utf8::decode(text, ahead);
        if (!isCaseIgnorable(after.value)) return !isCased(after.value);
        ahead += after.length;
    }
    return true;
}

// One case map per thread: the root locale, so no language-specific rules.
UCaseMap* rootCaseMap() {
    struct Closer {
        void operator()(UCaseMap* map) const { ucasemap_close(map); }
    };
    thread_local std::unique_ptr<UCaseMap, Closer> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<UCaseMap, Closer>(ucasemap_open("", 0, &status));
    }();
    return map.get();
}

// Whether lower() maps the non-ASCII scalar to something else (the capital
// sigma included); an undecodable byte stays as it is.
bool changesWhenLowered(char32_t c) {
    return c != Utf8::kReplacement && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CHANGES_WHEN_LOWERCASED);
}

// Appends the full lower-case mapping of one non-ASCII scalar whose UTF-8
// bytes are `bytes`.
void appendFullLower(char32_t c, std::string_view bytes, std::string& out) {
    if (!changesWhenLowered(c)) {
        out.append(bytes);
        return;
    }
    char mapped[32];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = ucasemap_utf8ToLower(rootCaseMap(), mapped, sizeof mapped, bytes.data(),
                                                 static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status) || written < 0 || static_cast<size_t>(written) > sizeof mapped) {
        out.append(bytes);
        return;
    }
    out.append(mapped, static_cast<size_t>(written));
}

void appendHex4(unsigned unit, std::string& buffer) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const char escape[6] = {'\\', 'u', kDigits[(unit >> 12) & 0xF], kDigits[(unit >> 8) & 0xF],
                            kDigits[(unit >> 4) & 0xF], kDigits[unit & 0xF]};
    buffer.append(escape, sizeof escape);
}

void appendEscaped(char32_t c, std::string& buffer) {
    switch (c) {
    case 0x08: buffer += "\\b"; return;
    case 0x09: buffer += "\\t"; return;
    case 0x0A: buffer += "\\n"; return;
    case 0x0C: buffer += "\\f"; return;
    case 0x0D: buffer += "\\r"; return;
    case '"': buffer += "\\\""; return;
    case '\\': buffer += "\\\\"; return;
    default: break;
    }
    if (c >= 0x20 && c <= 0x7E) {
        buffer.push_back(static_cast<char>(c));
    } else if (c > 0xFFFF) {
        const char32_t v = c - 0x10000;
        appendHex4(0xD800 + (v >> 10), buffer);
        appendHex4(0xDC00 + (v & 0x3FF), buffer);
    } else {
        appendHex4(c, buffer);
    }
}

// A value as the writers below take it: pointer-like, absent meaning null.
const JsonValue* ref(const JsonValue& value) { return &value; }
JsonView ref(JsonView value) { return value; }
std::string_view keyOf(const std::pair<std::string, JsonValue>& member) { return member.first; }
std::string_view keyOf(const JsonView::Member& member) { return member.key; }
const JsonValue* valueOf(const std::pair<std::string, JsonValue>& member) { return &member.second; }
JsonView valueOf(const JsonView::Member& member) { return member.value; }

template <typename V>
bool appendValue(const V& value, std::string& buffer, size_t limit);

// Each writer below answers whether it wrote its text whole. Once one stops at
// the limit nothing more is written anywhere, not even closing brackets, so the
// output is always a true prefix of the full text.
// Printable ASCII other than '"' and '\\' is written as it is, one byte per scalar.
bool isPlainAscii(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\'; }

bool appendString(std::string_view text, std::string& buffer, size_t limit) {
    buffer.push_back('"');
    for (size_t i = 0; i < text.size();) {
        if (buffer.size() >= limit) return false;
        // A run of plain bytes goes in whole, up to the limit.
        size_t run = i;
        const size_t room = limit - buffer.size();
        while (run < text.size() && run - i < room && isPlainAscii(static_cast<unsigned char>(text[run]))) ++run;
        if (run > i) {
            buffer.append(text.data() + i, run - i);
            i = run;
            continue;
        }
        const Utf8::Scalar scalar = Utf8::decode(text, i);
        appendEscaped(scalar.value, buffer);
        i += scalar.length;
    }
    buffer.push_back('"');
    return true;
}

template <typename V>
bool appendArray(const V& value, std::string& buffer, size_t limit) {
    buffer.push_back('[');
    bool first = true;
    for (auto&& element : value->asArray()) {
        if (buffer.size() >= limit) return false;
        if (!first) buffer += ", ";
        first = false;
        if (!appendValue(ref(element), buffer, limit)) return false;
    }
    buffer.push_back(']');
    return true;
}

// The members by key (string_view compares bytes as unsigned char, which for
// UTF-8 is code point order); of a key given twice only the last, as a dict
// keeps it.
template <typename V>
auto sortedMembers(const V& value) {
    using Ref = decltype(valueOf(*value->asObject().begin()));
    std::vector<std::pair<std::string_view, Ref>> sorted;
    for (auto&& member : value->asObject()) sorted.emplace_back(keyOf(member), valueOf(member));
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    size_t kept = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i + 1 < sorted.size() && sorted[i + 1].first == sorted[i].first) continue;
        sorted[kept++] = sorted[i];
    }
    sorted.resize(kept);
    return sorted;
}

template <typename V>
bool appendObject(const V& value, std::string& buffer, size_t limit) {
    buffer.push_back('{');
    bool first = true;
    for (const auto& [key, member] : sortedMembers(value)) {
        if (buffer.size() >= limit) return false;
        if (!first) buffer += ", ";
        first = false;
        if (!appendString(key, buffer, limit)) return false;
        buffer += ": ";
        if (!appendValue(member, buffer, limit)) return false;
    }
    buffer.push_back('}');
    return true;
}

template <typename V>
bool appendValue(const V& value, std::string& buffer, size_t limit) {
    if (buffer.size() >= limit) return false;
    if (!value) {
        buffer += "null";
        return true;
    }
    switch (value->kind()) {
    case JsonValue::Kind::Null: buffer += "null"; return true;
    case JsonValue::Kind::Bool: buffer += value->asBool() ? "true" : "false"; return true;
    case JsonValue::Kind::Int: buffer += std::to_string(value->asInt()); return true;
    case JsonValue::Kind::UInt: buffer += std::to_string(value->asUInt()); return true;
    case JsonValue::Kind::Double: appendRepr(value->asDouble(), buffer); return true;
    case JsonValue::Kind::String: return appendString(value->asString(), buffer, limit);
    case JsonValue::Kind::Array: return appendArray(value, buffer, limit);
    case JsonValue::Kind::Object: return appendObject(value, buffer, limit);
    }
    buffer += "null";
    return true;
}

template <typename V>
bool truthyOf(const V& value) {
    if (!value) return false;
    switch (value->kind()) {
    case JsonValue::Kind::Null: return false;
    case JsonValue::Kind::Bool: return value->asBool();
    case JsonValue::Kind::Int: return value->asInt() != 0;
    case JsonValue::Kind::UInt: return value->asUInt() != 0;
    case JsonValue::Kind::Double: return value->asDouble() != 0.0;  // NaN != 0 holds, as in Python
    case JsonValue::Kind::String: return !value->asString().empty();
    case JsonValue::Kind::Array: return !value->asArray().empty();
    case JsonValue::Kind::Object: return !value->asObject().empty();
    }
    return true;
}

template <typename V>
std::optional<int64_t> intOf(const V& value) {
    if (!value) return std::nullopt;
    switch (value->kind()) {
    case JsonValue::Kind::Bool: return value->asBool() ? 1 : 0;
    case JsonValue::Kind::Int: return value->asInt();
    case JsonValue::Kind::UInt:
        if (value->asUInt() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(value->asUInt());
    default: return std::nullopt;
    }
}

template <typename V>
std::optional<double> realNumberOf(const V& value) {
    if (!value) return std::nullopt;
    switch (value->kind()) {
    case JsonValue::Kind::Int: return static_cast<double>(value->asInt());
    case JsonValue::Kind::UInt: return static_cast<double>(value->asUInt());
    case JsonValue::Kind::Double: return value->asDouble();
    default: return std::nullopt;
    }
}

}  // namespace

bool isSpace(char32_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
    if (c < 0x85) return false;
    switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

size_t length(std::string_view text) {
    // In well-formed UTF-8 every byte but a continuation byte starts a scalar.
    // Ill-formed text is walked scalar by scalar: each undecodable byte counts.
    if (!simdjson::validate_utf8(text.data(), text.size())) {
        size_t count = 0;
        for (size_t i = 0; i < text.size(); i += Utf8::decode(text, i).length) ++count;
        return count;
    }
    size_t continuations = 0;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        const uint64_t word = load8(text.data() + i);
        const uint64_t marks = (word & ~(word << 1) & kHighBits) >> 7;  // 1 in each continuation byte
        continuations += static_cast<size_t>((marks * kEveryByte) >> 56);
    }
    for (; i < text.size(); ++i) continuations += Utf8::isContinuation(static_cast<unsigned char>(text[i])) ? 1 : 0;
    return text.size() - continuations;
}

std::string_view stripView(std::string_view text) { return Utf8::trimmed(text, isSpace); }

std::string strip(std::string_view text) { return std::string(stripView(text)); }

std::string lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (i + 8 <= text.size()) {
            const uint64_t word = load8(text.data() + i);
            if (isAscii8(word)) {
                const uint64_t lowered = lowerAscii8(word);
                char bytes[8];
                std::memcpy(bytes, &lowered, sizeof bytes);
                out.append(bytes, sizeof bytes);
                i += 8;
                continue;
            }
        }
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out.push_back(lowerAscii(byte));
            ++i;
            continue;
        }
        const Utf8::Scalar scalar = Utf8::decode(text, i);
        if (scalar.value == kCapitalSigma) {
            Utf8::append(out, isFinalSigma(text, i, scalar.length) ? kFinalSigma : kSmallSigma);
        } else {
            appendFullLower(scalar.value, text.substr(i, scalar.length), out);
        }
        i += scalar.length;
    }
    return out;
}

std::string normalized(std::string_view text, int64_t maxScalars) {
    if (maxScalars <= 0) return {};
    // Collapsing never lengthens the text, and at most maxScalars + 1 scalars
    // of at most four bytes each are written.
    const uint64_t bound = static_cast<uint64_t>(maxScalars) < text.size() / 4
                               ? (static_cast<uint64_t>(maxScalars) + 1) * 4
                               : text.size();
    std::string collapsed(std::min<uint64_t>(bound, text.size()), '\0');
    char* out = collapsed.data();
    size_t written = 0;
    int64_t count = 0;
    bool pendingSpace = false;
    bool needsLower = false;
    // ASCII is lower-cased as it is written; lower() of the whole text, needed
    // only when a scalar that lower-casing changes occurs, maps those bytes
    // the same way again.
    for (size_t i = 0; i < text.size();) {
        if (count >= maxScalars) break;
        if (!pendingSpace && i + 8 <= text.size() && maxScalars - count >= 8) {
            const uint64_t word = load8(text.data() + i);
            // Single spaces between visible bytes stay as they are; a leading
            // one is dropped and a trailing one may start a run, so those two
            // take the slow way.
            if (isWordsAscii8(word) && (text[i] != ' ' || count > 0) && text[i + 7] != ' ') {
                const uint64_t lowered = lowerAscii8(word);
                std::memcpy(out + written, &lowered, sizeof lowered);
                written += 8;
                count += 8;
                i += 8;
                continue;
            }
        }
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const Utf8::Scalar scalar = byte < 0x80 ? Utf8::Scalar{byte, 1} : Utf8::decode(text, i);
        if (byte < 0x80 ? isAsciiSpace(byte) : isSpace(scalar.value)) {
            i += scalar.length;
            if (count > 0) pendingSpace = true;
            continue;
        }
        if (pendingSpace) {
            out[written++] = ' ';
            ++count;
            pendingSpace = false;
        }
        if (byte < 0x80) {
            out[written++] = lowerAscii(byte);
            ++i;
        } else {
            for (const size_t end = i + scalar.length; i < end; ++i) out[written++] = text[i];
            needsLower = needsLower || changesWhenLowered(scalar.value);
        }
        ++count;
    }
    collapsed.resize(written);
    // Two returns, not one conditional: a conditional copies the string.
    if (needsLower) return lower(collapsed);
    return collapsed;
}

std::optional<NumberKind> numberKind(const JsonValue& value) {
    switch (value.kind()) {
    case JsonValue::Kind::Bool: return NumberKind{value.asBool()};
    case JsonValue::Kind::Int: return NumberKind{value.asInt()};
    case JsonValue::Kind::UInt: return NumberKind{value.asUInt()};
    case JsonValue::Kind::Double: return NumberKind{value.asDouble()};
    default: return std::nullopt;
    }
}

bool truthy(const JsonValue* value) { return truthyOf(value); }
bool truthy(const JsonView& value) { return truthyOf(value); }

std::optional<int64_t> toInt(const JsonValue* value) { return intOf(value); }
std::optional<int64_t> toInt(const JsonView& value) { return intOf(value); }

std::optional<double> realNumber(const JsonValue* value) { return realNumberOf(value); }
std::optional<double> realNumber(const JsonView& value) { return realNumberOf(value); }

void dump(const JsonValue* value, std::string& buffer, size_t limit) { appendValue(value, buffer, limit); }
void dump(const JsonView& value, std::string& buffer, size_t limit) { appendValue(value, buffer, limit); }

void dumpString(std::string_view text, std::string& buffer, size_t limit) { appendString(text, buffer, limit); }

void appendRepr(double value, std::string& buffer) {
    if (std::isnan(value)) {
        buffer += "NaN";
        return;
    }
    if (std::isinf(value)) {
        buffer += value > 0 ? "Infinity" : "-Infinity";
        return;
    }
    if (std::signbit(value)) buffer.push_back('-');
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0) {
        buffer += "0.0";
        return;
    }
    // Shortest round-trip digits in scientific form, e.g. "1.2345e+02".
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    const std::string_view sci(text, static_cast<size_t>(result.ptr - text));
    const size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos)) {
        if (c != '.') digits.push_back(c);
    }
    int exponent = 0;
    const std::string_view expText = sci.substr(ePos + 1);
    std::from_chars(expText.data() + (expText.front() == '+' ? 1 : 0), expText.data() + expText.size(), exponent);

    // Python's repr switches to exponent form below 1e-4 and from 1e16 up.
    if (exponent < -4 || exponent >= 16) {
        buffer.push_back(digits[0]);
        if (digits.size() > 1) {
            buffer.push_back('.');
            buffer.append(digits, 1);
        }
        buffer.push_back('e');
        buffer.push_back(exponent < 0 ? '-' : '+');
        const int absExponent = exponent < 0 ? -exponent : exponent;
        if (absExponent < 10) buffer.push_back('0');
        buffer += std::to_string(absExponent);
        return;
    }
    if (exponent < 0) {
        buffer += "0.";
        buffer.append(static_cast<size_t>(-exponent - 1), '0');
        buffer += digits;
        return;
    }
    const size_t integerDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= integerDigits) {
        buffer += digits;
        buffer.append(integerDigits - digits.size(), '0');
        buffer += ".0";
    } else {
        buffer.append(digits, 0, integerDigits);
        buffer.push_back('.');
        buffer.append(digits, integerDigits);
    }
}

std::string repr(double value) {
    std::string text;
    appendRepr(value, text);
    return text;
}

Key128 key(std::string_view text) {
    // Fetching the algorithm takes a lock in OpenSSL 3, and a session has many
    // small texts: fetch it once, and keep one digest context per thread.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    struct ContextFree {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    thread_local const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    std::array<uint8_t, 32> digest{};
    unsigned int size = 0;
    if (!sha256 || !context || EVP_DigestInit_ex(context.get(), sha256, nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &size) != 1) {
        EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr);
    }
    return Key128(digest);
}

}  // namespace vt::Py
