#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The fuzzer's bytes read front to back as small decisions, so that seed files
// are easy to write by hand (fuzz/make_seeds.py) and a mutation changes one
// decision at a time. Past the end every read gives zero.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool flag() { return (byte() & 1) != 0; }

    // A number below `bound` (at least 1), read little-endian from as many
    // bytes as the bound needs.
    uint64_t below(uint64_t bound) {
        uint64_t value = 0;
        int shift = 0;
        for (uint64_t rest = bound - 1; rest != 0; rest >>= 8, shift += 8) value |= uint64_t{byte()} << shift;
        return bound <= 1 ? 0 : value % bound;
    }

    // Up to `maxLength` bytes, after their length (read as below(maxLength + 1)).
    std::string text(size_t maxLength) {
        const size_t length = static_cast<size_t>(below(maxLength + 1));
        const size_t taken = length < size_ - at_ ? length : size_ - at_;
        std::string out(reinterpret_cast<const char*>(data_ + at_), taken);
        at_ += taken;
        return out;
    }

    template <typename T, size_t N>
    const T& pick(const T (&choices)[N]) {
        return choices[below(N)];
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};
