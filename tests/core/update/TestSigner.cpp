/*
 * Makes an Ed25519 key pair with OpenSSL and hands out its public key and signatures as lowercase
 * hex, and its private key as a PEM file. The constructor creates the key and the destructor frees
 * it; the methods in between only use it, so signatures from one object match that object's public
 * key.
 */
#include "TestSigner.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace vt::test {

namespace {

std::string hex(const unsigned char* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        // High half first: 0x3c gives 3 and then 12, so "3c".
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

}  // namespace

TestSigner::TestSigner() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))
{
    if (!key_)
        throw std::runtime_error("cannot make an Ed25519 key");
}

TestSigner::~TestSigner()
{
    EVP_PKEY_free(key_);
}

std::string TestSigner::publicKeyHex() const
{
    // A raw Ed25519 public key is 32 bytes, so the result has 64 hex digits.
    unsigned char raw[32];
    size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key_, raw, &length) != 1)
        throw std::runtime_error("cannot read the public key");
    return hex(raw, length);
}

std::string TestSigner::signHex(const std::string& message) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::vector<unsigned char> signature(64);
    size_t length = signature.size();
    // Ed25519 does its own hashing, so the digest stays null and the message is signed in one
    // call. The length goes in as the buffer's 64 bytes and comes back as the bytes written.
    bool ok = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_) == 1 &&
              EVP_DigestSign(context, signature.data(), &length,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    EVP_MD_CTX_free(context);
    if (!ok)
        throw std::runtime_error("cannot sign");
    return hex(signature.data(), length);
}

void TestSigner::writePrivateKey(const std::filesystem::path& file) const
{
    FILE* out = std::fopen(file.c_str(), "w");
    if (!out)
        throw std::runtime_error("cannot write the key file");
    // With no cipher and no passphrase the key is written unencrypted, so a script can read it
    // without a prompt.
    bool ok = PEM_write_PrivateKey(out, key_, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(out);
    if (!ok)
        throw std::runtime_error("cannot write the key");
}

}  // namespace vt::test
