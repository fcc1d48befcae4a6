#include "service/CorruptFile.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vt {

namespace {

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// Renames without ever replacing what is at `to`.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

std::optional<std::filesystem::path> CorruptFile::keepAside(const std::filesystem::path& file) {
    const std::string stem = file.string() + suffix + "-" + utcStamp();
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::filesystem::path aside = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
        if (renameNoReplace(file, aside)) return aside;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace vt
