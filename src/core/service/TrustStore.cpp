#include "service/TrustStore.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>

namespace vt {

namespace {

constexpr std::array files{
    "/etc/ssl/certs/ca-certificates.crt",                // Debian, Ubuntu, Arch, Gentoo
    "/etc/pki/tls/certs/ca-bundle.crt",                  // Fedora, RHEL
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem", // RHEL 7 and later, CentOS
    "/etc/ssl/ca-bundle.pem",                            // openSUSE, SLES
    "/etc/ssl/cert.pem",                                 // Alpine, Void
    "/etc/pki/tls/cacert.pem",                           // OpenELEC
};

constexpr std::array folders{
    "/etc/ssl/certs",                // Debian, Ubuntu, openSUSE (hashed)
    "/etc/pki/tls/certs",            // Fedora, RHEL
    "/var/lib/ca-certificates/pem",  // openSUSE
};

bool isFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool isFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// SSL_CERT_DIR may join several folders with ':', as OpenSSL reads it.
bool namesAFolder(const std::string& list) {
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start && isFolder(list.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

const std::span<const char* const> TrustStore::wellKnownFiles = files;
const std::span<const char* const> TrustStore::wellKnownFolders = folders;

std::string TrustStore::searched() {
    std::string text = "SSL_CERT_FILE, SSL_CERT_DIR";
    for (const char* place : files) text += std::string(", ") + place;
    for (const char* place : folders) text += std::string(", ") + place;
    return text;
}

TrustStore TrustStore::find(const Environment& environment, std::span<const char* const> fileCandidates,
                            std::span<const char* const> folderCandidates) {
    // The variables OpenSSL itself reads: what the user or the system names
    // comes first (a list of folders is passed on as it stands).
    TrustStore named;
    if (const std::string file = environment("SSL_CERT_FILE"); isFile(file)) named.file = file;
    if (const std::string folder = environment("SSL_CERT_DIR"); namesAFolder(folder)) named.folder = folder;
    if (named.found()) return named;

    for (const char* place : fileCandidates)
        if (isFile(place)) return {place, {}};
    for (const char* place : folderCandidates)
        if (isFolder(place)) return {{}, place};
    return {};
}

const TrustStore& TrustStore::system() {
    static const TrustStore store = find([](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    });
    return store;
}

}  // namespace vt
