#pragma once

#include "chats/ChatByteSource.h"
#include "chats/ChatOpenedFile.h"
#include "chats/ChatReadCeiling.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace vt {

class ChatZipLayout;
class MemoryBudget;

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
        bool stored = false;  // its bytes stored as they are, not compressed
    };

    // Up to `length` bytes at `offset`; fewer where the archive ends.
    using ReadAt = std::function<std::string(uint64_t offset, size_t length)>;

    // nullptr when the bytes are not a ZIP that can be opened, or not a sound
    // one. The bytes must outlive the archive.
    //
    // Opening is part of a read: it spends work on the read's ceiling (each
    // record of each directory pass by its bytes, name and extra-data fields,
    // what libzip's table of the names will cost, each byte libzip reads
    // while it opens, each entry listed) and sees its stop there, and what
    // the archive holds for its entries (libzip's copies of their extra-data
    // fields too) comes from the read's budget for as long as it lives.
    // Throws ChatReadStopped, ChatReadCeiling::Passed, or ChatBudgetExceeded
    // with the budget left exceeded. The budget must outlive the archive.
    static std::unique_ptr<ChatZipArchive> open(std::string_view bytes, ChatReadCeiling& ceiling, MemoryBudget& budget);
    // The same for a ZIP file read from disk on demand, so a large archive is
    // never held in memory. Only a regular file is opened (never a FIFO or device).
    static std::unique_ptr<ChatZipArchive> openFile(const std::filesystem::path& path, ChatReadCeiling& ceiling,
                                                    MemoryBudget& budget);
    // The same for a file opened already, read at its size at open.
    static std::unique_ptr<ChatZipArchive> openFile(const ChatOpenedFile& file, ChatReadCeiling& ceiling,
                                                    MemoryBudget& budget);
    // The same for an archive of `size` bytes read through `readAt`, which
    // the archive keeps to read its entries.
    static std::unique_ptr<ChatZipArchive> openAt(ReadAt readAt, uint64_t size, ChatReadCeiling& ceiling,
                                                  MemoryBudget& budget);
    // Opened outside any read, bounded by nothing but the archive itself.
    static std::unique_ptr<ChatZipArchive> open(std::string_view bytes);
    static std::unique_ptr<ChatZipArchive> openFile(const std::filesystem::path& path);
    ~ChatZipArchive();
    ChatZipArchive(const ChatZipArchive&) = delete;
    ChatZipArchive& operator=(const ChatZipArchive&) = delete;

    const std::vector<Entry>& entries() const { return entries_; }
    // The bytes of the central directory listed, as its end record states them.
    uint64_t directoryBytes() const { return directoryBytes_; }
    // The archive's bytes that hold data: its size, less the holes of a
    // sparse file on disk.
    uint64_t dataBytes() const { return dataBytes_; }
    // What the archive holds from the read's budget while it lives.
    size_t held() const { return held_; }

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
    bool readSoundToItsEnd(const Entry& entry) const { return ends_.sound.contains(entry.index); }
    // The compressed bytes a read of the entry takes from the archive: what
    // it states, or, once a read has inflated it soundly to its end, what
    // that read pulled where less. Bytes the directory says an entry spans
    // after its stream has ended are never read (no ordinary writer leaves
    // any).
    uint64_t compressedRead(const Entry& entry) const;

private:
    class EntrySource;
    // What the reads of entries found at their ends.
    struct Ends {
        std::set<uint64_t> sound;                // entries' indices
        std::map<uint64_t, uint64_t> pulled;     // by index: the bytes a sound read pulled, the local header's too
        std::shared_ptr<uint64_t> given = std::make_shared<uint64_t>(0);  // every byte handed to libzip
    };

    explicit ChatZipArchive(MemoryBudget& budget) : budget_(budget) {}
    // Outside a read: the archive's own budget, without a limit.
    static std::unique_ptr<ChatZipArchive> unbounded(
        const std::function<std::unique_ptr<ChatZipArchive>(ChatReadCeiling&, MemoryBudget&)>& open);
    // Takes `bytes` more from the budget, until the archive goes.
    void hold(size_t bytes);
    // Lists libzip's entries, each the one the layout's record describes;
    // false where they are not of one directory.
    bool list(const ChatZipLayout& layout, ChatReadCeiling& ceiling);

    zip* archive_ = nullptr;
    std::vector<Entry> entries_;
    mutable Ends ends_;
    MemoryBudget& budget_;
    size_t held_ = 0;
    uint64_t directoryBytes_ = 0;
    uint64_t dataBytes_ = 0;
    std::unique_ptr<MemoryBudget> ownBudget_;  // outside a read
};

}  // namespace vt
