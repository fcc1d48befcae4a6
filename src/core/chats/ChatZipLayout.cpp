#include "chats/ChatZipLayout.h"

#include <algorithm>

namespace vt {

namespace {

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
constexpr size_t kMaxComment = 0xFFFF;
constexpr uint32_t kMarker32 = 0xFFFFFFFF;
constexpr uint16_t kMarker16 = 0xFFFF;

uint64_t le(const std::string& bytes, size_t at, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

struct Directory {
    uint64_t count = 0;
    uint64_t size = 0;
    uint64_t offset = 0;
};

// The directory an end record at `at` names, through the ZIP64 end record
// where its fields are markers.
std::optional<Directory> directoryOf(const ChatZipLayout::ReadAt& readAt, const std::string& end, uint64_t at) {
    Directory d{le(end, 10, 2), le(end, 12, 4), le(end, 16, 4)};
    const std::optional<Directory> plain = d.offset + d.size <= at ? std::optional(d) : std::nullopt;
    if (d.count != kMarker16 && d.size != kMarker32 && d.offset != kMarker32) return plain;
    // A marker may also be a true value (65,535 entries) when no ZIP64 record follows.
    if (at < kLocator64Bytes) return plain;
    const std::string locator = readAt(at - kLocator64Bytes, kLocator64Bytes);
    if (locator.size() != kLocator64Bytes || le(locator, 0, 4) != kLocator64Signature) return plain;
    const uint64_t end64At = le(locator, 8, 8);
    if (end64At > at - kLocator64Bytes) return std::nullopt;
    const std::string end64 = readAt(end64At, kEnd64Bytes);
    if (end64.size() != kEnd64Bytes || le(end64, 0, 4) != kEnd64Signature) return std::nullopt;
    d = {le(end64, 32, 8), le(end64, 40, 8), le(end64, 48, 8)};
    if (d.offset > end64At || d.size > end64At - d.offset) return std::nullopt;
    return d;
}

// The ZIP64 fields of a central record's extra data, in their fixed order,
// for those of its fields that hold the marker.
bool readZip64Extra(const std::string& extra, ChatZipLayout::Record& record, bool wideSize, bool wideCompressed,
                    bool wideOffset) {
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

// The records of the directory, each with its local header's extent.
std::optional<std::vector<ChatZipLayout::Record>> recordsOf(const ChatZipLayout::ReadAt& readAt,
                                                            const Directory& d) {
    const std::string directory = readAt(d.offset, static_cast<size_t>(d.size));
    if (directory.size() != d.size) return std::nullopt;
    std::vector<ChatZipLayout::Record> records;
    size_t at = 0;
    for (uint64_t i = 0; i < d.count; ++i) {
        if (at + kCentralBytes > directory.size() || le(directory, at, 4) != kCentralSignature) return std::nullopt;
        ChatZipLayout::Record record{le(directory, at + 20, 4), le(directory, at + 24, 4), le(directory, at + 42, 4), 0};
        const size_t name = static_cast<size_t>(le(directory, at + 28, 2));
        const size_t extra = static_cast<size_t>(le(directory, at + 30, 2));
        const size_t comment = static_cast<size_t>(le(directory, at + 32, 2));
        if (at + kCentralBytes + name + extra + comment > directory.size()) return std::nullopt;
        if (!readZip64Extra(directory.substr(at + kCentralBytes + name, extra), record, record.size == kMarker32,
                            record.compressedSize == kMarker32, record.start == kMarker32)) {
            return std::nullopt;
        }
        at += kCentralBytes + name + extra + comment;

        const std::string local = readAt(record.start, kLocalBytes);
        if (local.size() != kLocalBytes || le(local, 0, 4) != kLocalSignature) return std::nullopt;
        const uint64_t header = kLocalBytes + le(local, 26, 2) + le(local, 28, 2);
        if (record.compressedSize > UINT64_MAX - header - record.start) return std::nullopt;
        record.end = record.start + header + record.compressedSize;
        records.push_back(record);
    }
    return records;
}

}  // namespace

std::optional<ChatZipLayout> ChatZipLayout::read(const ReadAt& readAt, uint64_t archiveSize) {
    if (archiveSize < kEndBytes) return std::nullopt;
    const uint64_t tailStart = archiveSize - std::min<uint64_t>(archiveSize, kEndBytes + kMaxComment);
    const std::string tail = readAt(tailStart, static_cast<size_t>(archiveSize - tailStart));
    if (tail.size() < kEndBytes) return std::nullopt;
    // The last end record whose directory reads; a comment may hold the signature too.
    for (size_t at = tail.size() - kEndBytes + 1; at-- > 0;) {
        if (le(tail, at, 4) != kEndSignature) continue;
        const std::optional<Directory> d = directoryOf(readAt, tail.substr(at, kEndBytes), tailStart + at);
        if (!d) continue;
        std::optional<std::vector<Record>> records = recordsOf(readAt, *d);
        if (!records) continue;
        ChatZipLayout layout;
        layout.records = std::move(*records);
        layout.directoryStart = d->offset;
        return layout;
    }
    return std::nullopt;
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
