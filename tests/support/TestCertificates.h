#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace vt::test {

// A throw-away certificate authority and one server certificate it signed,
// made fresh in memory for a test run (P-256 keys, valid for a day).
class TestCertificates {
public:
    // dnsNames become the server certificate's subject alternative names
    // (wildcards such as "*.vellumtide.test" allowed); 127.0.0.1 is always added.
    explicit TestCertificates(const std::vector<std::string>& dnsNames);
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    X509* caCertificate() const { return ca_; }
    X509* serverCertificate() const { return server_; }
    EVP_PKEY* serverKey() const { return serverKey_; }

    // Writes the CA certificate as PEM, for clients that must trust it.
    void writeCaPem(const std::filesystem::path& file) const;

private:
    EVP_PKEY* caKey_ = nullptr;
    EVP_PKEY* serverKey_ = nullptr;
    X509* ca_ = nullptr;
    X509* server_ = nullptr;
};

}  // namespace vt::test
