#include "service/Ledger.h"

#include "service/AtomicFile.h"
#include "service/TokenStore.h"
#include "text/JsonReader.h"
#include "text/JsonWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

enum class ReadResult { Ok, Missing, Failed };

ReadResult readWholeFile(const std::filesystem::path& file, std::string& out) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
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
    load();
}

void Ledger::load() {
    std::string text;
    const ReadResult result = readWholeFile(file_, text);
    if (result == ReadResult::Missing) return;
    if (result == ReadResult::Ok) {
        if (auto decoded = decode(text)) {
            entries_ = std::move(*decoded);
            return;
        }
    }
    // Keep what could not be read rather than let the next record overwrite it.
    auto aside = file_;
    aside += corruptSuffix;
    std::error_code error;
    std::filesystem::rename(file_, aside, error);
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
    entries_.insert_or_assign(path, entry);
    writeFile(encode(entries_));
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
