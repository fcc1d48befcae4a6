#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace vt {

// A regular file on disk, opened once for a read, with its size as it was
// then: every reader of it reads at that size and never past it, so that a
// file that grows (or shrinks) meanwhile is read as the size its read was
// measured by. Copies share the descriptor, closed with the last of them.
class ChatOpenedFile {
public:
    // How a file's data and holes are found: lseek(2) with SEEK_DATA or
    // SEEK_HOLE, answering -1 with errno set where it fails. File systems
    // answer these in their own ways, not all of them consistent.
    using Seek = std::function<off_t(int descriptor, off_t offset, int whence)>;

    // While it lives, the files this thread opens find their data and holes
    // through `seek` instead of lseek: a file system as a test makes it.
    class SeekScope {
    public:
        explicit SeekScope(Seek seek);
        ~SeekScope();
        SeekScope(const SeekScope&) = delete;
        SeekScope& operator=(const SeekScope&) = delete;

    private:
        std::shared_ptr<const Seek> previous_;
    };

    // nullopt where the path cannot be opened or is no regular file (never
    // waiting on a FIFO or a device).
    static std::optional<ChatOpenedFile> open(const std::filesystem::path& path);

    uint64_t size() const { return size_; }
    // The bytes within size() that hold data: all of them but the holes of
    // a sparse file. A hole reads as zeros yet takes no room on disk, so what
    // a read buys by the file's bytes is bought by these. Where the file
    // system cannot tell, or tells what cannot be (a seek that does not move
    // on, a hole whose bytes read as more than zeros), all of them count.
    // Throws ChatReadStopped once `stop` is requested.
    uint64_t dataBytes(const std::stop_token& stop = {}) const;

    // Up to `length` bytes at `offset` into `buffer`: fewer where the file
    // ends (at its size at open, or sooner where it shrank since). Throws
    // std::runtime_error where the file cannot be read.
    size_t readAt(uint64_t offset, char* buffer, size_t length) const;
    // The same as a string, which ends short where the file cannot be read.
    std::string readAt(uint64_t offset, size_t length) const;

private:
    ChatOpenedFile(std::shared_ptr<const int> descriptor, uint64_t size, std::shared_ptr<const Seek> seek)
        : descriptor_(std::move(descriptor)), size_(size), seek_(std::move(seek)) {}

    off_t seek(off_t offset, int whence) const;
    // Whether the first bytes of [offset, end), which the file system calls
    // a hole, read as one: zeros, or nothing where the file ends.
    bool readsAsHole(uint64_t offset, uint64_t end) const;

    // What readAt() reads; `failed` where a read failed before the end.
    size_t fill(uint64_t offset, char* buffer, size_t length, bool& failed) const;

    std::shared_ptr<const int> descriptor_;
    uint64_t size_;
    std::shared_ptr<const Seek> seek_;  // lseek where none
};

}  // namespace vt
