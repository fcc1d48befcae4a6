#include "chats/ChatZipLayout.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <string_view>

namespace vt {

namespace {

using Record = ChatZipLayout::Record;
using ReadAt = ChatZipLayout::ReadAt;

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kLocator64Signature = 0x07064b50;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr size_t kEndBytes = 22;
constexpr size_t kLocator64Bytes = 20;
constexpr size_t kEnd64Bytes = 56;
constexpr size_t kCentralBytes = 46;
constexpr size_t kLocalBytes = 30;
// libzip looks for end records in the last bytes that can hold the longest
// comment, an end record and a ZIP64 locator before it.
constexpr uint64_t kTailBytes = 65536 + kEndBytes + kLocator64Bytes;
constexpr uint32_t kMarker32 = 0xFFFFFFFF;
constexpr uint16_t kMarker16 = 0xFFFF;
constexpr uint64_t kMaxOffset = INT64_MAX;  // libzip seeks with signed offsets
constexpr uint64_t kCountWrap = 0x10000;
constexpr size_t kDirectoryChunk = size_t{1} << 20;
// Local headers share one read while they lie this close: within the window,
// and no more than the gap apart.
constexpr uint64_t kHeaderWindow = 64 * 1024;
constexpr uint64_t kHeaderGap = 1024;

uint64_t le(std::string_view bytes, size_t at, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// A directory as an end record names it.
struct Directory {
    uint64_t offset = 0;
    uint64_t size = 0;
    uint64_t count = 0;
    bool zip64 = false;

    // Whether this many records filling the directory match its count: a
    // ZIP64 count exactly, a plain one also modulo 65,536 (older Info-ZIP).
    bool counts(uint64_t records) const {
        return zip64 ? records == count : records >= count && (records - count) % kCountWrap == 0;
    }
};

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

// The length of the central record whose fixed part `bytes` hold; 0 when they hold none.
size_t centralLength(std::string_view bytes) {
    if (bytes.size() < kCentralBytes || le(bytes, 0, 4) != kCentralSignature) return 0;
    return kCentralBytes + le(bytes, 28, 2) + le(bytes, 30, 2) + le(bytes, 32, 2);
}

// The ZIP64 fields of a central record's extra data, in their fixed order,
// for those of its fields that hold the marker.
bool readZip64Extra(std::string_view extra, Record& record, bool wideSize, bool wideCompressed, bool wideOffset) {
    for (size_t at = 0; at + 4 <= extra.size();) {
        const uint64_t id = le(extra, at, 2);
        const size_t length = static_cast<size_t>(le(extra, at + 2, 2));
        if (at + 4 + length > extra.size()) return false;
        if (id == kZip64ExtraId) {
            size_t field = at + 4;
            for (auto [wide, target] : {std::pair{wideSize, &record.size}, std::pair{wideCompressed, &record.compressedSize},
                                        std::pair{wideOffset, &record.start}}) {
                if (!wide) continue;
                if (field + 8 > at + 4 + length) return false;
                *target = le(extra, field, 8);
                field += 8;
            }
            return true;
        }
        at += 4 + length;
    }
    return !wideSize && !wideCompressed && !wideOffset;
}

// One whole central record.
std::optional<Record> centralRecord(std::string_view bytes) {
    Record record{le(bytes, 20, 4), le(bytes, 24, 4), le(bytes, 42, 4), 0};
    const size_t name = static_cast<size_t>(le(bytes, 28, 2));
    const size_t extra = static_cast<size_t>(le(bytes, 30, 2));
    if (!readZip64Extra(bytes.substr(kCentralBytes + name, extra), record, record.size == kMarker32,
                        record.compressedSize == kMarker32, record.start == kMarker32)) {
        return std::nullopt;
    }
    if (record.start > kMaxOffset) return std::nullopt;
    return record;
}

// A directory read front to back a chunk at a time: never more than the
// directory, never all of it at once.
class DirectoryReader {
public:
    DirectoryReader(const ReadAt& readAt, const Directory& d) : readAt_(readAt), next_(d.offset), left_(d.size) {}

    // The next `length` bytes, read as needed; empty when the directory ends first.
    std::string_view peek(size_t length) {
        if (buffer_.size() - used_ < length) {
            buffer_.erase(0, used_);
            used_ = 0;
            const uint64_t want = std::min<uint64_t>(left_, std::max(length - buffer_.size(), kDirectoryChunk));
            const std::string more = readAt_(next_, static_cast<size_t>(want));
            next_ += more.size();
            left_ -= more.size();
            buffer_ += more;
            if (more.size() != want || buffer_.size() < length) return {};
        }
        return std::string_view(buffer_).substr(used_, length);
    }
    void skip(size_t length) { used_ += length; }

private:
    const ReadAt& readAt_;
    uint64_t next_;
    uint64_t left_;
    std::string buffer_;
    size_t used_ = 0;
};

// The records that fill the directory exactly, as libzip reads them, when its
// end record counts them.
std::optional<std::vector<Record>> recordsOf(const ReadAt& readAt, const Directory& d) {
    DirectoryReader reader(readAt, d);
    std::vector<Record> records;
    for (uint64_t left = d.size; left > 0;) {
        const size_t length = centralLength(reader.peek(kCentralBytes));
        if (length == 0 || length > left) return std::nullopt;
        const std::string_view bytes = reader.peek(length);
        const std::optional<Record> record = bytes.size() == length ? centralRecord(bytes) : std::nullopt;
        if (!record) return std::nullopt;
        records.push_back(*record);
        reader.skip(length);
        left -= length;
    }
    if (!d.counts(records.size())) return std::nullopt;
    return records;
}

// Each record's extent, from its local header: headers are read in offset
// order, those close together in one read. A record whose local header does
// not read reaches past everything, which no sound archive does.
void placeLocalData(const ReadAt& readAt, std::vector<Record>& records) {
    std::vector<size_t> order(records.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return records[a].start < records[b].start; });
    std::string window;
    uint64_t windowStart = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        Record& record = records[order[k]];
        const auto held = [&] {
            return record.start >= windowStart && record.start - windowStart + kLocalBytes <= window.size();
        };
        if (!held()) {
            uint64_t end = record.start + kLocalBytes;
            for (size_t j = k + 1; j < order.size(); ++j) {
                const uint64_t next = records[order[j]].start;
                if (next > end + kHeaderGap || next + kLocalBytes - record.start > kHeaderWindow) break;
                end = std::max(end, next + kLocalBytes);
            }
            window = readAt(record.start, static_cast<size_t>(end - record.start));
            windowStart = record.start;
        }
        record.end = UINT64_MAX;
        if (!held()) continue;
        const std::string_view local = std::string_view(window).substr(record.start - windowStart, kLocalBytes);
        const uint64_t header = kLocalBytes + le(local, 26, 2) + le(local, 28, 2);
        if (le(local, 0, 4) != kLocalSignature || record.compressedSize > UINT64_MAX - header - record.start) continue;
        record.end = record.start + header + record.compressedSize;
    }
}

}  // namespace

