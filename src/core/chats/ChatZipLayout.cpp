#include "chats/ChatZipLayout.h"

#include "chats/ChatReadCeiling.h"
#include "chats/ChatZipBytes.h"
#include "chats/ChatZipCopyRule.h"
#include "text/MemoryBudget.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace vt {

namespace {

using Directory = ChatZipCopyRule::Directory;
using ReadAt = ChatZipLayout::ReadAt;

constexpr auto le = ChatZipBytes::le;
constexpr uint32_t kCentralSignature = ChatZipBytes::kCentralSignature;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kLocator64Signature = 0x07064b50;
constexpr size_t kEndBytes = 22;
constexpr size_t kLocator64Bytes = 20;
constexpr size_t kEnd64Bytes = 56;
constexpr size_t kCentralBytes = ChatZipBytes::kCentralBytes;
// libzip looks for end records in the last bytes that can hold the longest
// comment, an end record and a ZIP64 locator before it.
constexpr uint64_t kTailBytes = 65536 + kEndBytes + kLocator64Bytes;
constexpr uint16_t kMarker16 = 0xFFFF;
constexpr uint64_t kMaxOffset = ChatZipBytes::kMaxOffset;
// End records naming a directory that starts with a record: an archive and
// three copies of it appended.
constexpr size_t kMostNamings = 4;

// The last bytes of the archive, where libzip looks for end records.
struct Tail {
    std::string bytes;
    uint64_t start = 0;

    // `length` bytes at `offset`, from the tail where it holds them.
    std::string at(const ReadAt& readAt, uint64_t offset, size_t length) const {
        if (offset >= start && offset - start + length <= bytes.size()) return bytes.substr(offset - start, length);
        return readAt(offset, length);
    }
};

// The directory of the ZIP64 end record the locator at `at` points to.
std::optional<Directory> zip64DirectoryOf(const ReadAt& readAt, const Tail& tail, size_t at) {
    const std::string_view locator(tail.bytes.data() + at, kLocator64Bytes);
    uint64_t disks = le(locator, 4, 2);
    uint64_t disk = le(locator, 6, 2);
    const uint64_t end64At = le(locator, 8, 8);
    if (end64At > kMaxOffset || end64At + kEnd64Bytes > tail.start + at) return std::nullopt;
    const std::string end64 = tail.at(readAt, end64At, kEnd64Bytes);
    if (end64.size() != kEnd64Bytes || le(end64, 0, 4) != kEnd64Signature) return std::nullopt;
    if (disks == kMarker16) disks = le(end64, 16, 4);
    if (disk == kMarker16) disk = le(end64, 20, 4);
    Directory d{le(end64, 48, 8), le(end64, 40, 8), le(end64, 24, 8), true};
    if (disks != 0 || disk != 0 || d.count != le(end64, 32, 8)) return std::nullopt;
    if (d.offset > kMaxOffset || d.offset + d.size < d.offset) return std::nullopt;
    // libzip bounds the directory by the tail's start plus the ZIP64 record's
    // offset here, and by the end record below.
    if (d.offset + d.size > tail.start + end64At || d.count > d.size / kCentralBytes) return std::nullopt;
    return d;
}

// The directory the end record at `at` names, through the ZIP64 end record
// when a locator precedes it, whatever the end record's own fields say.
std::optional<Directory> directoryNamedAt(const ReadAt& readAt, const Tail& tail, size_t at) {
    const std::string_view end(tail.bytes.data() + at, kEndBytes);
    std::optional<Directory> d;
    if (at >= kLocator64Bytes && le(tail.bytes, at - kLocator64Bytes, 4) == kLocator64Signature) {
        d = zip64DirectoryOf(readAt, tail, at - kLocator64Bytes);
    } else if (le(end, 4, 4) == 0 && le(end, 8, 2) == le(end, 10, 2)) {
        d = Directory{le(end, 16, 4), le(end, 12, 4), le(end, 10, 2), false};
    }
    if (!d || d->offset + d->size > tail.start + at) return std::nullopt;
    if (le(end, 20, 2) > tail.bytes.size() - at - kEndBytes) return std::nullopt;  // the comment
    return d;
}

// Whether `bytes` begin with a central record's signature.
bool startsRecord(std::string_view bytes) {
    return bytes.size() >= 4 && le(bytes, 0, 4) == kCentralSignature;
}


// The directories that end records name and that start with a record, each
// once, in the order libzip meets them; nullopt when end records name such
// directories more than kMostNamings times.
struct Named {
    std::vector<Directory> directories;
    std::optional<uint64_t> empty;  // where the first end record naming an empty directory names it
};

std::optional<Named> namedDirectories(const ReadAt& readAt, const Tail& tail, bool fullTail, ChatReadCeiling& ceiling) {
    Named named;
    size_t namings = 0;
    std::map<uint64_t, bool> startsRecordAt;
    for (size_t at = fullTail ? kLocator64Bytes : 0; at + kEndBytes <= tail.bytes.size(); ++at) {
        if (le(tail.bytes, at, 4) != kEndSignature) continue;
        ceiling.pay(ChatReadCeiling::Kind::DirectoryRecord, 1);
        const std::optional<Directory> d = directoryNamedAt(readAt, tail, at);
        if (!d) continue;
        if (d->size == 0) {
            if (d->count == 0 && !named.empty) named.empty = d->offset;
            continue;
        }
        auto [first, fresh] = startsRecordAt.try_emplace(d->offset, false);
        if (fresh) first->second = startsRecord(tail.at(readAt, d->offset, 4));
        if (!first->second) continue;
        if (++namings > kMostNamings) return std::nullopt;
        if (std::find(named.directories.begin(), named.directories.end(), *d) == named.directories.end()) {
            named.directories.push_back(*d);
        }
    }
    return named;
}


}  // namespace

