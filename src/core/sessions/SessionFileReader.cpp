#include "sessions/SessionFileReader.h"

#include "sessions/SessionIdentityError.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>

namespace vt {

namespace {

[[noreturn]] void unreadable() { throw SessionIdentityError(SessionIdentityError::Code::unreadable); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A growable byte window over the file: [begin, end) holds bytes not yet
// handed on as complete lines.
class Sha256 {
public:
    Sha256() : ctx_(EVP_MD_CTX_new()) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) unreadable();
    }
    ~Sha256() { EVP_MD_CTX_free(ctx_); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const char* data, size_t size) {
        if (EVP_DigestUpdate(ctx_, data, size) != 1) unreadable();
    }
    std::array<uint8_t, 32> finish() {
        std::array<uint8_t, 32> digest{};
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(ctx_, digest.data(), &length) != 1 || length != digest.size()) unreadable();
        return digest;
    }

private:
    EVP_MD_CTX* ctx_;
};

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using Bytes = std::unique_ptr<char, FreeDeleter>;

class LineBuffer {
public:
    // Each thread keeps its buffer between reads, so that reading many files
    // does not map and unmap a fresh buffer each time; one grown for a huge
    // line is let go afterwards.
    LineBuffer() {
        if (spare_) {
            data_ = std::move(spare_);
            capacity_ = spareCapacity_;
        } else {
            allocate(SessionFileReader::kChunkSize);
        }
    }
    ~LineBuffer() {
        if (data_ && capacity_ <= kKeptCapacity) {
            spare_ = std::move(data_);
            spareCapacity_ = capacity_;
        }
    }
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

    // Makes room for at least one chunk after `end`, moving the pending
    // partial line to the front and growing when it fills the buffer.
    void reserveChunk() {
        if (capacity_ - end_ >= SessionFileReader::kChunkSize) return;
        const size_t pending = end_ - begin_;
        if (begin_ > 0) std::memmove(data_.get(), data_.get() + begin_, pending);
        scan_ -= begin_;
        begin_ = 0;
        end_ = pending;
        if (capacity_ - pending < SessionFileReader::kChunkSize) {
            // A line longer than the buffer. Doubling keeps one huge line at
            // a small multiple of its size, and realloc moves large blocks
            // without copying them.
            allocate(std::max(capacity_ * 2, pending + SessionFileReader::kChunkSize));
        }
    }

    char* writePointer() { return data_.get() + end_; }
    size_t writable() const { return capacity_ - end_; }
    void commit(size_t count) { end_ += count; }

    // Hands on every complete line found in the bytes not yet scanned.
    void emitLines(const SessionFileReader::LineHandler& onLine) {
        while (scan_ < end_) {
            const void* lf = std::memchr(data_.get() + scan_, '\n', end_ - scan_);
            if (!lf) {
                scan_ = end_;
                return;
            }
            const size_t lineEnd = static_cast<size_t>(static_cast<const char*>(lf) - data_.get()) + 1;
            onLine(std::string_view(data_.get() + begin_, lineEnd - begin_));
            begin_ = scan_ = lineEnd;
        }
    }

    // The last line, when the file does not end with LF.
    void emitRest(const SessionFileReader::LineHandler& onLine) {
        if (end_ > begin_) onLine(std::string_view(data_.get() + begin_, end_ - begin_));
        begin_ = scan_ = end_;
    }

private:
    // The padding after `capacity` bytes is what lets every line, the last
    // one in the buffer included, be followed by kLinePadding readable bytes.
    void allocate(size_t capacity) {
        char* grown = static_cast<char*>(std::realloc(data_.get(), capacity + SessionFileReader::kLinePadding));
        if (!grown) throw std::bad_alloc();
        data_.release();
        data_.reset(grown);
        std::memset(grown + capacity, 0, SessionFileReader::kLinePadding);
        capacity_ = capacity;
    }

    static constexpr size_t kKeptCapacity = 4 * SessionFileReader::kChunkSize;
    static thread_local Bytes spare_;
    static thread_local size_t spareCapacity_;

    Bytes data_;
    size_t capacity_ = 0;
    size_t begin_ = 0;
    size_t scan_ = 0;
    size_t end_ = 0;
};

thread_local Bytes LineBuffer::spare_;
thread_local size_t LineBuffer::spareCapacity_ = 0;

}  // namespace

SessionFileReader::Result SessionFileReader::read(const std::filesystem::path& file, const LineHandler& onLine) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) unreadable();
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) unreadable();
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // Read what the file held when it was opened; bytes appended meanwhile
    // belong to a later read, and a file cut short simply ends earlier.
    const auto limit = static_cast<uint64_t>(info.st_size);
    Sha256 hash;
    LineBuffer buffer;
    uint64_t offset = 0;
    while (offset < limit) {
        buffer.reserveChunk();
        const size_t want = static_cast<size_t>(
            std::min<uint64_t>(std::min(buffer.writable(), kChunkSize), limit - offset));
        const ssize_t got = ::pread(fd.get(), buffer.writePointer(), want, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            unreadable();
        }
        if (got == 0) break;
        hash.update(buffer.writePointer(), static_cast<size_t>(got));
        buffer.commit(static_cast<size_t>(got));
        offset += static_cast<uint64_t>(got);
        buffer.emitLines(onLine);
    }
    buffer.emitRest(onLine);
    return Result{hash.finish(), static_cast<int64_t>(offset)};
}

}  // namespace vt
