#pragma once

#include <filesystem>
#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

namespace vt::test {

// A throw-away Ed25519 key pair, made fresh for each test that needs one.
class TestSigner {
public:
    TestSigner();
    ~TestSigner();
    TestSigner(const TestSigner&) = delete;
    TestSigner& operator=(const TestSigner&) = delete;

    std::string publicKeyHex() const;
    std::string signHex(const std::string& message) const;
    // The private key as PKCS#8 PEM, as scripts/release reads it.
    void writePrivateKey(const std::filesystem::path& file) const;

private:
    EVP_PKEY* key_ = nullptr;
};

}  // namespace vt::test
