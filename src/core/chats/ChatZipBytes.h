#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vt {

// The fields of a ZIP's records that the directory's readers share: each
// little-endian, at a fixed place in its record.
struct ChatZipBytes {
    static constexpr uint32_t kCentralSignature = 0x02014b50;
    static constexpr size_t kCentralBytes = 46;
    static constexpr uint64_t kMaxOffset = INT64_MAX;  // libzip seeks with signed offsets

    // The `width`-byte little-endian number at `at`.
    static uint64_t le(std::string_view bytes, size_t at, int width) {
        uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
        return value;
    }

    // The data of an extra-data block's first field of this id.
    static std::optional<std::string_view> fieldOf(std::string_view extra, uint64_t id) {
        for (size_t at = 0; at + 4 <= extra.size(); at += 4 + static_cast<size_t>(le(extra, at + 2, 2))) {
            const size_t length = static_cast<size_t>(le(extra, at + 2, 2));
            if (le(extra, at, 2) == id && at + 4 + length <= extra.size()) return extra.substr(at + 4, length);
        }
        return std::nullopt;
    }
};

}  // namespace vt
