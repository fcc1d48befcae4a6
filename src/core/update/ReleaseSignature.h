#pragma once

#include <string>
#include <vector>

namespace vt {

// The maker signs, with an offline Ed25519 key, one fixed statement per
// release naming the application id, the version, the platform the program
// was built for and the archive's SHA-256.
// The running build trusts the public keys it was built with and nothing else,
// so a release that verifies comes from the same maker as this build.
class ReleaseSignature {
public:
    // The exact bytes that are signed; scripts/release writes the same text.
    static std::string statement(const std::string& applicationId, const std::string& version,
                                 const std::string& platform, const std::string& sha256Hex);

    // The platform this build runs on, as releases name it: "linux-" and the
    // machine name uname(1) gives ("linux-x86_64", "linux-aarch64").
    static std::string platform();

    // A key this build may trust: 64 hex digits that are not one of the
    // small-order points (the identity among them), under which one
    // signature would verify for every statement.
    static bool isUsableKey(const std::string& publicKeyHex);

    // True when `signatureHex` (64 bytes in hexadecimal) is a valid signature
    // of `message` under one of `publicKeysHex` (raw 32-byte keys in hex);
    // keys that are not usable are never tried.
    static bool verify(const std::string& message, const std::string& signatureHex,
                       const std::vector<std::string>& publicKeysHex);

    // The keys of a comma-separated list, blanks around each removed.
    static std::vector<std::string> parseKeyList(const std::string& commaSeparated);

    // The keys this build trusts (the usable keys of the VT_UPDATE_PUBKEYS
    // build setting, which the build also checks when it is configured).
    static std::vector<std::string> buildKeys();
};

}  // namespace vt
