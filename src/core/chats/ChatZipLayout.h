#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vt {

class ChatReadCeiling;
class MemoryBudget;

// Where the records of a ZIP's central directory put their entries' data,
// read from the archive's own bytes. libzip reads an entry wherever its record
// points and never asks whether another record points there too, or whether
// the data reach into the directory; this layout lets the archive ask.
//
// The directory is the one libzip reads: libzip tries every end record in the
// archive's last 64 KiB, follows a ZIP64 locator that precedes one, and keeps
// a directory whose records read as ChatZipCopyRule says, and a directory
// with records over an empty one. An archive appended to itself names its
// copies' directories so, and reads, and so do two archives joined and
// mended with `zip -A`. Opening costs a read of the tail, one small read per
// end record, and what the copy rule reads: each directory that starts with
// a record once (another archive's at most twice), and local headers in
// offset order.
class ChatZipLayout {
public:
    // Up to `length` bytes at `offset`; fewer where the archive ends.
    using ReadAt = std::function<std::string(uint64_t offset, size_t length)>;

    struct Record {
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint64_t start = 0;  // the local header
        uint64_t end = 0;    // just past the compressed data; UINT64_MAX when the local header does not read
    };

    std::vector<Record> records;  // in directory order
    uint64_t directoryStart = 0;
    uint64_t directoryBytes = 0;  // as its end record states them
    // The heap bytes libzip keeps, while the archive is open, for the extra-data
    // fields of the records: each field apart, with a copy of its data.
    uint64_t extraHeld = 0;

    // nullopt when no end record leads to a directory whose records all read;
    // when the copy rule refuses the directories that read; and when more
    // than four end records name directories that start with a record, which
    // libzip would read each.
    //
    // Each end record, each record a pass reads and each local header placed
    // spends on the ceiling, and so does what libzip's table of the kept
    // directory's names will cost; the ceiling also sees the read's stop
    // (ChatReadCeiling::Passed and ChatReadStopped pass through); the records
    // held come from the budget and go back to it on return, and where they
    // would pass it, ChatBudgetExceeded is thrown with the budget left exceeded.
    static std::optional<ChatZipLayout> read(const ReadAt& readAt, uint64_t archiveSize, ChatReadCeiling& ceiling,
                                             MemoryBudget& budget);
    // The same, bounded by nothing but a ceiling of its own.
    static std::optional<ChatZipLayout> read(const ReadAt& readAt, uint64_t archiveSize);

    // Whether every entry's local header reads, its header and data lie before
    // the directory, and no two overlap.
    bool disjoint() const;
};

}  // namespace vt
