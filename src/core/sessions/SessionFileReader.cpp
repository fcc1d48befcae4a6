#include "sessions/SessionFileReader.h"

#include "sessions/SessionIdentityError.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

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

// The bytes of a line buffer: from malloc while small; above kMappedFrom an
// anonymous mapping of their own, grown by mremap. A huge line then costs its
// pages once: growing never copies, and letting go gives every page back at
// once (freed heap memory can stay resident and count against the read).
class Bytes {
public:
    static constexpr size_t kMappedFrom = 1 << 20;

    Bytes() = default;
    ~Bytes() { reset(); }
    Bytes(Bytes&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    Bytes& operator=(Bytes&& other) noexcept {
        if (this != &other) {
            reset();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;

    char* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

    // Grows (or first makes) the block to `size` bytes, keeping the first
    // `used` ones; throws std::bad_alloc.
    void resize(size_t size, size_t used) {
        if (size <= kMappedFrom && !isMapped()) {
            char* grown = static_cast<char*>(std::realloc(data_, size));
            if (!grown) throw std::bad_alloc();
            data_ = grown;
        } else if (isMapped()) {
            void* grown = ::mremap(data_, pages(size_), pages(size), MREMAP_MAYMOVE);
            if (grown == MAP_FAILED) throw std::bad_alloc();
            data_ = static_cast<char*>(grown);
        } else {
            void* mapped = ::mmap(nullptr, pages(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED) throw std::bad_alloc();
            if (data_) std::memcpy(mapped, data_, used);
            std::free(data_);
            data_ = static_cast<char*>(mapped);
        }
        size_ = size;
    }

private:
    bool isMapped() const { return data_ && size_ > kMappedFrom; }
    static size_t pages(size_t size) {
        static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        return (size + page - 1) / page * page;
    }
    void reset() {
        if (!data_) return;
        if (isMapped()) {
            ::munmap(data_, pages(size_));
        } else {
            std::free(data_);
        }
        data_ = nullptr;
        size_ = 0;
    }

    char* data_ = nullptr;
    size_t size_ = 0;  // as asked for
};

// Hashes on a thread of its own while the reading thread parses: each chunk
// is handed over as soon as it is read and hashed while its lines are parsed,
// and the reader waits for the hash before it moves or overwrites the bytes.
// One companion per reading thread, started on its first large file.
class HashCompanion {
public:
    static HashCompanion& forThisThread() {
        thread_local HashCompanion companion;
        return companion;
    }

    HashCompanion(const HashCompanion&) = delete;
    HashCompanion& operator=(const HashCompanion&) = delete;
    ~HashCompanion() {
        if (!worker_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    void start() {
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
        hash_.emplace();
        failed_ = false;
    }

    // Hashes [data, data + size) meanwhile; the bytes must stay put until wait().
    void hash(const char* data, size_t size) {
        {
            std::lock_guard lock(mutex_);
            pending_ = {data, size};
        }
        wake_.notify_all();
    }

    // Returns once the bytes handed over are hashed.
    void wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return pending_.empty(); });
    }

    std::array<uint8_t, 32> finish() {
        wait();
        if (failed_) unreadable();
        return hash_->finish();
    }

private:
    HashCompanion() = default;

    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (stopping_) return;
            const std::string_view bytes = pending_;
            lock.unlock();
            try {
                hash_->update(bytes.data(), bytes.size());
            } catch (const SessionIdentityError&) {
                failed_ = true;  // read by finish() after the hand-back below
            }
            lock.lock();
            pending_ = {};
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::string_view pending_;
    bool stopping_ = false;
    bool failed_ = false;
    std::optional<Sha256> hash_;
    std::thread worker_;
};

// Hashing for one read: inline for a small file, where handing over would
// cost more than it saves; on the companion otherwise, so that even a file of
// one chunk (most are) is hashed while it is parsed. The destructor waits for
// the companion, so no bytes are hashed after the read unwinds.
class ReadHash {
public:
    static constexpr uint64_t kCompanionFrom = 32 * 1024;

    explicit ReadHash(uint64_t fileSize)
        : companion_(fileSize > kCompanionFrom ? &HashCompanion::forThisThread() : nullptr) {
        if (companion_) companion_->start();
    }
    ~ReadHash() {
        if (companion_) companion_->wait();
    }
    ReadHash(const ReadHash&) = delete;
    ReadHash& operator=(const ReadHash&) = delete;

    void hash(const char* data, size_t size) {
        if (companion_) {
            companion_->hash(data, size);
        } else {
            inline_.update(data, size);
        }
    }
    // Before the bytes handed over move or change.
    void settle() {
        if (companion_) companion_->wait();
    }
    std::array<uint8_t, 32> finish() { return companion_ ? companion_->finish() : inline_.finish(); }

private:
    HashCompanion* companion_;
    Sha256 inline_;
};

// A growable byte window over the file: [begin, end) holds bytes not yet
// handed on as complete lines.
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
        data_.resize(capacity + SessionFileReader::kLinePadding, end_);
        std::memset(data_.get() + capacity, 0, SessionFileReader::kLinePadding);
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
    LineBuffer buffer;
    ReadHash hash(limit);
    uint64_t offset = 0;
    while (offset < limit) {
        hash.settle();
        buffer.reserveChunk();
        const size_t want = static_cast<size_t>(
            std::min<uint64_t>(std::min(buffer.writable(), kChunkSize), limit - offset));
        const ssize_t got = ::pread(fd.get(), buffer.writePointer(), want, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            unreadable();
        }
        if (got == 0) break;
        hash.hash(buffer.writePointer(), static_cast<size_t>(got));
        buffer.commit(static_cast<size_t>(got));
        offset += static_cast<uint64_t>(got);
        buffer.emitLines(onLine);
    }
    buffer.emitRest(onLine);
    return Result{hash.finish(), static_cast<int64_t>(offset)};
}

}  // namespace vt
