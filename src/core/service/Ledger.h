#pragma once

#include "service/CorruptFile.h"
#include "service/LedgerEntry.h"
#include "service/SendState.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace vt {

// The local memory of which session files were sent, with what content and how
// the service took them: one small JSON file ("ledger.json") beside the token
// file. Shared between the sessions list and upload threads; every look-up
// and every record happens under one lock. Across processes, a record holds an
// advisory lock on "ledger.json.lock" while it reads the file again, merges
// its entry in and writes the result, so two programs recording at once both
// keep their entries.
class Ledger {
public:
    static constexpr double growthThreshold = 0.25;
    static constexpr const char* fileName = "ledger.json";
    static constexpr const char* corruptSuffix = CorruptFile::suffix;
    static constexpr const char* lockSuffix = ".lock";

    // The ledger in the application's data folder ($XDG_DATA_HOME/Vellumtide,
    // by default ~/.local/share/Vellumtide).
    static std::shared_ptr<Ledger> standard();
    // The ledger "ledger.json" in `folder`, creating the folder (0700) when
    // missing. A failure to create it shows up only as records that stay in
    // memory.
    static std::shared_ptr<Ledger> inFolder(const std::filesystem::path& folder);
    // $XDG_DATA_HOME/Vellumtide, else ~/.local/share/Vellumtide.
    static std::filesystem::path defaultFolder();

    // Loads `file` at once. A missing file is an empty ledger. A file that does
    // not decode is moved aside as "<file>.corrupt-<UTC time>" (never over an
    // older copy) and the ledger starts empty. A file that cannot be read
    // (no permission, too many open files, an I/O error, not a regular file)
    // also gives an empty ledger but stays where it is, and records are then
    // kept in memory only, so that nothing unread is ever overwritten.
    explicit Ledger(std::filesystem::path file);

    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    const std::filesystem::path& file() const { return file_; }

    std::optional<LedgerEntry> entry(const std::filesystem::path& session) const;
    SendState sendState(const std::filesystem::path& session, int64_t byteSize) const;
    // Stores the entry (replacing any earlier one for that path) and rewrites
    // the file with the entries other processes wrote meanwhile merged in.
    // Never fails: when the file cannot be read or written the entry stays in
    // memory.
    void record(const std::filesystem::path& session, const LedgerEntry& entry);

    // (new - old) / new, the difference taken exactly first; 0 when new <= 0.
    static double newContentRatio(int64_t oldSize, int64_t newSize);

    // The key of a session file: its absolute path as given (links are not
    // resolved, so another path to the same file is another key).
    static std::string key(const std::filesystem::path& session);

    // The file text for a set of entries: compact, keys sorted, "/" as "\/".
    static std::string encode(const std::map<std::string, LedgerEntry>& entries);
    // nullopt when the text is not an object of valid entries.
    static std::optional<std::map<std::string, LedgerEntry>> decode(std::string_view text);

private:
    struct DiskState {
        bool known = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        std::optional<uint64_t> generation;  // the write count in the lock file
        friend bool operator==(const DiskState& a, const DiskState& b) {
            return a.known == b.known && a.device == b.device && a.inode == b.inode && a.size == b.size &&
                   a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
                   a.generation == b.generation;
        }
    };
    enum class Merge { unchanged, merged, unreadable };

    // Reads the file again when another process replaced it since this one
    // last saw it, taking in the entries found there. Call under both locks.
    Merge mergeFromDisk(std::optional<uint64_t> generation);
    void moveAside() const;
    std::filesystem::path lockFile() const;
    static DiskState stateOf(const struct stat& info, std::optional<uint64_t> generation);
    bool writeFile(const std::string& text) const;

    const std::filesystem::path file_;
    mutable std::mutex lock_;
    std::map<std::string, LedgerEntry> entries_;
    DiskState seen_;                // the file as this ledger last read or wrote it
    std::set<std::string> unsaved_;  // recorded here but not yet in the file
};

}  // namespace vt