std::optional<ChatZipLayout> ChatZipLayout::read(const ReadAt& readAt, uint64_t archiveSize) {
    if (archiveSize < kEndBytes) return std::nullopt;
    Tail tail;
    const uint64_t tailBytes = std::min(archiveSize, kTailBytes);
    tail.start = archiveSize - tailBytes;
    tail.bytes = readAt(tail.start, static_cast<size_t>(tailBytes));
    if (tail.bytes.size() != tailBytes) return std::nullopt;

    // The end records in libzip's order, front to back (past room for a
    // locator once the tail is full). Each costs at most one small read: its
    // directory's first bytes, once per offset. libzip reads on past the first
    // record of every directory that starts with one, and reads each of them
    // whole, however many end records name it: where two do, the archive is
    // refused, which also keeps libzip's own reading to one directory.
    std::optional<Directory> named;  // the directory that starts with a record
    std::optional<uint64_t> empty;   // where an end record names an empty directory
    std::map<uint64_t, bool> startsRecordAt;
    for (size_t at = tailBytes == kTailBytes ? kLocator64Bytes : 0; at + kEndBytes <= tail.bytes.size(); ++at) {
        if (le(tail.bytes, at, 4) != kEndSignature) continue;
        const std::optional<Directory> d = directoryNamedAt(readAt, tail, at);
        if (!d) continue;
        if (d->size == 0) {
            if (d->count == 0 && !empty) empty = d->offset;
            continue;
        }
        auto [first, fresh] = startsRecordAt.try_emplace(d->offset, false);
        if (fresh) first->second = startsRecord(tail.at(readAt, d->offset, 4));
        if (!first->second) continue;
        if (named) return std::nullopt;
        named = d;
    }

    // libzip keeps a directory with records over an empty one whose end
    // record a comment may hold; when the records do not read, the empty one.
    ChatZipLayout layout;
    if (named) {
        std::optional<std::vector<Record>> records = recordsOf(readAt, *named);
        if (records) {
            placeLocalData(readAt, *records);
            layout.records = std::move(*records);
            layout.directoryStart = named->offset;
            return layout;
        }
    }
    if (!empty) return std::nullopt;
    layout.directoryStart = *empty;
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
