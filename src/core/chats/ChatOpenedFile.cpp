#include "chats/ChatOpenedFile.h"

#include "chats/ChatReadStopped.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace vt {

namespace {

// The seek of the files this thread opens, where a SeekScope set one.
thread_local std::shared_ptr<const ChatOpenedFile::Seek> scopedSeek;

// How much of a hole's first bytes are read to see that they are zeros.
constexpr size_t kHoleProbe = 4096;

}  // namespace

ChatOpenedFile::SeekScope::SeekScope(Seek seek) : previous_(std::move(scopedSeek)) {
    scopedSeek = std::make_shared<const Seek>(std::move(seek));
}

ChatOpenedFile::SeekScope::~SeekScope() { scopedSeek = std::move(previous_); }

std::optional<ChatOpenedFile> ChatOpenedFile::open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::shared_ptr<const int> descriptor(new int(fd), [](const int* held) {
        ::close(*held);
        delete held;
    });
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
    return ChatOpenedFile(std::move(descriptor), static_cast<uint64_t>(st.st_size), scopedSeek);
}

off_t ChatOpenedFile::seek(off_t offset, int whence) const {
    // lseek moves the descriptor's position, which no reader uses: they pread.
    return seek_ ? (*seek_)(*descriptor_, offset, whence) : ::lseek(*descriptor_, offset, whence);
}

bool ChatOpenedFile::readsAsHole(uint64_t offset, uint64_t end) const {
    char probe[kHoleProbe];
    bool failed = false;
    const size_t n = fill(offset, probe, static_cast<size_t>(std::min<uint64_t>(sizeof probe, end - offset)), failed);
    return !failed && std::all_of(probe, probe + n, [](char c) { return c == 0; });
}

uint64_t ChatOpenedFile::dataBytes(const std::stop_token& stop) const {
    // Each step must move on past data the file system names; a step that
    // does not, or an answer that contradicts itself or the bytes, leaves
    // the walk with nothing it can trust, so the whole size counts. Counting
    // too much costs a hostile file a larger share; counting too little
    // refuses a valid export as too large.
    const auto end = static_cast<off_t>(size_);
    uint64_t data = 0;
    for (off_t at = 0; at < end;) {
        ChatReadStopped::throwIfRequested(stop);
        const off_t start = seek(at, SEEK_DATA);
        const bool holeToEnd = start < 0 && errno == ENXIO;
        if (start < 0 && !holeToEnd) return size_;  // the system cannot tell
        if (!holeToEnd && start < at) return size_;
        // A hole from `at` on, to the next data or the end: it reads as zeros.
        const off_t holeEnd = holeToEnd ? end : std::min(start, end);
        if (holeEnd > at && !readsAsHole(static_cast<uint64_t>(at), static_cast<uint64_t>(holeEnd))) return size_;
        if (holeToEnd || start >= end) break;
        const off_t hole = seek(start, SEEK_HOLE);
        if (hole <= start) return size_;  // failed, or data that end where they begin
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
