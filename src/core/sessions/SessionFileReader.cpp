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
#include <vector>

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
        if (!ctx_ || EVP_DigestInit_ex(ctx_, algorithm(), nullptr) != 1) unreadable();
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
    // Looking the algorithm up takes a lock that every reading thread would
    // share for each file: it is looked up once.
    static const EVP_MD* algorithm() {
        static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return fetched ? fetched : EVP_sha256();
    }

    EVP_MD_CTX* ctx_;
};

// ThreadSanitizer does not see mremap: the accesses it recorded at a moved
// mapping's old place stay there, and when another thread's buffer later
// lands on those pages, the old writes of a companion look like races with
// it. Under it a mapping grows by a new one and a copy instead.
#if defined(__SANITIZE_THREAD__)
constexpr bool kRemapGrows = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kRemapGrows = false;
#else
constexpr bool kRemapGrows = true;
#endif
#else
constexpr bool kRemapGrows = true;
#endif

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
        } else if (isMapped() && kRemapGrows) {
            void* grown = ::mremap(data_, pages(size_), pages(size), MREMAP_MAYMOVE);
            if (grown == MAP_FAILED) throw std::bad_alloc();
            data_ = static_cast<char*>(grown);
        } else {
            void* mapped = ::mmap(nullptr, pages(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED) throw std::bad_alloc();
            if (data_) std::memcpy(mapped, data_, used);
            if (isMapped()) {
                ::munmap(data_, pages(size_));
            } else {
                std::free(data_);
            }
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

// Reads ahead of the parsing thread, on a thread of its own, and hashes what
// it read: the kernel's copy and the hash of each piece of a file happen
// while the lines of the pieces before it are parsed. It fills the room it is
// given piece by piece; the parsing thread sees each piece as soon as it has
// landed, and moves or frees the bytes only once the fill is over. One per
// read under way on a thread (see ReadAheadLease), started on its first
// larger file.
class ReadAhead {
public:
    ReadAhead() = default;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead() {
        if (!worker_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    // A new file, read up to `limit` bytes; the parsing thread has read the
    // first `readHere` itself.
    void begin(int fd, uint64_t limit, uint64_t readHere) {
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
        hash_.emplace();
        fd_ = fd;
        limit_ = limit;
        offset_ = readHere;
        failed_ = false;
        atEnd_ = readHere >= limit;
    }

    // Reads on from where the last fill stopped into [to, to + room). The
    // `readHere` bytes right before `to`, read by the parsing thread, are
    // hashed first.
    void fill(char* to, size_t room, size_t readHere = 0) {
        {
            std::lock_guard lock(mutex_);
            to_ = to;
            room_ = room;
            landed_ = 0;
            unhashed_ = to - readHere;
            cancelled_ = false;
            active_ = (!atEnd_ && room > 0) || readHere > 0;
        }
        wake_.notify_all();
    }

    struct Progress {
        size_t landed;  // bytes of this fill that may be read
        bool over;      // nothing more will be written: the bytes may move
    };
    // Waits until more than `seen` bytes of the fill have landed, or it is over.
    Progress wait(size_t seen) {
        std::unique_lock lock(mutex_);
        landedOrIdle_.wait(lock, [&] { return landed_ > seen || !active_; });
        return {landed_, !active_};
    }

    // Stops the fill after the piece in hand; returns once nothing is written.
    void cancel() {
        std::unique_lock lock(mutex_);
        cancelled_ = true;
        landedOrIdle_.wait(lock, [this] { return !active_; });
    }

    // Both only once a fill is over.
    bool atEnd() const { return atEnd_ || failed_; }
    uint64_t offset() const { return offset_; }
    std::array<uint8_t, 32> finish() {
        if (failed_) unreadable();
        return hash_->finish();
    }

private:
    static constexpr size_t kPiece = 64 * 1024;
    static constexpr size_t kReadAhead = 2 * kPiece;

    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return stopping_ || active_; });
            if (stopping_) return;
            if (cancelled_) {
                idle();
                continue;
            }
            const size_t want = atEnd_ ? 0
                                       : static_cast<size_t>(std::min<uint64_t>(std::min(kPiece, room_ - landed_),
                                                                                limit_ - offset_));
            const char* from = unhashed_;
            const size_t unhashed = static_cast<size_t>(to_ + landed_ - from);
            // Reading stays a little ahead of hashing, so that the parser
            // seldom waits for a piece while one is being hashed.
            if (want > 0 && unhashed < kReadAhead) {
                char* to = to_ + landed_;
                const uint64_t at = offset_;
                lock.unlock();
                ssize_t got;
                do {
                    got = ::pread(fd_, to, want, static_cast<off_t>(at));
                } while (got < 0 && errno == EINTR);
                lock.lock();
                if (got < 0) {
                    failed_ = true;
                    atEnd_ = true;
                    idle();
                    continue;
                }
                if (got == 0) atEnd_ = true;  // a file cut short simply ends here
                landed_ += static_cast<size_t>(got);
                offset_ += static_cast<uint64_t>(got);
                landedOrIdle_.notify_all();
                continue;
            }
            if (unhashed > 0) {
                // In file order, while the parser may already be on these
                // bytes; the fill stays active meanwhile, so they cannot
                // move under the hash.
                const size_t count = std::min(unhashed, kPiece);
                lock.unlock();
                bool hashed = true;
                try {
                    hash_->update(from, count);
                } catch (const SessionIdentityError&) {
                    hashed = false;
                }
                lock.lock();
                unhashed_ = from + count;
                if (!hashed) {
                    failed_ = true;
                    atEnd_ = true;
                    idle();
                }
                continue;
            }
            atEnd_ = atEnd_ || offset_ == limit_;
            idle();
        }
    }

    // With the lock held.
    void idle() {
        active_ = false;
        landedOrIdle_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable landedOrIdle_;
    bool stopping_ = false;
    // The current fill, under the lock; the file's figures are written by
    // the worker only while a fill is active and read by the parsing thread
    // only once it is over.
    bool active_ = false;
    bool cancelled_ = false;
    char* to_ = nullptr;
    size_t room_ = 0;
    size_t landed_ = 0;
    const char* unhashed_ = nullptr;
    int fd_ = -1;
    uint64_t limit_ = 0;
    uint64_t offset_ = 0;
    bool failed_ = false;
    bool atEnd_ = false;
    std::optional<Sha256> hash_;
    std::thread worker_;
};

// The companion of one read. A read keeps its thread's companion busy until
// it ends, and its line handler may start another read on the same thread (a
// handler that reads a file it names, say): that one takes a companion of its
// own, one per depth, kept like the first for later reads.
class ReadAheadLease {
public:
    ReadAheadLease() {
        if (companions_.size() == depth_) companions_.push_back(std::make_unique<ReadAhead>());
        ahead_ = companions_[depth_++].get();
    }
    ~ReadAheadLease() { --depth_; }
    ReadAheadLease(const ReadAheadLease&) = delete;
    ReadAheadLease& operator=(const ReadAheadLease&) = delete;
    ReadAhead& get() const { return *ahead_; }

private:
    static thread_local std::vector<std::unique_ptr<ReadAhead>> companions_;
    static thread_local size_t depth_;
    ReadAhead* ahead_;
};

thread_local std::vector<std::unique_ptr<ReadAhead>> ReadAheadLease::companions_;
thread_local size_t ReadAheadLease::depth_ = 0;

// Stops the read-ahead of a read that unwinds before its last fill is over,
// so that no byte lands in a buffer given up.
class ReadAheadScope {
public:
    explicit ReadAheadScope(ReadAhead& ahead) : ahead_(ahead) {}
    ~ReadAheadScope() { ahead_.cancel(); }
    ReadAheadScope(const ReadAheadScope&) = delete;
    ReadAheadScope& operator=(const ReadAheadScope&) = delete;

private:
    ReadAhead& ahead_;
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
            allocate(kKeptCapacity);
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

    // Hands on every complete line found in the bytes not yet scanned, but
    // only those followed by `settled` bytes that will not change while the
    // line is looked at (bytes may still land after the end).
    void emitLines(const SessionFileReader::LineHandler& onLine, size_t settled = 0) {
        while (scan_ < end_) {
            const void* lf = std::memchr(data_.get() + scan_, '\n', end_ - scan_);
            if (!lf) {
                scan_ = end_;
                return;
            }
            const size_t lineEnd = static_cast<size_t>(static_cast<const char*>(lf) - data_.get()) + 1;
            if (lineEnd + settled > end_) {
                scan_ = lineEnd - 1;
                return;
            }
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

namespace {

// A small file: read and hashed on the parsing thread, where handing over
// would cost more than it saves.
SessionFileReader::Result readHere(int fd, uint64_t limit, const SessionFileReader::LineHandler& onLine) {
    LineBuffer buffer;
    Sha256 hash;
    uint64_t offset = 0;
    while (offset < limit) {
        buffer.reserveChunk();
        const size_t want = static_cast<size_t>(
            std::min<uint64_t>(std::min(buffer.writable(), SessionFileReader::kChunkSize), limit - offset));
        const ssize_t got = ::pread(fd, buffer.writePointer(), want, static_cast<off_t>(offset));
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
    return {hash.finish(), static_cast<int64_t>(offset)};
}

// A larger file: read and hashed ahead on the companion thread. Its first
// piece is read here, so that parsing starts at once. Each fill takes the
// room left in the buffer; lines are handed on as pieces land, and once the
// fill is over the pending partial line moves to the front.
SessionFileReader::Result readAhead(int fd, uint64_t limit, const SessionFileReader::LineHandler& onLine) {
    constexpr size_t kFirstPiece = 16 * 1024;
    LineBuffer buffer;
    buffer.reserveChunk();
    ssize_t first;
    do {
        first = ::pread(fd, buffer.writePointer(), std::min<uint64_t>(kFirstPiece, limit), 0);
    } while (first < 0 && errno == EINTR);
    if (first < 0) unreadable();
    buffer.commit(static_cast<size_t>(first));
    const ReadAheadLease lease;
    ReadAhead& ahead = lease.get();
    ahead.begin(fd, limit, static_cast<uint64_t>(first));
    const ReadAheadScope scope(ahead);  // after the buffer: stops before it goes
    size_t readHere = static_cast<size_t>(first);
    while (true) {
        ahead.fill(buffer.writePointer(), buffer.writable(), readHere);
        readHere = 0;
        buffer.emitLines(onLine, SessionFileReader::kLinePadding);
        size_t seen = 0;
        while (true) {
            const ReadAhead::Progress progress = ahead.wait(seen);
            buffer.commit(progress.landed - seen);
            seen = progress.landed;
            buffer.emitLines(onLine, progress.over ? 0 : SessionFileReader::kLinePadding);
            if (progress.over) break;
        }
        if (ahead.atEnd()) break;
        buffer.reserveChunk();
    }
    const std::array<uint8_t, 32> digest = ahead.finish();  // throws when a read failed
    buffer.emitRest(onLine);
    return {digest, static_cast<int64_t>(ahead.offset())};
}

// Files up to this size are read on the parsing thread alone.
constexpr uint64_t kReadAheadFrom = 32 * 1024;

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
    return limit > kReadAheadFrom ? readAhead(fd.get(), limit, onLine) : readHere(fd.get(), limit, onLine);
}

}  // namespace vt
