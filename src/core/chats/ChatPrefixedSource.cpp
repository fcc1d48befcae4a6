/*
 * Reads the start of a byte source ahead so that its form can be told, then passes the same reader
 * on for the rest. The constructor fills the head, firstJsonByte() may trim or refill the bytes
 * still pending, and the first open() takes both these and the reader away.
 */
#include "chats/ChatPrefixedSource.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vt {

namespace {

constexpr size_t kPieceBytes = size_t{1} << 16;

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Fills `out` from the reader up to `count` bytes, or to the end.
void fill(const EcmaJson::Reader& reader, std::string& out, size_t count) {
    size_t filled = out.size();
    out.resize(count);
    while (filled < count) {
        // A reader may give fewer bytes than asked for, so only 0 counts as the end.
        const size_t n = reader(out.data() + filled, count - filled);
        if (n == 0) break;
        filled += n;
    }
    out.resize(filled);
}

}  // namespace

ChatPrefixedSource::ChatPrefixedSource(const ChatByteSource& source, size_t headBytes)
    : source_(source), reader_(source.open()) {
    fill(reader_, head_, headBytes);
    pending_ = head_;
}

std::optional<char> ChatPrefixedSource::firstJsonByte() {
    while (reader_) {
        const auto first = std::find_if_not(pending_.begin(), pending_.end(), isJsonSpace);
        pending_.erase(pending_.begin(), first);
        if (!pending_.empty()) return pending_.front();
        // pending_ is empty here, so a long run of white space is held one piece at a time.
        fill(reader_, pending_, kPieceBytes);
        if (pending_.empty()) return std::nullopt;
    }
    // Already handed over: look at the head alone.
    const auto first = std::find_if_not(head_.begin(), head_.end(), isJsonSpace);
    return first == head_.end() ? std::nullopt : std::optional<char>(*first);
}

EcmaJson::Reader ChatPrefixedSource::open() const {
    if (!reader_) return source_.open();
    EcmaJson::Reader rest = std::exchange(reader_, nullptr);
    return [ahead = std::exchange(pending_, std::string()), at = size_t{0}, rest = std::move(rest)](
               char* buffer, size_t size) mutable -> size_t {
        // With 10 bytes ahead and buffers of 4, the calls return 4, 4 and 2; only the next one
        // asks the reader.
        if (at < ahead.size()) {
            const size_t n = std::min(size, ahead.size() - at);
            std::memcpy(buffer, ahead.data() + at, n);
            at += n;
            return n;
        }
        return rest(buffer, size);
    };
}

}  // namespace vt