std::optional<ChatZipLayout> ChatZipLayout::read(const ReadAt& readAt, uint64_t archiveSize) {
    ChatReadCeiling ceiling(UINT64_MAX);
    MemoryBudget budget;
    return read(readAt, archiveSize, ceiling, budget);
}

std::optional<ChatZipLayout> ChatZipLayout::read(const ReadAt& readAt, uint64_t archiveSize, ChatReadCeiling& ceiling,
                                                 MemoryBudget& budget) {
    if (archiveSize < kEndBytes) return std::nullopt;
    Tail tail;
    const uint64_t tailBytes = std::min(archiveSize, kTailBytes);
    tail.start = archiveSize - tailBytes;
    tail.bytes = readAt(tail.start, static_cast<size_t>(tailBytes));
    if (tail.bytes.size() != tailBytes) return std::nullopt;

    // The end records in libzip's order, front to back (past room for a
    // locator once the tail is full). Each costs at most one small read: its
    // directory's first bytes, once per offset. libzip reads every directory
    // that starts with a record, once for each end record naming it: past a
    // few of them the archive is refused, which keeps libzip's own reading
    // to a few directories.
    const std::optional<Named> named = namedDirectories(readAt, tail, tailBytes == kTailBytes, ceiling);
    if (!named) return std::nullopt;
    std::optional<ChatZipCopyRule::Kept> kept = ChatZipCopyRule::keep(readAt, named->directories, ceiling, budget);
    if (!kept) return std::nullopt;

    // libzip keeps a directory with records over an empty one whose end
    // record a comment may hold; when no records read, the empty one.
    ChatZipLayout layout;
    if (!kept->directory) {
        if (!named->empty) return std::nullopt;
        layout.directoryStart = *named->empty;
        return layout;
    }
    layout.records = std::move(kept->records);
    layout.extraHeld = kept->extraHeld;
    layout.directoryStart = named->directories[*kept->directory].offset;
    layout.directoryBytes = named->directories[*kept->directory].size;
    return layout;
}

bool ChatZipLayout::disjoint() const {
    std::vector<std::pair<uint64_t, uint64_t>> extents;
    extents.reserve(records.size());
    for (const auto& r : records) extents.emplace_back(r.start, r.end);
    std::sort(extents.begin(), extents.end());
    uint64_t reached = 0;
    for (const auto& [start, end] : extents) {
        if (start < reached || end > directoryStart) return false;
        reached = end;
    }
    return true;
}

}  // namespace vt
