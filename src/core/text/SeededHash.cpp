/*
 * Hashes byte strings with a keyed SipHash-1-3. A call sets up four words of state from the key,
 * folds in the input eight bytes at a time, then one last word holding the leftover bytes and the
 * length, and mixes the state down to 64 bits. The key is drawn once, from OpenSSL or else from
 * std::random_device, and default-built hashers copy it, so they agree with each other for as long
 * as the process runs.
 */
#include "text/SeededHash.h"

#include <openssl/rand.h>

#include <bit>
#include <cstring>
#include <random>

namespace vt {

namespace {

static_assert(std::endian::native == std::endian::little, "SipHash reads its words little-endian");

struct SipState {
    uint64_t v0, v1, v2, v3;

    explicit SipState(const SeededHash::Key& key)
        : v0(key[0] ^ 0x736f6d6570736575ULL),
          v1(key[1] ^ 0x646f72616e646f6dULL),
          v2(key[0] ^ 0x6c7967656e657261ULL),
          v3(key[1] ^ 0x7465646279746573ULL) {}

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    // One compression round per word: the "1" of SipHash-1-3.
    void absorb(uint64_t word) {
        v3 ^= word;
        round();
        v0 ^= word;
    }

    // Three finalization rounds: the "3".
    uint64_t finish() {
        v2 ^= 0xff;
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }
};

// The last word: the bytes after the whole words, and the length's low byte on top.
uint64_t lastWord(const unsigned char* tail, size_t size) {
    // The loop places at most seven bytes, so they cannot reach the length in the top byte: for 11
    // bytes ending in "abc" the word is 0x0B00000000636261.
    uint64_t word = static_cast<uint64_t>(size) << 56;
    for (size_t i = 0; i < (size & 7); ++i) word |= static_cast<uint64_t>(tail[i]) << (8 * i);
    return word;
}

}  // namespace

SeededHash::SeededHash() : key_(processKey()) {}

uint64_t SeededHash::bytes(const void* data, size_t size) const {
    const auto* in = static_cast<const unsigned char*>(data);
    SipState state(key_);
    const size_t whole = size & ~size_t{7};
    for (size_t at = 0; at < whole; at += 8) {
        uint64_t word;
        // Copied rather than read through a cast pointer, because the data may start at any
        // alignment.
        std::memcpy(&word, in + at, sizeof word);
        state.absorb(word);
    }
    state.absorb(lastWord(in + whole, size));
    return state.finish();
}

SeededHash::Key SeededHash::drawKey() {
    Key key{};
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), sizeof key) != 1) {
        // OpenSSL could not seed itself: the system's own source still keeps keys unguessable.
        std::random_device device;
        for (uint64_t& word : key) word = (static_cast<uint64_t>(device()) << 32) | device();
    }
    return key;
}

const SeededHash::Key& SeededHash::processKey() {
    // A local static is initialised once even when several threads get here together.
    static const Key key = drawKey();
    return key;
}

}  // namespace vt
