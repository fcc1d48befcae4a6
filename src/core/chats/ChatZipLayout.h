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
class ChatZipLayout {
public:
    // Up to `length` bytes at `offset`; fewer where the archive ends.
    using ReadAt = std::function<std::string(uint64_t offset, size_t length)>;

    struct Record {
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint64_t start = 0;  // the local header
        uint64_t end = 0;    // just past the compressed data
    };

    std::vector<Record> records;  // in directory order
    uint64_t directoryStart = 0;

    // nullopt when no end record leads to a directory whose records and local
    // headers all read as ZIP structures.
    static std::optional<ChatZipLayout> read(const ReadAt& readAt, uint64_t archiveSize);

    // Whether every entry's local header and data lie before the directory and
    // no two overlap.
    bool disjoint() const;
};

}  // namespace vt
