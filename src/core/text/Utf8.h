#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vt::Utf8 {

// One decoded scalar and the number of bytes it took. Malformed input decodes
// as U+FFFD taking one byte, so a walk over any bytes always advances.
struct Scalar {
    char32_t value;
    size_t length;
};

inline constexpr char32_t kReplacement = 0xFFFD;

inline bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

inline Scalar decode(std::string_view text, size_t pos) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    const unsigned char b0 = s[pos];
    if (b0 < 0x80) return {b0, 1};
    size_t length;
    char32_t value;
    char32_t minimum;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, value = b0 & 0x1F, minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, value = b0 & 0x0F, minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, value = b0 & 0x07, minimum = 0x10000;
    } else {
        return {kReplacement, 1};
    }
    if (pos + length > n) return {kReplacement, 1};
    for (size_t k = 1; k < length; ++k) {
        if (!isContinuation(s[pos + k])) return {kReplacement, 1};
        value = (value << 6) | (s[pos + k] & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {kReplacement, 1};
    return {value, length};
}

// The scalar that ends just before `pos` (pos > 0), with the offset it starts at.
inline Scalar decodeBefore(std::string_view text, size_t pos, size_t& start) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t begin = pos - 1;
    while (begin > 0 && pos - begin < 4 && isContinuation(s[begin])) --begin;
    Scalar scalar = decode(text, begin);
    if (begin + scalar.length != pos) {
        start = pos - 1;
        return {kReplacement, 1};
    }
    start = begin;
    return scalar;
}

// The text without the scalars in the set (a predicate on char32_t) at either
// end. A malformed byte counts as U+FFFD.
template <typename InSet>
std::string_view trimmed(std::string_view text, InSet inSet) {
    size_t begin = 0;
    while (begin < text.size()) {
        const Scalar scalar = decode(text, begin);
        if (!inSet(scalar.value)) break;
        begin += scalar.length;
    }
    size_t end = text.size();
    while (end > begin) {
        size_t start = 0;
        const Scalar scalar = decodeBefore(text, end, start);
        if (start < begin || !inSet(scalar.value)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// The UTF-8 bytes of c (below 0x110000). A surrogate value is written in its
// three-byte form, which lets callers keep lone surrogates (WTF-8).
inline void append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace vt::Utf8
