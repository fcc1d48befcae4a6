// A ledger file as found on disk: opening it never crashes; a file that
// decodes keeps every entry through the next record; and whatever was there,
// the file written after one record decodes and holds that record.
#include "service/Ledger.h"
#include "service/LedgerEntry.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
    // Kept alive past static destruction: the clean-up at exit still needs it.
    static const fs::path& path = *new fs::path([] {
        fs::path made = fs::temp_directory_path() / ("vt-fuzz-ledger-" + std::to_string(::getpid()));
        fs::create_directories(made);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(folder(), ignored);
        });
        return made;
    }());
    return path;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A copy kept aside under "<file>.corrupt-<time>".
bool hasCorruptCopy(const fs::path& file) {
    const std::string prefix = file.filename().string() + vt::Ledger::corruptSuffix + "-";
    for (const auto& item : fs::directory_iterator(file.parent_path())) {
        if (item.path().filename().string().starts_with(prefix)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fs::remove_all(folder());
    fs::create_directories(folder());
    const fs::path file = folder() / vt::Ledger::fileName;
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    const auto before = vt::Ledger::decode(text);

    vt::LedgerEntry recorded;
    recorded.status = vt::LedgerEntry::Status::duplicate;
    recorded.contentSha256 = std::string(64, 'a');
    recorded.byteSize = 42;
    recorded.uploadId = "u-1";
    recorded.at = std::chrono::sys_seconds(std::chrono::seconds(1'700'000'000));
    const fs::path session = "/fuzz/session.jsonl";
    {
        vt::Ledger ledger(file);
        if (before) {
            for (const auto& [path, entry] : *before)
                if (fs::path(path).is_absolute() && ledger.entry(path) != entry) __builtin_trap();
        } else if (!hasCorruptCopy(file)) {
            __builtin_trap();  // an undecodable ledger is kept aside, never overwritten
        }
        ledger.record(session, recorded);
    }

    const auto after = vt::Ledger::decode(readAll(file));
    if (!after) __builtin_trap();
    const auto found = after->find(vt::Ledger::key(session));
    if (found == after->end() || found->second != recorded) __builtin_trap();
    if (before) {
        for (const auto& [path, entry] : *before) {
            if (path == vt::Ledger::key(session)) continue;
            const auto kept = after->find(path);
            if (kept == after->end() || kept->second != entry) __builtin_trap();
        }
    }
    return 0;
}
