#include "service/TokenStore.h"

#include "service/AtomicFile.h"

#include <openssl/rand.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vt {

namespace {

std::filesystem::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

// The folder and its missing parents, new ones made 0700.
bool makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A version-4 UUID in its canonical upper-case text.
std::optional<std::string> newUuid() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return std::nullopt;
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return std::string(text);
}

// Trims Unicode white space and line ends at both ends; nothing when the
// bytes are not valid UTF-8.
std::optional<std::string> trimmedUtf8(const std::string& bytes) {
    const auto* text = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t first = -1;
    int32_t end = 0;
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(text, i, length, c);
        if (c < 0) return std::nullopt;
        if (!u_isUWhiteSpace(c)) {
            if (first < 0) first = start;
            end = i;
        }
    }
    if (first < 0) return std::string();
    return bytes.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first));
}

// The whole content of a regular file of this user; nothing for anything else
// or on any error. Opened without blocking and without following a link, so a
// FIFO or a link put in the token's place is refused rather than waited on.
std::optional<std::string> readOwnRegularFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> content;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
        content.emplace();
        char buffer[4096];
        while (true) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                content.reset();
                break;
            }
            if (got == 0) break;
            content->append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return content;
}

// Whether the folder (followed, if it is a link) belongs to this user: a
// token found in somebody else's folder could have been planted there.
bool isOwnFolder(const std::filesystem::path& folder) {
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

}  // namespace

TokenStore::TokenStore(std::optional<std::filesystem::path> directory)
    : directory_(directory ? std::move(*directory) : defaultDirectory()) {}

std::filesystem::path TokenStore::defaultDirectory() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome == '/') return std::filesystem::path(dataHome) / "Vellumtide";
    return homeDirectory() / ".local" / "share" / "Vellumtide";
}

std::optional<std::string> TokenStore::read() const {
    if (!isOwnFolder(directory_)) return std::nullopt;
    const auto bytes = readOwnRegularFile(tokenFile());
    if (!bytes) return std::nullopt;
    auto token = trimmedUtf8(*bytes);
    if (!token || token->empty()) return std::nullopt;
    return token;
}

bool TokenStore::save(std::string_view token) const {
    if (!makeFolders(directory_) || ::chmod(directory_.c_str(), 0700) != 0) return false;
    const auto uuid = newUuid();
    if (!uuid) return false;
    // Renaming over the old file replaces it in one step, so a concurrent
    // reader never finds the token missing (which would sign the user out).
    return AtomicFile::replace(tokenFile(), token, ".token-" + *uuid);
}

void TokenStore::deleteToken() const {
    ::unlink(tokenFile().c_str());
}

}  // namespace vt
