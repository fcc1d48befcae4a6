#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vt::test {

// Texts that all share one value of libstdc++'s std::hash of a string, for
// tests that a table keyed by a file's strings cannot be flooded. That hash
// is std::_Hash_bytes under a fixed seed, a MurmurHash64A variant: each 8-byte
// block k enters the state h as h = (h ^ f(k)) * m with f(k) = g(k * m) * m,
// g(x) = x ^ (x >> 47), all invertible. A block whose f differs from another's
// in the top bit only leaves a state that differs in the top bit only (m is
// odd), and a second such pair right after cancels it. So each two-block
// segment has two spellings, and n segments give 2^n texts of one hash,
// whatever the seed. (Such a partner block is the block plus or minus one
// fixed word.)
class CollidingKeys {
public:
    // libstdc++'s std::hash of a string or string view of these bytes.
    static size_t libraryHash(const void* data, size_t bytes);

    // 2^segments distinct texts of 8 * segments code units, each a character
    // JSON holds unescaped: no surrogate, control character, quote or backslash.
    static std::vector<std::u16string> utf16(int segments);
    // 2^segments distinct texts of 16 * segments ASCII bytes, control
    // characters among them (see jsonString).
    static std::vector<std::string> utf8(int segments);

    // The same number of texts of the same lengths and characters, random
    // (distinct, their hashes spread): the baseline for the colliding ones.
    static std::vector<std::u16string> ordinaryUtf16(size_t count, size_t units);
    static std::vector<std::string> ordinaryUtf8(size_t count, size_t bytes);

    // A JSON string literal of UTF-8 text: control characters, the quote and
    // the backslash as \u00XX escapes, the rest as it is.
    static std::string jsonString(std::string_view utf8);
};

}  // namespace vt::test
