/*
 * Builds a 128-bit key from a digest's first 16 bytes, shifting them in so that the machine's byte
 * order doesn't matter.
 */
#include "text/Key128.h"

namespace vt::Py {

namespace {

uint64_t readBigEndian(const uint8_t* bytes) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

Key128::Key128(const std::array<uint8_t, 32>& digest)
    : a(readBigEndian(digest.data())), b(readBigEndian(digest.data() + 8)) {}

}  // namespace vt::Py
