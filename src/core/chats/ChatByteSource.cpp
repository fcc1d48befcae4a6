#include "chats/ChatByteSource.h"

#include "text/EcmaString.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace vt {

namespace {

constexpr size_t kPieceBytes = size_t{1} << 20;

class BytesSource final : public ChatByteSource {
public:
    explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}

    EcmaJson::Reader open() const override {
        return [bytes = bytes_, at = size_t{0}](char* buffer, size_t size) mutable {
            const size_t n = std::min(size, bytes.size() - at);
            std::memcpy(buffer, bytes.data() + at, n);
            at += n;
            return n;
        };
    }
    std::optional<uint64_t> size() const override { return bytes_.size(); }

private:
    std::string_view bytes_;
};

// A file opened once, read from its first byte up to its size at open.
class FileSource final : public ChatByteSource {
public:
    explicit FileSource(ChatOpenedFile file) : file_(std::move(file)) {}

    EcmaJson::Reader open() const override {
        return [file = file_, at = uint64_t{0}](char* buffer, size_t size) mutable {
            const size_t n = file.readAt(at, buffer, size);
            at += n;
            return n;
        };
    }

    std::optional<uint64_t> size() const override { return file_.size(); }

private:
    ChatOpenedFile file_;
};

}  // namespace

std::unique_ptr<ChatByteSource> ChatByteSource::ofBytes(std::string_view bytes) {
    return std::make_unique<BytesSource>(bytes);
}

std::unique_ptr<ChatByteSource> ChatByteSource::ofFile(const ChatOpenedFile& file) {
    return std::make_unique<FileSource>(file);
}

EcmaJson::Watch ChatByteSource::watch(bool wholeTree) const {
    ChatReadCeiling* paid = ceiling();
    return paid ? paid->watch(wholeTree) : EcmaJson::Watch();
}

std::string ChatByteSource::head(size_t count) const {
    const EcmaJson::Reader reader = open();
    std::string out(count, '\0');
    size_t filled = 0;
    while (filled < count) {
        const size_t n = reader(out.data() + filled, count - filled);
        if (n == 0) break;
        filled += n;
    }
    out.resize(filled);
    return out;
}

std::optional<std::u16string> ChatByteSource::text(MemoryBudget& budget, size_t* held) const {
    const EcmaJson::Reader reader = open();
    std::vector<char> piece(kPieceBytes);
    std::u16string out;
    size_t kept = 0;  // undecoded bytes carried at the front of the piece
    // The bytes of `out` taken from the budget, given back when the text fails
    // (also when reading throws) or is handed over without `held`.
    struct Taken {
        MemoryBudget& budget;
        size_t bytes = 0;
        ~Taken() { budget.giveText(bytes); }
    } taken{budget};
    // A byte never decodes to more than one unit: room for all at once, so the
    // text is never copied while it grows.
    if (const std::optional<uint64_t> bytes = size(); bytes && *bytes < (uint64_t{1} << 40)) {
        taken.bytes = MemoryBudget::u16String(static_cast<size_t>(*bytes));
        if (!budget.takeText(taken.bytes)) return std::nullopt;
        out.reserve(static_cast<size_t>(*bytes));
    }
    while (true) {
        const size_t n = reader(piece.data() + kept, piece.size() - kept);
        const std::string_view bytes(piece.data(), kept + n);
        const size_t whole = n == 0 ? bytes.size() : EcmaString::wholeUtf8Prefix(bytes);
        const size_t before = out.capacity();
        EcmaString::appendUtf8(out, bytes.substr(0, whole));
        if (out.capacity() != before) {
            const size_t now = MemoryBudget::u16String(out.capacity());
            const bool room = budget.takeText(now);
            budget.giveText(taken.bytes);
            taken.bytes = now;
            if (!room) return std::nullopt;
        }
        if (n == 0) break;
        kept = bytes.size() - whole;
        std::memmove(piece.data(), piece.data() + whole, kept);
    }
    if (held) {
        *held = taken.bytes;
        taken.bytes = 0;
    }
    return out;
}

}  // namespace vt
