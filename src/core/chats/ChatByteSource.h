#pragma once

#include "chats/ChatOpenedFile.h"
#include "chats/ChatReadCeiling.h"
#include "text/EcmaJson.h"
#include "text/MemoryBudget.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// The bytes of one file to read (a file on disk, a ZIP entry, bytes in
// memory), pulled a piece at a time so that a large file is never held whole
// unless a reader needs it so. Each open() starts again from the first byte.
class ChatByteSource {
public:
    virtual ~ChatByteSource() = default;

    // A reader of the bytes from the first on; it throws when they cannot be read.
    virtual EcmaJson::Reader open() const = 0;
    // How many bytes there are, when known ahead (at most that many are read).
    virtual std::optional<uint64_t> size() const { return std::nullopt; }
    // The read's ceiling, which every reader of these bytes pays as it goes
    // (bytes inflated, values parsed, text scanned); nullptr for bytes read
    // outside one.
    virtual ChatReadCeiling* ceiling() const { return nullptr; }
    // A parse's watch whose values are paid to ceiling() (as those of a text
    // parsed as one tree, when `wholeTree`); it may throw as the reader does.
    EcmaJson::Watch watch(bool wholeTree = false) const;

    // Bytes in memory, which must outlive the source.
    static std::unique_ptr<ChatByteSource> ofBytes(std::string_view bytes);
    // A file opened for the read, read at its size at open.
    static std::unique_ptr<ChatByteSource> ofFile(const ChatOpenedFile& file);

    // Up to `count` bytes from the start.
    std::string head(size_t count) const;
    // The whole text as UTF-16 (U+FFFD for invalid bytes), with its units taken
    // from the budget as text; nullopt, with the budget exceeded, when they
    // would pass it. With `held`, what the text holds stays taken (the caller
    // gives it back once the text is gone) and its bytes are put there.
    std::optional<std::u16string> text(MemoryBudget& budget, size_t* held = nullptr) const;
};

}  // namespace vt
