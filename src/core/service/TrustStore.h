#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace vt {

// Where this system keeps the certificate authorities HTTPS trusts. The
// libcurl a release carries knows only the place of the system it was built
// on, so the store is looked for the way portable programs do: SSL_CERT_FILE
// and SSL_CERT_DIR when they name one, else the first of the major
// distributions' bundle files that exists, else the first of their
// certificate folders.
struct TrustStore {
    std::filesystem::path file;    // a PEM bundle (CURLOPT_CAINFO); empty: none
    std::filesystem::path folder;  // a hashed folder, or several joined by ':' (CURLOPT_CAPATH); empty: none

    bool found() const { return !file.empty() || !folder.empty(); }
    // The places looked at, in order, for a message that none was found.
    static std::string searched();

    // Debian/Ubuntu, Fedora/RHEL, RHEL 7+, openSUSE, Alpine, OpenELEC.
    static const std::span<const char* const> wellKnownFiles;
    // Debian/Ubuntu/openSUSE (hashed), Fedora/RHEL, openSUSE's own.
    static const std::span<const char* const> wellKnownFolders;

    using Environment = std::function<std::string(const char* name)>;
    // The store the environment and the given places name, as described above.
    static TrustStore find(const Environment& environment, std::span<const char* const> files = wellKnownFiles,
                           std::span<const char* const> folders = wellKnownFolders);
    // This process's store, looked for once (on first use) and kept.
    static const TrustStore& system();
};

}  // namespace vt
