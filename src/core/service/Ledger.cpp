#include "service/Ledger.h"

#include "service/AtomicFile.h"
#include "service/CorruptFile.h"
#include "service/TokenStore.h"
#include "text/JsonReader.h"
#include "text/JsonWriter.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

enum class ReadResult { Ok, Missing, Failed };

// The whole file when it is a regular file. Opened without blocking, so a
// FIFO put in its place fails instead of hanging the program.
ReadResult readWholeFile(const std::filesystem::path& file, std::string& out, struct stat& info) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadResult::Failed;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return ReadResult::Failed;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

// An exclusive advisory lock on a file of its own beside the ledger (the
// ledger itself is replaced by renames, so a lock on it would not hold).
// Without the lock file (a missing folder) the work goes on unlocked: the
// write then fails anyway and the entry stays in memory.
class LockFile {
public:
    explicit LockFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600)) {
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~LockFile() {
        if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
    }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // A count of the ledger's writes kept in the lock file, so that a process
    // knows exactly whether the ledger changed since it last looked (times
    // and inode numbers can repeat). Nothing without the lock file.
    std::optional<uint64_t> generation() const {
        uint64_t value = 0;
        if (fd_ < 0) return std::nullopt;
        const ssize_t got = ::pread(fd_, &value, sizeof value, 0);
        if (got == 0) return 0;
        if (got != static_cast<ssize_t>(sizeof value)) return std::nullopt;
        return value;
    }
    void advance(uint64_t generation) {
        if (fd_ < 0) return;
        const uint64_t next = generation + 1;
        if (::pwrite(fd_, &next, sizeof next, 0) != static_cast<ssize_t>(sizeof next)) {
            // A lost count only makes the next record read the file again.
            ::ftruncate(fd_, 0);
        }
    }

private:
    int fd_;
};

}  // namespace

std::filesystem::path Ledger::defaultFolder() {
    // The ledger lives beside the token file.
    return TokenStore::defaultDirectory();
}

std::shared_ptr<Ledger> Ledger::standard() {
    return inFolder(defaultFolder());
}

std::shared_ptr<Ledger> Ledger::inFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder.parent_path(), error);
        ::mkdir(folder.c_str(), 0700);
    }
    return std::make_shared<Ledger>(folder / fileName);
}

Ledger::Ledger(std::filesystem::path file) : file_(std::move(file)) {
    std::lock_guard guard(lock_);
    LockFile locked(lockFile());
    mergeFromDisk(locked.generation());
}

std::filesystem::path Ledger::lockFile() const {
    auto path = file_;
    path += lockSuffix;
    return path;
}

Ledger::DiskState Ledger::stateOf(const struct stat& info, std::optional<uint64_t> generation) {
    return DiskState{true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, generation};
}

Ledger::Merge Ledger::mergeFromDisk(std::optional<uint64_t> generation) {
    const bool sameGeneration = generation && seen_.generation == generation;
    struct stat info {};
    if (sameGeneration && ::stat(file_.c_str(), &info) == 0 && seen_ == stateOf(info, generation)) {
        return Merge::unchanged;
    }
    std::string text;
    switch (readWholeFile(file_, text, info)) {
    case ReadResult::Missing:
        seen_ = {};
        return Merge::merged;
    case ReadResult::Failed:
        // Not the file's fault: leave it in place and never write over it.
        return Merge::unreadable;
    case ReadResult::Ok:
        break;
    }
    auto decoded = decode(text);
    if (!decoded) {
        // Keep what could not be decoded rather than let this record replace it.
        moveAside();
        seen_ = {};
        return Merge::merged;
    }
    // What is on disk is newer than what this process holds, except for the
    // records it could not write yet.
    for (const auto& key : unsaved_) {
        const auto mine = entries_.find(key);
        if (mine != entries_.end()) decoded->insert_or_assign(key, mine->second);
    }
    for (auto& [key, value] : entries_) decoded->try_emplace(key, value);
    entries_ = std::move(*decoded);
    seen_ = stateOf(info, generation);
    return Merge::merged;
}

void Ledger::moveAside() const {
    CorruptFile::keepAside(file_);
}

std::optional<LedgerEntry> Ledger::entry(const std::filesystem::path& session) const {
    const std::string path = key(session);
    std::lock_guard guard(lock_);
    const auto found = entries_.find(path);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

SendState Ledger::sendState(const std::filesystem::path& session, int64_t byteSize) const {
    const std::optional<LedgerEntry> found = entry(session);
    if (!found) return SendState::fresh();
    if (byteSize < 1) return SendState::recorded(*found);
    if (newContentRatio(found->byteSize, byteSize) < growthThreshold) return SendState::recorded(*found);
    if (found->status == LedgerEntry::Status::flagged) return SendState::fresh();
    return SendState::grown(found->contentSha256, found->byteSize);
}

void Ledger::record(const std::filesystem::path& session, const LedgerEntry& entry) {
    const std::string path = key(session);
    std::lock_guard guard(lock_);
    LockFile locked(lockFile());
    const std::optional<uint64_t> generation = locked.generation();
    const Merge merge = mergeFromDisk(generation);
    entries_.insert_or_assign(path, entry);
    unsaved_.insert(path);
    if (merge == Merge::unreadable || !writeFile(encode(entries_))) return;
    unsaved_.clear();
    locked.advance(generation.value_or(0));
    struct stat info {};
    if (::stat(file_.c_str(), &info) == 0) seen_ = stateOf(info, locked.generation());
}

double Ledger::newContentRatio(int64_t oldSize, int64_t newSize) {
    if (newSize <= 0) return 0.0;
    int64_t difference = 0;
    if (__builtin_sub_overflow(newSize, oldSize, &difference)) {
        // Only a corrupt negative old size gets here; the share is then above 1.
        return (static_cast<double>(newSize) - static_cast<double>(oldSize)) / static_cast<double>(newSize);
    }
    return static_cast<double>(difference) / static_cast<double>(newSize);
}

std::string Ledger::key(const std::filesystem::path& session) {
    if (session.is_absolute()) return session.string();
    std::error_code error;
    const auto absolute = std::filesystem::absolute(session, error);
    return error ? session.string() : absolute.string();
}

std::string Ledger::encode(const std::map<std::string, LedgerEntry>& entries) {
    JsonMembers members;
    members.reserve(entries.size());
    for (const auto& [path, entry] : entries) members.emplace_back(path, entry.toJson());
    return JsonWriter::write(JsonValue::object(std::move(members)), JsonWriteOptions{.sortKeys = true, .escapeSlash = true});
}

std::optional<std::map<std::string, LedgerEntry>> Ledger::decode(std::string_view text) {
    const auto value = JsonReader::parseOnce(text);
    if (!value || !value->isObject()) return std::nullopt;
    std::map<std::string, LedgerEntry> entries;
    for (const auto& [path, object] : value->asObject()) {
        auto entry = LedgerEntry::fromJson(object);
        if (!entry) return std::nullopt;
        entries.insert_or_assign(path, std::move(*entry));
    }
    return entries;
}

// Written beside the ledger, flushed to disk, then renamed over it, so a crash
// or a full disk leaves either the old or the new ledger, never a torn one.
bool Ledger::writeFile(const std::string& text) const {
    return AtomicFile::replace(file_, text);
}

}  // namespace vt
