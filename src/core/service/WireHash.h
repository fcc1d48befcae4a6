#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace vt {

// Combines field hashes in declaration order; an absent optional hashes apart
// from every present value.
class WireHash {
public:
    template <class T>
    WireHash& add(const T& field) {
        mix(std::hash<T>{}(field));
        return *this;
    }
    template <class T>
    WireHash& add(const std::optional<T>& field) {
        mix(field ? 1u : 0u);
        if (field) mix(std::hash<T>{}(*field));
        return *this;
    }
    std::size_t value() const { return seed_; }

private:
    void mix(std::size_t hash) { seed_ ^= hash + 0x9e3779b97f4a7c15ULL + (seed_ << 6) + (seed_ >> 2); }
    std::size_t seed_ = 0;
};

}  // namespace vt
