#include "support/CollidingKeys.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <utility>

namespace vt::test {

namespace {

constexpr uint64_t kMul = 0xc6a4a7935bd1e995ULL;  // MurmurHash64A's multiplier
constexpr uint64_t kSeed = 0xc70f6907ULL;         // what std::hash passes
constexpr uint64_t kTop = uint64_t{1} << 63;

constexpr uint64_t shiftMix(uint64_t x) { return x ^ (x >> 47); }  // its own inverse: 2 * 47 >= 64

// The inverse of the odd multiplier modulo 2^64, by Newton's iteration.
constexpr uint64_t inverse(uint64_t odd) {
    uint64_t x = odd;  // right to 3 bits
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x;
}
constexpr uint64_t kMulInverse = inverse(kMul);
static_assert(kMul * kMulInverse == 1);

uint64_t mix(uint64_t block) { return shiftMix(block * kMul) * kMul; }
uint64_t unmix(uint64_t mixed) { return shiftMix(mixed * kMulInverse) * kMulInverse; }

// The block whose mix differs from this one's in the top bit only.
uint64_t partner(uint64_t block) { return unmix(mix(block) ^ kTop); }

// A segment: two blocks, and their partners.
struct Segment {
    uint64_t first[2];
    uint64_t second[2];
};

// Finds segments whose four blocks all pass `fits`, from blocks `draw` makes.
template <class Draw, class Fits>
std::vector<Segment> segments(int count, Draw draw, Fits fits) {
    std::vector<Segment> found;
    const auto block = [&] {
        while (true) {
            const uint64_t candidate = draw();
            if (fits(candidate) && fits(partner(candidate))) return std::pair(candidate, partner(candidate));
        }
    };
    for (int i = 0; i < count; ++i) {
        const auto [a, a2] = block();
        const auto [b, b2] = block();
        found.push_back({{a, b}, {a2, b2}});
    }
    return found;
}

// Text number i: segment s spelt its second way where bit s of i is set.
template <class Text>
std::vector<Text> spell(const std::vector<Segment>& segments) {
    constexpr size_t unitsPerBlock = 8 / sizeof(typename Text::value_type);
    std::vector<Text> texts(size_t{1} << segments.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        Text& text = texts[i];
        text.resize(segments.size() * 2 * unitsPerBlock);
        auto* at = text.data();
        for (size_t s = 0; s < segments.size(); ++s) {
            const uint64_t* blocks = (i >> s) & 1 ? segments[s].second : segments[s].first;
            std::memcpy(at, blocks, 16);  // the hash reads blocks little-endian, as memcpy on this machine does
            at += 2 * unitsPerBlock;
        }
    }
    return texts;
}

// Any ASCII byte: printable ones alone cannot do, since a block's partner is
// the block plus or minus one fixed word, which takes some byte out of that
// range either way. JSON spells the others as escapes.
bool isAscii(uint8_t c) { return c < 0x80; }
// A UTF-16 code unit JSON holds as it is, standing for a character of its own.
bool jsonPlainUnit(uint16_t c) {
    return c >= 0x20 && c != u'"' && c != u'\\' && (c < 0x7f || c >= 0xa0) && (c < 0xd800 || c > 0xdfff) && c != 0x2028 &&
           c != 0x2029;
}

// Random characters of the kinds the texts are made of.
uint8_t drawAscii(std::mt19937_64& random) { return static_cast<uint8_t>(random() & 0x7f); }
uint16_t drawUnit(std::mt19937_64& random) {
    while (true) {
        const auto c = static_cast<uint16_t>(random());
        if (jsonPlainUnit(c)) return c;
    }
}

template <class Unit>
using Draw = Unit (*)(std::mt19937_64&);

template <class Text, class Unit>
std::vector<Text> collidingTexts(int count, uint64_t seed, Draw<Unit> drawOne, bool (*fits)(Unit)) {
    constexpr int units = 8 / sizeof(Unit);
    std::mt19937_64 random(seed);
    const auto draw = [&] {
        uint64_t block = 0;
        for (int i = 0; i < units; ++i) block |= static_cast<uint64_t>(drawOne(random)) << (8 * sizeof(Unit) * i);
        return block;
    };
    const auto fitsWhole = [&](uint64_t block) {
        for (int i = 0; i < units; ++i) {
            if (!fits(static_cast<Unit>(block >> (8 * sizeof(Unit) * i)))) return false;
        }
        return true;
    };
    return spell<Text>(segments(count, draw, fitsWhole));
}

template <class Text, class Unit>
std::vector<Text> randomTexts(size_t count, size_t units, uint64_t seed, Draw<Unit> drawOne) {
    std::mt19937_64 random(seed);
    std::vector<Text> texts(count, Text(units, ' '));
    for (Text& text : texts) {
        for (auto& c : text) c = static_cast<typename Text::value_type>(drawOne(random));
    }
    return texts;
}

}  // namespace

size_t CollidingKeys::libraryHash(const void* data, size_t bytes) {
    return std::_Hash_bytes(data, bytes, static_cast<size_t>(kSeed));
}

std::vector<std::u16string> CollidingKeys::utf16(int count) {
    return collidingTexts<std::u16string>(count, 1601, drawUnit, jsonPlainUnit);
}

std::vector<std::string> CollidingKeys::utf8(int count) {
    return collidingTexts<std::string>(count, 808, drawAscii, isAscii);
}

std::vector<std::u16string> CollidingKeys::ordinaryUtf16(size_t count, size_t units) {
    return randomTexts<std::u16string>(count, units, 1602, drawUnit);
}

std::vector<std::string> CollidingKeys::ordinaryUtf8(size_t count, size_t bytes) {
    return randomTexts<std::string>(count, bytes, 809, drawAscii);
}

std::string CollidingKeys::jsonString(std::string_view utf8) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20 || c == '"' || c == '\\') {
            out += "\\u00";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace vt::test
