#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// Where the records of a ZIP's central directory put their entries' data,
// read from the archive's own bytes. libzip reads an entry wherever its record
// points and never asks whether another record points there too, or whether
// the data reach into the directory; this layout lets the archive ask.
//
// The directory is the one libzip reads: libzip tries every end record in the
// archive's last 64 KiB, follows a ZIP64 locator that precedes one, and keeps
// a directory whose records read (the count field may hold the count modulo
// 65,536, as older Info-ZIP writes it) over an empty one. Opening costs a read
// of the tail, one small read per end record, the directory once, and the
// local headers in offset order through one buffer, whatever the tail holds.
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

    // nullopt when no end record leads to a directory whose records all read,
    // and when more than one end record names a directory that starts with a
    // record: which libzip keeps is not ours to guess, and it would read each.
    static std::optional<ChatZipLayout> read(const ReadAt& readAt, uint64_t archiveSize);

    // Whether every entry's local header reads, its header and data lie before
    // the directory, and no two overlap.
    bool disjoint() const;
};

}  // namespace vt
