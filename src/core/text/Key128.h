#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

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

template <>
struct std::hash<vt::Py::Key128> {
    size_t operator()(const vt::Py::Key128& key) const noexcept {
        // The bytes come from SHA-256 already; mixing a into b is plenty.
        return static_cast<size_t>(key.a ^ (key.b * 0x9e3779b97f4a7c15ULL));
    }
};
