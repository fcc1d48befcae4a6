/*
 * Keeps bytes in a private anonymous mapping that grows in 2 MiB steps. Appending reserves room
 * when needed and copies behind the bytes already held, while release unmaps the memory and
 * restores the empty state that move assignment and the destructor depend on.
 */
#include "chats/LargeBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace vt {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// 1 byte gives 2 MiB, exactly 2 MiB stays as it is, and 2 MiB plus 1 byte gives 4 MiB.
size_t roundUp(size_t n) { return (n + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

LargeBuffer::LargeBuffer(std::string_view bytes) { append(bytes.data(), bytes.size()); }

LargeBuffer::~LargeBuffer() { release(); }

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void LargeBuffer::reserve(size_t capacity) {
    if (capacity <= capacity_) return;
    const size_t rounded = roundUp(capacity);
    // mremap may move the mapping, so a view taken before growth must not be used afterwards. If
    // it fails, the old mapping and the members are still intact.
    void* memory = data_ ? ::mremap(data_, capacity_, rounded, MREMAP_MAYMOVE)
                         : ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    // Only a hint: without transparent huge pages the memory works the same.
    ::madvise(memory, rounded, MADV_HUGEPAGE);
    data_ = static_cast<char*>(memory);
    capacity_ = rounded;
}

void LargeBuffer::append(const char* data, size_t size) {
    if (size == 0) return;
    // size_ stays within capacity_, so the subtraction cannot wrap. At least doubling keeps
    // regrowth rare over many small appends.
    if (size > capacity_ - size_) reserve(std::max(size_ + size, capacity_ * 2));
    std::memcpy(data_ + size_, data, size);
    size_ += size;
}

void LargeBuffer::release() {
    if (data_) ::munmap(data_, capacity_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

}  // namespace vt
