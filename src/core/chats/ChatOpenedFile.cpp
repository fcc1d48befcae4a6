#include "chats/ChatOpenedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace vt {

std::optional<ChatOpenedFile> ChatOpenedFile::open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::shared_ptr<const int> descriptor(new int(fd), [](const int* held) {
        ::close(*held);
        delete held;
    });
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
    return ChatOpenedFile(std::move(descriptor), static_cast<uint64_t>(st.st_size));
}

uint64_t ChatOpenedFile::dataBytes() const {
    // lseek moves the descriptor's position, which no reader uses: they pread.
    const auto end = static_cast<off_t>(size_);
    uint64_t data = 0;
    for (off_t at = 0; at < end;) {
        const off_t start = ::lseek(*descriptor_, at, SEEK_DATA);
        if (start < 0 && errno == ENXIO) break;  // a hole to the end
        if (start < 0) return size_;
        if (start >= end) break;
        const off_t hole = ::lseek(*descriptor_, start, SEEK_HOLE);
        if (hole < 0) return size_;
        data += static_cast<uint64_t>(std::min(hole, end) - start);
        at = hole;
    }
    return data;
}

size_t ChatOpenedFile::fill(uint64_t offset, char* buffer, size_t length, bool& failed) const {
    failed = false;
    if (offset >= size_) return 0;
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(length, size_ - offset));
    size_t filled = 0;
    // pread leaves no position behind: each reader keeps its own.
    while (filled < wanted) {
        const ssize_t n = ::pread(*descriptor_, buffer + filled, wanted - filled, static_cast<off_t>(offset + filled));
        if (n < 0 && errno == EINTR) continue;
        failed = n < 0;
        if (n <= 0) break;
        filled += static_cast<size_t>(n);
    }
    return filled;
}

size_t ChatOpenedFile::readAt(uint64_t offset, char* buffer, size_t length) const {
    bool failed = false;
    const size_t n = fill(offset, buffer, length, failed);
    if (failed) throw std::runtime_error("the file cannot be read");
    return n;
}

std::string ChatOpenedFile::readAt(uint64_t offset, size_t length) const {
    std::string out(static_cast<size_t>(std::min<uint64_t>(length, offset < size_ ? size_ - offset : 0)), '\0');
    bool failed = false;
    out.resize(fill(offset, out.data(), out.size(), failed));
    return out;
}

}  // namespace vt
