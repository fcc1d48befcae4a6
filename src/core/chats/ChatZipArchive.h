#pragma once

#include "chats/ChatByteSource.h"
#include "chats/ChatReadCeiling.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_source;

namespace vt {

class ChatZipLayout;

// A ZIP archive: its entries in archive order with their raw names and folder
// flags, and each entry's bytes on demand. An archive is untrusted input: one
// whose entries overlap, reach outside it or state sizes their data cannot
// have does not open, and reading an entry never inflates more than it states.
class ChatZipArchive {
public:
    // Deflate packs at most 1,032 bytes into one: a length code and a distance
    // code of one bit each for every 258 bytes.
    static constexpr uint64_t kMaxDeflateRatio = 1032;

    // Thrown by the reader of an entry's source when the entry cannot be read
    // as the archive states it: it cannot be opened (damaged, encrypted, an
    // unknown method), its data are damaged, or it inflates to another size
    // than it states.
    class Damaged : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    struct Entry {
        uint64_t index = 0;
        std::string rawName;  // the name's bytes as stored
        bool isFolder = false;
        uint64_t size = 0;    // stated uncompressed size
        std::optional<uint64_t> compressedSize;  // stored size, when the archive states it
    };

    // nullptr when the bytes are not a ZIP that can be opened, or not a sound
    // one. The bytes must outlive the archive.
    static std::unique_ptr<ChatZipArchive> open(std::string_view bytes);
    // The same for a ZIP file read from disk on demand, so a large archive is
    // never held in memory. Only a regular file is opened (never a FIFO or device).
    static std::unique_ptr<ChatZipArchive> openFile(const std::filesystem::path& path);
    ~ChatZipArchive();
    ChatZipArchive(const ChatZipArchive&) = delete;
    ChatZipArchive& operator=(const ChatZipArchive&) = delete;

    const std::vector<Entry>& entries() const { return entries_; }

    // The entry's bytes inflated a piece at a time as they are read, never
    // whole, every pass counted against the given ceiling (its opening, each
    // byte inflated, each JSON value parsed). Reading throws Damaged when the entry
    // is damaged or inflates to another size than it states, and
    // ChatReadCeiling::Passed once the ceiling is passed; an entry that states
    // more than the ceiling has left passes it when opened. The archive and
    // the ceiling must outlive the source.
    std::unique_ptr<ChatByteSource> source(const Entry& entry, ChatReadCeiling& ceiling) const;
    // Whether some read of the entry has reached its end, where libzip checks
    // its checksum and size, and found it sound: it need not be read again to
    // learn whether it is damaged.
    bool readSoundToItsEnd(const Entry& entry) const { return soundToTheEnd_.contains(entry.index); }

private:
    explicit ChatZipArchive(zip* archive);
    // The archive libzip reads from the source, when it is the one the layout
    // describes; takes the source.
    static std::unique_ptr<ChatZipArchive> openSource(zip_source* source, const ChatZipLayout& layout);
    zip* archive_;
    std::vector<Entry> entries_;
    mutable std::set<uint64_t> soundToTheEnd_;  // entries' indices
};

}  // namespace vt
