#pragma once

#include <cstddef>
#include <string_view>

namespace vt {

// Bytes of a large file held in memory of their own (an anonymous mapping that
// asks for transparent huge pages), for an export entry inflated whole: the
// memory is touched in 2 MiB pages rather than 4 KiB ones, which saves most
// of the page faults, grows without copying, and is given back to the system
// at once when released. Move-only.
class LargeBuffer {
public:
    LargeBuffer() = default;
    explicit LargeBuffer(std::string_view bytes);  // a copy
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    // Room for at least `capacity` bytes in all; throws std::bad_alloc.
    void reserve(size_t capacity);
    // Grows the room as needed; throws std::bad_alloc.
    void append(const char* data, size_t size);

    std::string_view view() const { return {data_, size_}; }
    size_t size() const { return size_; }

    // Gives the memory back now.
    void release();

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace vt
