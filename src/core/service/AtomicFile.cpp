/*
 * Writes a file by filling a sibling and renaming it, since a rename is atomic only within one
 * file system. Failures come back as false, except that the result of the final folder flush is
 * ignored.
 */
#include "service/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace vt {

namespace {

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // write may take fewer bytes than asked: of 10 bytes it may take 4, and the next round
        // sends the other 6.
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Makes the rename itself durable; a failure here loses nothing already written.
void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool AtomicFile::replace(const std::filesystem::path& target, std::string_view bytes,
                         const std::optional<std::string>& temporaryName) {
    const auto parent = target.parent_path();
    const auto folder = parent.empty() ? std::filesystem::path(".") : parent;
    std::string temporary;
    int fd = -1;
    if (temporaryName) {
        temporary = (folder / *temporaryName).string();
        // With O_EXCL an existing file of this name makes the open fail, and that file is left
        // untouched.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    } else {
        temporary = (folder / ("." + target.filename().string() + "-XXXXXX")).string();
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    }
    if (fd < 0) return false;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // Renaming over the old file replaces it in one step, so a concurrent
    // reader never finds it missing.
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

}  // namespace vt
