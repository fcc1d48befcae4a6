#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vt {

// A regular file on disk, opened once for a read, with its size as it was
// then: every reader of it reads at that size and never past it, so that a
// file that grows (or shrinks) meanwhile is read as the size its read was
// measured by. Copies share the descriptor, closed with the last of them.
class ChatOpenedFile {
public:
    // nullopt where the path cannot be opened or is no regular file (never
    // waiting on a FIFO or a device).
    static std::optional<ChatOpenedFile> open(const std::filesystem::path& path);

    uint64_t size() const { return size_; }
    // The bytes within size() that hold data: all of them but the holes of
    // a sparse file (all of them where the system cannot tell). A hole reads
    // as zeros yet takes no room on disk, so what a read buys by the file's
    // bytes is bought by these.
    uint64_t dataBytes() const;

    // Up to `length` bytes at `offset` into `buffer`: fewer where the file
    // ends (at its size at open, or sooner where it shrank since). Throws
    // std::runtime_error where the file cannot be read.
    size_t readAt(uint64_t offset, char* buffer, size_t length) const;
    // The same as a string, which ends short where the file cannot be read.
    std::string readAt(uint64_t offset, size_t length) const;

private:
    ChatOpenedFile(std::shared_ptr<const int> descriptor, uint64_t size)
        : descriptor_(std::move(descriptor)), size_(size) {}

    // What readAt() reads; `failed` where a read failed before the end.
    size_t fill(uint64_t offset, char* buffer, size_t length, bool& failed) const;

    std::shared_ptr<const int> descriptor_;
    uint64_t size_;
};

}  // namespace vt
