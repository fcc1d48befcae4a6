/*
 * Builds the text that a release signature covers and checks Ed25519 signatures over it with
 * OpenSSL. Keys and signatures arrive as hex; they are decoded to an exact byte length, and keys
 * of small order are dropped before OpenSSL sees them. The accepted keys come from a build setting
 * that is split, trimmed and filtered by the same key test that verification applies again. No
 * state is kept between calls, so they may come in any order.
 */
#include "update/ReleaseSignature.h"

#include "text/TextPieces.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace vt {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Lies outside 0 to 15, so fromHex can tell a bad character from the digit 0.
    return -1;
}

// Gives nothing unless the text is exactly two hex digits per byte, so a prefix, a blank or a
// missing digit rejects the whole value instead of yielding a shorter one.
std::optional<std::vector<unsigned char>> fromHex(const std::string& hex, size_t expectedBytes)
{
    if (hex.size() != expectedBytes * 2)
        return std::nullopt;
    std::vector<unsigned char> bytes(expectedBytes);
    for (size_t i = 0; i < expectedBytes; ++i) {
        int high = hexDigit(hex[2 * i]);
        int low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For example "a7" gives 10 * 16 + 7 = 167.
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return bytes;
}

bool verifyWithKey(const std::string& message, const std::vector<unsigned char>& signature,
                   const std::vector<unsigned char>& rawKey)
{
    std::unique_ptr<EVP_PKEY, PkeyFree> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, rawKey.data(), rawKey.size()));
    std::unique_ptr<EVP_MD_CTX, MdContextFree> context(EVP_MD_CTX_new());
    // The digest argument must stay null, because Ed25519 does its own hashing and OpenSSL refuses
    // a separate digest for it.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a valid signature. A failure may also be negative, which would count as true
    // without the comparison.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

// Encodings of the eight points of small order, with the sign bit (the top
// bit of the last byte) cleared; y >= p counts, as verifiers reduce it.
constexpr std::array<std::array<unsigned char, 32>, 7> kSmallOrderPoints{{
    {0x00},                                                                   // y = 0, order 4
    {0x01},                                                                   // y = 1, the identity
    {0x26, 0xe8, 0x95, 0x8f, 0xc2, 0xb2, 0x27, 0xb0, 0x45, 0xc3, 0xf4, 0x89, 0xf2, 0xef, 0x98, 0xf0,
     0xd5, 0xdf, 0xac, 0x05, 0xd3, 0xc6, 0x33, 0x39, 0xb1, 0x38, 0x02, 0x88, 0x6d, 0x53, 0xfc, 0x05},  // order 8
    {0xc7, 0x17, 0x6a, 0x70, 0x3d, 0x4d, 0xd8, 0x4f, 0xba, 0x3c, 0x0b, 0x76, 0x0d, 0x10, 0x67, 0x0f,
     0x2a, 0x20, 0x53, 0xfa, 0x2c, 0x39, 0xcc, 0xc6, 0x4e, 0xc7, 0xfd, 0x77, 0x92, 0xac, 0x03, 0x7a},  // order 8
    {0xec, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},  // p - 1, order 2
    {0xed, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},  // p, as 0
    {0xee, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},  // p + 1, as 1
}};

// The key must hold 32 bytes, which both callers ensure through fromHex. It is taken by value, so
// clearing the bit leaves the caller's key as it was.
bool hasSmallOrder(std::vector<unsigned char> key)
{
    // The top bit is only the sign of x, so one table row covers both points that share a y: a
    // last byte of 0xff becomes 0x7f and still matches.
    key[31] &= 0x7f;
    return std::any_of(kSmallOrderPoints.begin(), kSmallOrderPoints.end(),
                       [&](const auto& point) { return std::equal(point.begin(), point.end(), key.begin()); });
}

// Chosen when compiling, so it names the machine the program was built for: a 32-bit x86 build
// says "i686" even on a 64-bit kernel.
const char* machineName()
{
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "i686";
#elif defined(__arm__)
    return "armv7l";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
    return "ppc64le";
#elif defined(__s390x__)
    return "s390x";
#else
    return "unknown";
#endif
}

std::string trimmed(const std::string& text)
{
    auto first = text.find_first_not_of(" \t\r\n");
    // Text of blanks alone becomes empty, which parseKeyList then skips.
    if (first == std::string::npos)
        return {};
    auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

// Every byte counts, including the last newline and the letter case of the digest: changing the
// layout here makes signatures over the old layout fail.
std::string ReleaseSignature::statement(const std::string& applicationId, const std::string& version,
                                        const std::string& platformName, const std::string& sha256Hex)
{
    return "vellumtide-release-v2\nid: " + applicationId + "\nversion: " + version + "\nplatform: " + platformName +
           "\nsha256: " + sha256Hex + "\n";
}

std::string ReleaseSignature::platform()
{
    return std::string("linux-") + machineName();
}

bool ReleaseSignature::isUsableKey(const std::string& publicKeyHex)
{
    auto key = fromHex(publicKeyHex, 32);
    return key && !hasSmallOrder(*key);
}

// A malformed signature ends the check at once, while an unusable key is only passed over, so one
// bad entry does not stop later keys from being tried. An empty key list gives false.
bool ReleaseSignature::verify(const std::string& message, const std::string& signatureHex,
                              const std::vector<std::string>& publicKeysHex)
{
    auto signature = fromHex(signatureHex, 64);
    if (!signature)
        return false;
    for (const std::string& keyHex : publicKeysHex) {
        auto key = fromHex(keyHex, 32);
        if (key && !hasSmallOrder(*key) && verifyWithKey(message, *signature, *key))
            return true;
    }
    return false;
}

std::vector<std::string> ReleaseSignature::parseKeyList(const std::string& commaSeparated)
{
    std::vector<std::string> keys;
    // For example "ab, ,cd " gives "ab" and "cd": the middle piece is not empty until it is
    // trimmed, hence the second test.
    for (const std::string& piece : TextPieces::nonEmpty(commaSeparated, ',')) {
        std::string key = trimmed(piece);
        if (!key.empty())
            keys.push_back(key);
    }
    return keys;
}

// Unusable keys are dropped silently, so the list can be empty, and UpdateInstaller then finds no
// bundle it may replace.
std::vector<std::string> ReleaseSignature::buildKeys()
{
    std::vector<std::string> keys = parseKeyList(VT_UPDATE_PUBKEYS);
    std::erase_if(keys, [](const std::string& key) { return !isUsableKey(key); });
    return keys;
}

}  // namespace vt
