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
// the first directory whose records read (the count field may hold the count
// modulo 65,536, as older Info-ZIP writes it), unless a later one reaches
// further or the first one's local headers disagree with it, and a directory
// with records over an empty one. An archive appended to itself names its
// copies' directories so, and reads. Opening costs a read of the tail, one
// small read per end record, each directory that starts with a record once
// (directories at one offset in one pass, no more of a later one than the
// largest that read), and the local headers in offset order through one buffer.
// Directories that read are compared by a SHA-256 of their records, with the
// offsets of local headers and the data-descriptor flag left out (`zip -A`
// clears it in the copy it adjusts): the passes hold one directory's records,
// and of another that libzip may keep instead only where its local headers lie.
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

    // nullopt when no end record leads to a directory whose records all read;
    // when two directories read that are not one archive's copies (the same
    // records but for where they place local headers, and that flag), or
    // whose copy libzip keeps is not certain; and when more than four end
    // records name directories that start with a record, which libzip would
    // read each.
    //
    // Each record a pass reads and each local header placed spends
    // ChatReadCeiling::kDirectoryRecordWork, which also sees the read's stop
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
