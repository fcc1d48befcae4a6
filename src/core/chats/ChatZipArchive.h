#pragma once

#include "chats/ChatByteSource.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_source;

namespace vt {

// A ZIP archive read from bytes in memory: its entries in archive order with
// their raw names and folder flags, and each entry's bytes on demand. Reading an
// entry takes bounded memory: it fails, instead of growing, once the entry
// inflates beyond its stated size or beyond kMaxEntryBytes.
class ChatZipArchive {
public:
    static constexpr uint64_t kMaxEntryBytes = uint64_t{2} << 30;  // 2 GiB

    // Thrown by the reader of an entry's source when the entry cannot be read
    // as the archive states it: it cannot be opened (damaged, encrypted, an
    // unknown method), its data are damaged, or it inflates beyond its stated size.
    class Damaged : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    struct Entry {
        uint64_t index = 0;
        std::string rawName;  // the name's bytes as stored
        bool isFolder = false;
        uint64_t size = 0;    // stated uncompressed size
        std::optional<uint64_t> compressedSize;  // stored size, when the archive states it
    };

    // nullptr when the bytes are not a ZIP that can be opened. The bytes must
    // outlive the archive.
    static std::unique_ptr<ChatZipArchive> open(std::string_view bytes);
    // The same for a ZIP file read from disk on demand, so a large archive is
    // never held in memory. Only a regular file is opened (never a FIFO or device).
    static std::unique_ptr<ChatZipArchive> openFile(const std::filesystem::path& path);
    ~ChatZipArchive();
    ChatZipArchive(const ChatZipArchive&) = delete;
    ChatZipArchive& operator=(const ChatZipArchive&) = delete;

    const std::vector<Entry>& entries() const { return entries_; }

    // The entry's bytes, or nullopt when it cannot be read (damaged, encrypted,
    // or inflating beyond its stated size or the limit).
    std::optional<std::string> read(const Entry& entry, uint64_t limit = kMaxEntryBytes) const;
    // The entry's bytes inflated a piece at a time as they are read, never
    // whole; reading throws Damaged once they pass the stated size or the
    // entry is damaged. The archive must outlive the source.
    std::unique_ptr<ChatByteSource> source(const Entry& entry) const;

private:
    explicit ChatZipArchive(zip* archive);
    static std::unique_ptr<ChatZipArchive> openSource(zip_source* source);
    zip* archive_;
    std::vector<Entry> entries_;
};

}  // namespace vt
