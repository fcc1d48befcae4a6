/*
 * Builds a small chain of trust with OpenSSL: two fresh keys, a self-signed CA, and a server
 * certificate signed with the CA's key. Both certificates follow one order: names and extensions
 * first, the signature last, because it covers them. The object owns the keys and certificates, so
 * pointers from the accessors are valid only while it lives.
 */
#include "support/TestCertificates.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace vt::test {

namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

EVP_PKEY* newKey() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    check(key != nullptr, "key generation");
    return key;
}

// The context carries both certificates because some values are computed from them: "hash" from
// the subject's key, "keyid" from the issuer's key identifier. X509_add_ext stores a copy, so the
// extension is freed here before check can throw.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    check(added, "adding extension");
}

X509* newCertificate(const char* commonName, EVP_PKEY* key, long serial) {
    X509* cert = X509_new();
    check(cert != nullptr, "certificate");
    // Versions count from 0, so 2 means X.509 v3, which extensions need.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Starting an hour back keeps the certificate valid for a clock that runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName), -1,
                               -1, 0);
    return cert;
}

}  // namespace

TestCertificates::TestCertificates(const std::vector<std::string>& dnsNames) {
    caKey_ = newKey();
    serverKey_ = newKey();

    ca_ = newCertificate("Vellumtide Test CA", caKey_, 1);
    X509_set_issuer_name(ca_, X509_get_subject_name(ca_));
    addExtension(ca_, ca_, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca_, ca_, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Must be in place before the server's "keyid" below, which is copied from it.
    addExtension(ca_, ca_, NID_subject_key_identifier, "hash");
    check(X509_sign(ca_, caKey_, EVP_sha256()) > 0, "signing the CA");

    std::string names;
    for (const auto& dnsName : dnsNames) names += "DNS:" + dnsName + ",";
    names += "IP:127.0.0.1";
    server_ = newCertificate(dnsNames.empty() ? "localhost" : dnsNames.front().c_str(), serverKey_, 2);
    X509_set_issuer_name(server_, X509_get_subject_name(ca_));
    addExtension(server_, ca_, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server_, ca_, NID_key_usage, "critical,digitalSignature");
    addExtension(server_, ca_, NID_ext_key_usage, "serverAuth");
    addExtension(server_, ca_, NID_subject_key_identifier, "hash");
    addExtension(server_, ca_, NID_authority_key_identifier, "keyid");
    addExtension(server_, ca_, NID_subject_alt_name, names.c_str());
    check(X509_sign(server_, caKey_, EVP_sha256()) > 0, "signing the server certificate");
}

TestCertificates::~TestCertificates() {
    X509_free(server_);
    X509_free(ca_);
    EVP_PKEY_free(serverKey_);
    EVP_PKEY_free(caKey_);
}

void TestCertificates::writeCaPem(const std::filesystem::path& file) const {
    FILE* out = std::fopen(file.c_str(), "wb");
    check(out != nullptr, "opening the CA file");
    const bool written = PEM_write_X509(out, ca_) == 1;
    // The file is closed even after a failed write, and the result of fclose counts because
    // buffered bytes may reach the file only then.
    check(std::fclose(out) == 0 && written, "writing the CA file");
}

}  // namespace vt::test
