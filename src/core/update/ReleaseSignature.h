#pragma once

#include <string>
#include <vector>

namespace vt {

// The maker signs, with an offline Ed25519 key, one fixed statement per
// release naming the application id, the version and the archive's SHA-256.
// The running build trusts the public keys it was built with and nothing else,
// so a release that verifies comes from the same maker as this build.
class ReleaseSignature {
public:
    // The exact bytes that are signed; scripts/release writes the same text.
    static std::string statement(const std::string& applicationId, const std::string& version,
                                 const std::string& sha256Hex);

    // True when `signatureHex` (64 bytes in hexadecimal) is a valid signature
    // of `message` under one of `publicKeysHex` (raw 32-byte keys in hex).
    static bool verify(const std::string& message, const std::string& signatureHex,
                       const std::vector<std::string>& publicKeysHex);

    // The keys of a comma-separated list, blanks around each removed.
    static std::vector<std::string> parseKeyList(const std::string& commaSeparated);

    // The keys this build trusts (the VT_UPDATE_PUBKEYS build setting).
    static std::vector<std::string> buildKeys();
};

}  // namespace vt
