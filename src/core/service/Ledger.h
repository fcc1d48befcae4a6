#pragma once

#include "service/LedgerEntry.h"
#include "service/SendState.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vt {

// The local memory of which session files were sent, with what content and how
// the service took them: one small JSON file ("ledger.json") beside the token
// file. Shared between the sessions list and upload threads; every look-up
// and every record (update, encoding and file write) happens under one lock.
class Ledger {
public:
    static constexpr double growthThreshold = 0.25;
    static constexpr const char* fileName = "ledger.json";
    static constexpr const char* corruptSuffix = ".corrupt";

    // The ledger in the application's data folder ($XDG_DATA_HOME/Vellumtide,
    // by default ~/.local/share/Vellumtide).
    static std::shared_ptr<Ledger> standard();
    // The ledger "ledger.json" in `folder`, creating the folder (0700) when
    // missing. A failure to create it shows up only as records that stay in
    // memory.
    static std::shared_ptr<Ledger> inFolder(const std::filesystem::path& folder);
    // $XDG_DATA_HOME/Vellumtide, else ~/.local/share/Vellumtide.
    static std::filesystem::path defaultFolder();

    // Loads `file` at once. A missing file is an empty ledger; a file that
    // cannot be read or decoded is moved aside as "<file>.corrupt" (replacing
    // an older one) and the ledger starts empty.
    explicit Ledger(std::filesystem::path file);

    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    const std::filesystem::path& file() const { return file_; }

    std::optional<LedgerEntry> entry(const std::filesystem::path& session) const;
    SendState sendState(const std::filesystem::path& session, int64_t byteSize) const;
    // Stores the entry (replacing any earlier one for that path) and rewrites
    // the file. Never fails: when the write fails the entry stays in memory.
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
    void load();
    bool writeFile(const std::string& text) const;

    const std::filesystem::path file_;
    mutable std::mutex lock_;
    std::map<std::string, LedgerEntry> entries_;
};

}  // namespace vt
