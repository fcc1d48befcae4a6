#pragma once

#include "text/SeededHash.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace vt::Py {

// A 128-bit key made of the first 16 bytes of a SHA-256 digest. Texts, tool
// signatures and turns are counted under these keys; collisions are ignored.
struct Key128 {
    uint64_t a = 0;  // digest bytes 0..7, big-endian
    uint64_t b = 0;  // digest bytes 8..15, big-endian

    Key128() = default;
    Key128(uint64_t high, uint64_t low) : a(high), b(low) {}
    // The key of a SHA-256 digest; its last 16 bytes are not used.
    explicit Key128(const std::array<uint8_t, 32>& digest);

    friend bool operator==(const Key128&, const Key128&) = default;
};

}  // namespace vt::Py

static_assert(std::has_unique_object_representations_v<vt::Py::Key128>, "hashed as its bytes");

// Keyed as text is: the digests are of a file's texts, and texts whose
// digests share one value of a fixed function can be searched for.
template <>
struct std::hash<vt::Py::Key128> {
    size_t operator()(const vt::Py::Key128& key) const noexcept { return hash.bytes(&key, sizeof key); }
    vt::SeededHash hash;
};
