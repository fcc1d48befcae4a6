#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vt {

// The hash for every table keyed by text that comes from outside: a file, an
// export, a service reply. std::hash of a string is a fixed-seed function in
// libstdc++, and keys that all share one of its values can be generated at
// will, which turns a table of them into a list. This is SipHash-1-3 under a
// 128-bit key drawn once per process (as CPython and Rust key their tables),
// so such keys cannot be worked out ahead.
//
// Transparent: a table of std::string or std::u16string keys declared with
// std::equal_to<> can be asked with a view. The calls are deliberately not
// noexcept: libstdc++ then keeps each element's hash beside it, so a growing
// table does not hash its keys again and a look-up compares only texts whose
// hashes are equal, as it does under std::hash of a string.
class SeededHash {
public:
    using is_transparent = void;
    using Key = std::array<uint64_t, 2>;

    // Under this process's key.
    SeededHash();
    // Under a key of one's own; tables always take the process's.
    explicit SeededHash(const Key& key) : key_(key) {}

    size_t operator()(std::string_view text) const { return bytes(text.data(), text.size()); }
    size_t operator()(std::u16string_view text) const { return bytes(text.data(), text.size() * sizeof(char16_t)); }
    // The hash of `size` bytes: SipHash-1-3 of them under the key.
    uint64_t bytes(const void* data, size_t size) const;

    // A key from OpenSSL's random bytes.
    static Key drawKey();
    // The key this process hashes under, drawn on first use.
    static const Key& processKey();

private:
    Key key_;
};

}  // namespace vt
