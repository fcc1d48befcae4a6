#pragma once

// Entry names that all share one value of libzip's hash of names, for tests
// and benchmarks that its table of names cannot be flooded. libzip (1.7.3)
// hashes a name as djb2 does, h = h * 33 + c modulo 2^32 from h = 5381, with
// no seed: "Ab" and "BA" both take any h to h * 1089 + 2243, so names made of
// k such pairs, one or the other at each place, between a fixed prefix and
// suffix, give 2^k names of one hash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt::test {

class LibzipCollidingNames {
public:
    // libzip's hash of a name's bytes.
    static uint32_t hash(std::string_view name) {
        uint32_t h = 5381;
        for (const char c : name) h = h * 33 + static_cast<uint8_t>(c);
        return h;
    }

    // `count` distinct names of one hash: the prefix, as many pairs as
    // `count` needs, the suffix.
    static std::vector<std::string> make(size_t count, const std::string& prefix = {}, const std::string& suffix = {}) {
        size_t pairs = 0;
        while ((size_t{1} << pairs) < count) ++pairs;
        std::vector<std::string> names;
        names.reserve(count);
        for (size_t n = 0; n < count; ++n) {
            std::string name = prefix;
            for (size_t i = 0; i < pairs; ++i) name += (n >> i) & 1 ? "BA" : "Ab";
            names.push_back(name + suffix);
        }
        return names;
    }

    // The baseline: as many names of the same lengths, of letters that
    // spread over the hash (a counter in base 26).
    static std::vector<std::string> ordinary(size_t count, const std::string& prefix = {}, const std::string& suffix = {}) {
        std::vector<std::string> names = make(count, prefix, suffix);
        for (size_t n = 0; n < count; ++n) {
            size_t value = n;
            for (size_t i = prefix.size(); i < names[n].size() - suffix.size(); ++i, value /= 26) {
                names[n][i] = static_cast<char>('a' + value % 26);
            }
        }
        return names;
    }
};

}  // namespace vt::test
