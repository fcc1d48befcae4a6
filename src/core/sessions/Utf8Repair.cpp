#include "sessions/Utf8Repair.h"

#include <simdjson.h>

namespace vt::Utf8Repair {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence starting at `pos`, or 0 when it is
// ill-formed; `consumed` then holds the length of its maximal subpart (at least 1).
size_t sequenceAt(std::string_view bytes, size_t pos, size_t& consumed) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        consumed = 1;
        return 0;
    }
    size_t i = 1;
    for (; i < length && pos + i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[pos + i]);
        const unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
        if (b < lo || b > hi) break;
    }
    if (i == length) return length;
    consumed = i;
    return 0;
}

}  // namespace

bool isValid(std::string_view bytes) { return simdjson::validate_utf8(bytes.data(), bytes.size()); }

// Every maximal ill-formed subpart becomes the three bytes of U+FFFD.
size_t repairedLength(std::string_view bytes) {
    size_t length = 0;
    size_t pos = 0;
    while (pos < bytes.size()) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++length;
            ++pos;
            continue;
        }
        size_t consumed = 0;
        const size_t sequence = sequenceAt(bytes, pos, consumed);
        length += sequence > 0 ? sequence : kReplacement.size();
        pos += sequence > 0 ? sequence : consumed;
    }
    return length;
}

std::string repaired(std::string_view bytes, size_t spare) {
    // Sized once: a huge line is never copied twice while its copy grows.
    std::string out;
    out.reserve(repairedLength(bytes) + spare);
    size_t pos = 0;
    while (pos < bytes.size()) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            out.push_back(bytes[pos++]);
            continue;
        }
        size_t consumed = 0;
        const size_t length = sequenceAt(bytes, pos, consumed);
        if (length > 0) {
            out.append(bytes.substr(pos, length));
            pos += length;
        } else {
            out.append(kReplacement);
            pos += consumed;
        }
    }
    return out;
}

}  // namespace vt::Utf8Repair
