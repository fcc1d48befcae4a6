#include "update/ReleaseSignature.h"

#include "text/TextPieces.h"

#include <openssl/evp.h>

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
    return -1;
}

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
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::string trimmed(const std::string& text)
{
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string ReleaseSignature::statement(const std::string& applicationId, const std::string& version,
                                        const std::string& sha256Hex)
{
    return "vellumtide-release-v1\nid: " + applicationId + "\nversion: " + version + "\nsha256: " + sha256Hex +
           "\n";
}

bool ReleaseSignature::verify(const std::string& message, const std::string& signatureHex,
                              const std::vector<std::string>& publicKeysHex)
{
    auto signature = fromHex(signatureHex, 64);
    if (!signature)
        return false;
    for (const std::string& keyHex : publicKeysHex) {
        auto key = fromHex(keyHex, 32);
        if (key && verifyWithKey(message, *signature, *key))
            return true;
    }
    return false;
}

std::vector<std::string> ReleaseSignature::parseKeyList(const std::string& commaSeparated)
{
    std::vector<std::string> keys;
    for (const std::string& piece : TextPieces::nonEmpty(commaSeparated, ',')) {
        std::string key = trimmed(piece);
        if (!key.empty())
            keys.push_back(key);
    }
    return keys;
}

std::vector<std::string> ReleaseSignature::buildKeys()
{
    return parseKeyList(VT_UPDATE_PUBKEYS);
}

}  // namespace vt
