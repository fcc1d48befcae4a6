#pragma once

#include "chats/ChatByteSource.h"

#include <cstddef>
#include <optional>
#include <string>

namespace vt {

// A source whose first bytes are read ahead, to tell its form, by the reader
// that then goes on to read the rest: the first open() hands over that reader,
// so looking at the head costs no second pass over the bytes. Any later
// open() starts again from the underlying source, which must outlive this.
class ChatPrefixedSource final : public ChatByteSource {
public:
    ChatPrefixedSource(const ChatByteSource& source, size_t headBytes);

    // Up to headBytes bytes from the start.
    const std::string& head() const { return head_; }

    // The first byte that is no JSON white space, nullopt when there is none.
    // Leading white space read past the head is dropped on the way, so the
    // first open() then begins at that byte: call it only when the bytes are
    // to be read as JSON.
    std::optional<char> firstJsonByte();

    EcmaJson::Reader open() const override;
    std::optional<uint64_t> size() const override { return source_.size(); }
    ChatReadCeiling* ceiling() const override { return source_.ceiling(); }

private:
    const ChatByteSource& source_;
    std::string head_;
    mutable std::string pending_;       // read ahead, not handed over yet
    mutable EcmaJson::Reader reader_;  // the first reader, until the first open() takes it
};

}  // namespace vt
