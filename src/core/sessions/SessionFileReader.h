#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace vt {

// Reads a session file once, in chunks, handing each line (with its LF, the
// last one possibly without) to a callback and hashing exactly the bytes that
// were handed on. A file that another program truncates, extends or removes
// meanwhile yields the lines and hash of the bytes actually read; nothing is
// memory-mapped, so a shrinking file cannot fault the process. Only regular
// files are read: a FIFO or device named like a session never blocks. A file
// of more than a few tens of kilobytes is read ahead and hashed on a
// companion thread of the reading thread while its lines are parsed, in the
// same buffer. A line handler may itself read another file on the same
// thread: that read has a companion of its own.
class SessionFileReader {
public:
    struct Result {
        std::array<uint8_t, 32> sha256{};
        int64_t byteSize = 0;
    };

    using LineHandler = std::function<void(std::string_view line)>;

    // Throws SessionIdentityError: unreadable when the file cannot be opened,
    // is not a regular file or a read fails; never `empty` (the caller decides).
    static Result read(const std::filesystem::path& file, const LineHandler& onLine);

    // Bytes read per system call; lines longer than this grow the buffer.
    static constexpr size_t kChunkSize = 256 * 1024;

    // Every line handed on is followed by at least this many readable bytes
    // (of unspecified value), so that a parser may read past its end.
    static constexpr size_t kLinePadding = 64;
};

}  // namespace vt
