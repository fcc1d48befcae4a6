#include "chats/ChatZipCopyRule.h"

#include "chats/ChatReadCeiling.h"
#include "chats/ChatTooLargeError.h"
#include "chats/ChatZipBytes.h"
#include "chats/ChatZipNameTable.h"
#include "text/MemoryBudget.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <numeric>
#include <string>
#include <string_view>

namespace vt {

namespace {

using Directory = ChatZipCopyRule::Directory;
using Record = ChatZipLayout::Record;
using ReadAt = ChatZipLayout::ReadAt;

constexpr auto le = ChatZipBytes::le;
constexpr auto fieldOf = ChatZipBytes::fieldOf;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = ChatZipBytes::kCentralSignature;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kUnicodeNameId = 0x7075;  // Info-ZIP's UTF-8 name
constexpr uint64_t kDescriptorFlag = 0x0008;
constexpr uint64_t kUtf8Flag = 0x0800;
constexpr size_t kCentralBytes = ChatZipBytes::kCentralBytes;
constexpr size_t kLocalBytes = 30;
constexpr uint32_t kMarker32 = 0xFFFFFFFF;
constexpr uint64_t kMaxOffset = ChatZipBytes::kMaxOffset;
constexpr uint64_t kCountWrap = 0x10000;
constexpr size_t kDirectoryChunk = size_t{1} << 20;
// Local headers share one read while they lie this close: within the window,
// and no more than the gap apart.
constexpr uint64_t kHeaderWindow = 64 * 1024;
constexpr uint64_t kHeaderGap = 1024;
// Bytes of a local header's name and extra data read with it where it is
// compared with its central record.
constexpr size_t kLocalRoom = 256;

// The length of the central record whose fixed part `bytes` hold; 0 when they hold none.
size_t centralLength(std::string_view bytes) {
    if (bytes.size() < kCentralBytes || le(bytes, 0, 4) != kCentralSignature) return 0;
    return kCentralBytes + le(bytes, 28, 2) + le(bytes, 30, 2) + le(bytes, 32, 2);
}

// Whether an extra-data block reads as libzip reads it: whole fields, and at
// most three zero bytes after them (alignment padding).
bool extraReads(std::string_view extra) {
    size_t at = 0;
    while (at + 4 <= extra.size()) {
        at += 4 + static_cast<size_t>(le(extra, at + 2, 2));
        if (at > extra.size()) return false;
    }
    return extra.substr(at).find_first_not_of('\0') == std::string_view::npos;
}

// The fields of an extra-data block, each of which libzip parses and keeps
// (with a copy of its data) for as long as the archive is open, and the heap
// bytes that takes.
struct ExtraFields {
    uint32_t count = 0;  // at most 16,384 in a record's 65,535 bytes
    uint32_t held = 0;   // under 64 bytes a field, and the fields' data
};

ExtraFields extraFieldsOf(std::string_view extra) {
    constexpr size_t kField = 24;  // libzip's record of a field
    ExtraFields fields;
    for (size_t at = 0; at + 4 <= extra.size(); at += 4 + static_cast<size_t>(le(extra, at + 2, 2))) {
        ++fields.count;
        fields.held += static_cast<uint32_t>(MemoryBudget::allocation(kField) +
                                             MemoryBudget::allocation(static_cast<size_t>(le(extra, at + 2, 2))));
    }
    return fields;
}

// The ZIP64 fields of a central record's extra data, in their fixed order,
// for those of its fields that hold the marker; `offsetAt` is where the
// local header's offset lies within the extra data, when it lies there.
bool readZip64Extra(std::string_view extra, Record& record, bool wideSize, bool wideCompressed, bool wideOffset,
                    std::optional<size_t>& offsetAt) {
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
                if (target == &record.start) offsetAt = field;
                field += 8;
            }
            return true;
        }
        at += 4 + length;
    }
    return !wideSize && !wideCompressed && !wideOffset;
}

// A central record as read, with the fields libzip compares with the entry's
// local header when it weighs one directory against another, and the key
// its table of names gives the entry.
struct Central {
    Record record;
    uint32_t modified = 0;  // DOS time and date
    uint32_t crc = 0;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t nameLength = 0;
    bool namedAgain = false;  // an extra field names the entry again, which libzip takes instead
    ChatZipNameTable::Name key;
    ExtraFields extraFields;
    std::string name;  // kept where directories are compared
};

// One whole central record. Where directories are compared, its bytes go to
// `masked` with what two copies of one archive may differ in cleared: the
// local header's offset, and the data-descriptor flag, which `zip -A` clears
// in the copy it adjusts (moving the checksum and sizes into its local headers).
std::optional<Central> centralRecord(std::string_view bytes, std::string* masked) {
    Central c;
    c.record = Record{le(bytes, 20, 4), le(bytes, 24, 4), le(bytes, 42, 4), 0};
    c.nameLength = static_cast<uint16_t>(le(bytes, 28, 2));
    const size_t extraLength = static_cast<size_t>(le(bytes, 30, 2));
    const std::string_view extra = bytes.substr(kCentralBytes + c.nameLength, extraLength);
    std::optional<size_t> offsetAt;
    if (!readZip64Extra(extra, c.record, c.record.size == kMarker32, c.record.compressedSize == kMarker32,
                        c.record.start == kMarker32, offsetAt)) {
        return std::nullopt;
    }
    if (c.record.start > kMaxOffset) return std::nullopt;
    c.versionNeeded = static_cast<uint16_t>(le(bytes, 6, 2));
    c.flags = static_cast<uint16_t>(le(bytes, 8, 2));
    c.method = static_cast<uint16_t>(le(bytes, 10, 2));
    c.modified = static_cast<uint32_t>(le(bytes, 12, 4));
    c.crc = static_cast<uint32_t>(le(bytes, 16, 4));
    const std::string_view name = bytes.substr(kCentralBytes, c.nameLength);
    c.key = ChatZipNameTable::of(name, c.flags & kUtf8Flag, extra);
    c.extraFields = extraFieldsOf(extra);
    if (masked) {
        c.name = std::string(name);
        c.namedAgain = fieldOf(extra, kUnicodeNameId).has_value();
        masked->assign(bytes);
        masked->replace(42, 4, 4, '\0');
        (*masked)[8] = static_cast<char>(c.flags & ~kDescriptorFlag & 0xFF);
        if (offsetAt) masked->replace(kCentralBytes + c.nameLength + *offsetAt, 8, 8, '\0');
    }
    return c;
}

// A directory read front to back a chunk at a time: never more than `size`
// bytes, never all of them at once.
class DirectoryReader {
public:
    DirectoryReader(const ReadAt& readAt, uint64_t offset, uint64_t size) : readAt_(readAt), next_(offset), left_(size) {}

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

using Digest = std::array<unsigned char, 32>;

// A running SHA-256 of a pass's masked records: a directory's digest is taken
// where its records end, so that directories are compared without holding them.
class RunningDigest {
public:
    RunningDigest() : context_(EVP_MD_CTX_new()) {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
    }
    void add(std::string_view bytes) { EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()); }
    Digest now() const {
        const Context copy(EVP_MD_CTX_new());
        Digest digest{};
        if (!copy || EVP_MD_CTX_copy_ex(copy.get(), context_.get()) != 1 ||
            EVP_DigestFinal_ex(copy.get(), digest.data(), nullptr) != 1) {
            throw std::bad_alloc();
        }
        return digest;
    }

private:
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    using Context = std::unique_ptr<EVP_MD_CTX, Free>;
    Context context_;
};

// How far libzip finds a directory's local data reach, first byte to last, by
// its central records alone, as they are read; nullopt where they reach into
// the directory. Of two directories that agree with their local headers,
// libzip keeps the one that reaches further.
class Reach {
public:
    explicit Reach(uint64_t directoryAt) : directoryAt_(directoryAt) {}

    void add(const Central& c) {
        if (records_++ == 0) low_ = high_ = c.record.start;
        low_ = std::min(low_, c.record.start);
        high_ = std::max(high_, c.record.start + c.record.compressedSize + c.nameLength + kLocalBytes);
        into_ = into_ || low_ > directoryAt_ || high_ > directoryAt_;
    }
    std::optional<uint64_t> now() const {
        if (records_ == 0) return 0;
        if (into_) return std::nullopt;
        return high_ - low_;
    }

private:
    uint64_t directoryAt_;
    size_t records_ = 0;
    uint64_t low_ = 0;
    uint64_t high_ = 0;
    bool into_ = false;
};

// The records of one pass, held against the read's budget: where each
// record puts its local header and, for the first pass that reads, the
// records themselves (what the vectors take, the name kept beside each
// record, and the record and order each gives the layout once placed). All
// of it goes back to the budget when let go.
class HeldRecords {
public:
    HeldRecords(MemoryBudget& budget, bool whole) : budget_(budget), whole_(whole) {}
    ~HeldRecords() { budget_.give(bytes_); }
    HeldRecords(const HeldRecords&) = delete;
    HeldRecords& operator=(const HeldRecords&) = delete;

    void add(Central&& c) {
        const size_t startsCapacity = starts_.capacity();
        starts_.push_back(c.record.start);
        charge((starts_.capacity() - startsCapacity) * sizeof(uint64_t));
        if (!whole_) return;
        const size_t capacity = records.capacity();
        const size_t name = c.name.size() > kInlineName ? MemoryBudget::allocation(c.name.size() + 1) : 0;
        records.push_back(std::move(c));
        charge((records.capacity() - capacity) * sizeof(Central) + name + sizeof(Record) + sizeof(size_t));
    }
    bool whole() const { return whole_; }
    // Whether a record read puts its local header within [from, to).
    bool placesWithin(uint64_t from, uint64_t to) const {
        return std::any_of(starts_.begin(), starts_.end(), [&](uint64_t start) { return start >= from && start < to; });
    }
    // The first local header its records put.
    uint64_t lowestStart() const { return starts_.empty() ? 0 : *std::min_element(starts_.begin(), starts_.end()); }

    // The records as this pass or a copy of them places its local headers.
    void placeAs(const HeldRecords& copy, size_t directory) {
        for (size_t k = 0; k < records.size() && k < copy.starts_.size(); ++k) records[k].record.start = copy.starts_[k];
        placedFor = directory;
    }

    std::vector<Central> records;
    std::optional<size_t> placedFor;  // the directory whose local headers the records were placed at last

private:
    static constexpr size_t kInlineName = 15;  // held inside the string itself

    void charge(size_t bytes) {
        bytes_ += bytes;
        if (!budget_.take(bytes)) throw ChatBudgetExceeded();
    }

    MemoryBudget& budget_;
    bool whole_;
    std::vector<uint64_t> starts_;
    size_t bytes_ = 0;
};

// The directories that start at one offset, read in one pass: each reads
// where the records fill it exactly and match its count, as libzip reads it.
struct Pass {
    uint64_t offset = 0;
    uint64_t largest = 0;
    std::vector<size_t> directories;  // indices into the directories named
};

// What a pass found of one of its directories.
struct Found {
    std::optional<size_t> filled;   // the records that fill it, where they read
    Digest digest{};                // of their masked bytes, where directories are compared
    std::optional<uint64_t> reach;  // of their local data
    const HeldRecords* held = nullptr;  // where its records place their local headers
    HeldRecords* archive = nullptr;     // the records themselves: its own, or those of the copy read first
};

// What reading a record costs beyond its fixed part, here and in libzip:
// its bytes, its name as libzip reads it, and each field of its extra data.
void payRecord(std::string_view bytes, const Central& c, ChatReadCeiling& ceiling) {
    using Kind = ChatReadCeiling::Kind;
    ceiling.pay({{Kind::RecordByte, bytes.size()},
                 {Kind::RecordNameByte, c.key.bytes},
                 {Kind::RecordSubField, c.extraFields.count}});
}

// Reads the pass's records, no further than `limit` bytes (and a record's
// fixed part, to see that the records end there), and sets what it found of
// each of its directories that read; `held` takes the records.
// False when the limit, not the records, ended the pass short of a
// directory's end.
bool readPass(const ReadAt& readAt, const Pass& pass, const std::vector<Directory>& named, uint64_t limit, bool compare,
              HeldRecords& held, std::vector<Found>& found, ChatReadCeiling& ceiling) {
    const uint64_t readable = std::min(pass.largest, limit);
    DirectoryReader reader(readAt, pass.offset, readable);
    std::optional<RunningDigest> digest;
    if (compare) digest.emplace();
    std::string masked;
    Reach reach(pass.offset);
    size_t count = 0;
    for (uint64_t used = 0; used < pass.largest;) {
        if (used + kCentralBytes > readable) return readable == pass.largest;
        ceiling.pay(ChatReadCeiling::Kind::DirectoryRecord, 1);
        const size_t length = centralLength(reader.peek(kCentralBytes));
        if (length == 0) return true;
        if (used + length > readable) return readable == pass.largest;
        const std::string_view bytes = reader.peek(length);
        std::optional<Central> c = bytes.size() == length ? centralRecord(bytes, compare ? &masked : nullptr) : std::nullopt;
        if (!c) return true;
        payRecord(bytes, *c, ceiling);
        if (digest) digest->add(masked);
        reach.add(*c);
        ++count;
        held.add(std::move(*c));
        reader.skip(length);
        used += length;
        for (size_t i : pass.directories) {
            if (named[i].size != used || !named[i].counts(count)) continue;
            found[i] = Found{count, digest ? digest->now() : Digest{}, reach.now(), &held};
        }
    }
    return true;
}

// Whether libzip finds a local header consistent with its central record:
// certainly, certainly not, or not certain where this does not model what
// libzip does (a ZIP64 field of another length than the sizes need, a name
// given again in an extra field, a UTF-8 name the directory does not vouch
// for, times that differ as written but may be one time to libzip, a header
// longer than was read).
enum class Agreement { Yes, No, Unsure };

bool sameName(std::string_view central, std::string_view local) {
    // libzip reads a NUL in a name as a space.
    if (central.size() != local.size()) return false;
    for (size_t i = 0; i < central.size(); ++i) {
        if ((central[i] == '\0' ? ' ' : central[i]) != (local[i] == '\0' ? ' ' : local[i])) return false;
    }
    return true;
}

Agreement agreesWithLocal(const Central& c, std::string_view local) {
    if (local.size() < kLocalBytes || le(local, 0, 4) != kLocalSignature) return Agreement::No;
    const size_t nameLength = static_cast<size_t>(le(local, 26, 2));
    const size_t extraLength = static_cast<size_t>(le(local, 28, 2));
    if (local.size() < kLocalBytes + nameLength + extraLength) return Agreement::Unsure;
    const std::string_view extra = local.substr(kLocalBytes + nameLength, extraLength);
    const uint64_t flags = le(local, 6, 2);
    if (!extraReads(extra)) return Agreement::No;
    if (c.namedAgain || fieldOf(extra, kUnicodeNameId) || ((flags & kUtf8Flag) && !(c.flags & kUtf8Flag))) {
        return Agreement::Unsure;
    }
    if (c.versionNeeded < le(local, 4, 2) || c.method != le(local, 8, 2)) return Agreement::No;
    if (!sameName(c.name, local.substr(kLocalBytes, nameLength))) return Agreement::No;
    if (c.modified != le(local, 10, 4)) return Agreement::Unsure;
    const uint64_t crc = le(local, 14, 4);
    uint64_t compressed = le(local, 18, 4);
    uint64_t size = le(local, 22, 4);
    if (compressed == kMarker32 || size == kMarker32) {
        // From the first ZIP64 field: the size (or 8 bytes skipped), then the
        // compressed size where that holds the marker, and nothing more.
        const std::optional<std::string_view> wide = fieldOf(extra, kZip64ExtraId);
        if (!wide) return Agreement::No;
        if (wide->size() != (compressed == kMarker32 ? 16u : 8u)) return Agreement::Unsure;
        if (size == kMarker32) size = le(*wide, 0, 8);
        if (compressed == kMarker32) compressed = le(*wide, 8, 8);
    }
    if (crc == c.crc && compressed == c.record.compressedSize && size == c.record.size) return Agreement::Yes;
    // Sizes and checksum left for a data descriptor, all of them. (zip(1)
    // writing to a pipe states the size and leaves the rest: libzip takes
    // that for a header that disagrees.)
    return (flags & kDescriptorFlag) && crc == 0 && compressed == 0 && size == 0 ? Agreement::Yes : Agreement::No;
}

// Each record's extent, from its local header: headers are read in offset
// order, those close together in one read. A record whose local header does
// not read reaches past everything, which no sound archive does. With
// `compare`, headers are read with room for their name and extra data, and
// the answer is whether every one agrees with its record (No where one
// certainly does not, whatever the others).
Agreement placeLocalData(const ReadAt& readAt, std::vector<Central>& records, bool compare, ChatReadCeiling& ceiling) {
    const auto wanted = [&](const Central& c) { return kLocalBytes + (compare ? c.nameLength + kLocalRoom : 0); };
    std::vector<size_t> order(records.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return records[a].record.start < records[b].record.start; });
    std::string window;
    uint64_t windowStart = 0;
    Agreement agree = Agreement::Yes;
    for (size_t k = 0; k < order.size(); ++k) {
        ceiling.pay(ChatReadCeiling::Kind::DirectoryRecord, 1);
        Central& c = records[order[k]];
        Record& record = c.record;
        const auto held = [&] {
            return record.start >= windowStart && record.start - windowStart + kLocalBytes <= window.size();
        };
        if (!held()) {
            uint64_t end = record.start + wanted(c);
            for (size_t j = k + 1; j < order.size(); ++j) {
                const Central& next = records[order[j]];
                const uint64_t nextEnd = next.record.start + wanted(next);
                if (next.record.start > end + kHeaderGap || nextEnd - record.start > kHeaderWindow) break;
                end = std::max(end, nextEnd);
            }
            window = readAt(record.start, static_cast<size_t>(end - record.start));
            windowStart = record.start;
        }
        record.end = UINT64_MAX;
        if (!held()) {
            agree = Agreement::No;
            continue;
        }
        const std::string_view local = std::string_view(window).substr(record.start - windowStart);
        if (compare && agree != Agreement::No) {
            const Agreement one = agreesWithLocal(c, local);
            if (one != Agreement::Yes) agree = one;
        }
        const uint64_t header = kLocalBytes + le(local, 26, 2) + le(local, 28, 2);
        if (le(local, 0, 4) != kLocalSignature || record.compressedSize > UINT64_MAX - header - record.start) continue;
        record.end = record.start + header + record.compressedSize;
    }
    return agree;
}

// The directory among `archives` whose records equal those of `i`.
std::optional<size_t> copyOf(size_t i, const std::vector<size_t>& archives, const std::vector<Directory>& named,
                             const std::vector<Found>& found) {
    for (size_t a : archives) {
        if (named[a].size == named[i].size && found[a].digest == found[i].digest) return a;
    }
    return std::nullopt;
}

// The passes over the named directories, smallest first: a pass after a
// directory has read goes no further than the largest that read, so that
// reading them all costs a few times the directory libzip reads at most.
// Sets what was found of each directory; `held` takes the passes that read
// a directory, with its records for the first of each archive. Directories
// that read must be one archive's copies, the same records but for where
// they place local headers (false as soon as two differ, and when a
// directory could not be settled within the bound), but for another
// archive's (archives joined, then mended with `zip -A`): a directory apart
// from those read whose records put no local header within the archives
// read, from their first local header to their directory's end. That one is
// read again, whole, to hold its records.
bool readDirectories(const ReadAt& readAt, const std::vector<Directory>& named, std::vector<Found>& found,
                     std::vector<std::unique_ptr<HeldRecords>>& held, ChatReadCeiling& ceiling, MemoryBudget& budget) {
    std::vector<Pass> passes;
    for (size_t i = 0; i < named.size(); ++i) {
        auto pass = std::find_if(passes.begin(), passes.end(), [&](const Pass& p) { return p.offset == named[i].offset; });
        if (pass == passes.end()) pass = passes.insert(passes.end(), Pass{named[i].offset, 0, {}});
        pass->largest = std::max(pass->largest, named[i].size);
        pass->directories.push_back(i);
    }
    std::stable_sort(passes.begin(), passes.end(), [](const Pass& a, const Pass& b) { return a.largest < b.largest; });
    const bool compare = named.size() > 1;
    uint64_t largestRead = 0;
    std::vector<size_t> archives;  // the first directory read of each archive
    std::vector<std::pair<uint64_t, uint64_t>> spans;  // of each archive, its first local header to its directory's end
    std::vector<size_t> read;      // every directory that read
    const auto anotherArchive = [&](const Pass& pass, const HeldRecords& records) {
        const bool apart = std::none_of(read.begin(), read.end(), [&](size_t d) {
            return pass.offset < named[d].offset + named[d].size && named[d].offset < pass.offset + pass.largest;
        });
        return apart && std::none_of(spans.begin(), spans.end(), [&](const auto& span) {
                   return records.placesWithin(span.first, span.second);
               });
    };
    for (const Pass& pass : passes) {
        const uint64_t limit = largestRead == 0 ? UINT64_MAX : largestRead + kCentralBytes;
        auto records = std::make_unique<HeldRecords>(budget, archives.empty());
        if (!readPass(readAt, pass, named, limit, compare, *records, found, ceiling)) {
            if (!anotherArchive(pass, *records)) return false;
            records = std::make_unique<HeldRecords>(budget, true);
            if (!readPass(readAt, pass, named, UINT64_MAX, compare, *records, found, ceiling)) return false;
        }
        std::optional<size_t> first;  // of the pass's directories that read, which must all be one
        for (size_t i : pass.directories) {
            if (!found[i].filled) continue;
            if (!first) first = i;
            if (named[i].size != named[*first].size || found[i].digest != found[*first].digest) return false;
        }
        if (!first) continue;
        const std::optional<size_t> copied = copyOf(*first, archives, named, found);
        if (!copied && !archives.empty() && !anotherArchive(pass, *records)) return false;
        for (size_t i : pass.directories) {
            if (!found[i].filled) continue;
            largestRead = std::max(largestRead, named[i].size);
            read.push_back(i);
        }
        if (!copied && !records->whole()) {
            records = std::make_unique<HeldRecords>(budget, true);
            if (!readPass(readAt, pass, named, UINT64_MAX, compare, *records, found, ceiling)) return false;
        }
        if (!copied) {
            archives.push_back(*first);
            records->records.resize(*found[*first].filled);
            spans.emplace_back(records->lowestStart(), named[*first].offset + named[*first].size);
        }
        HeldRecords* archive = copied ? found[*copied].archive : records.get();
        for (size_t i : pass.directories) {
            if (found[i].filled) found[i].archive = archive;
        }
        held.push_back(std::move(records));
    }
    return true;
}

// libzip's weighing of a directory against its local headers: how far its
// local data reach where every local header agrees with its record and none
// reaches into the directory, -1 where not; nullopt where not certain. The
// records are left placed as the directory places them.
std::optional<int64_t> consistency(const ReadAt& readAt, std::vector<Central>& records, const Found& found,
                                   ChatReadCeiling& ceiling) {
    if (!found.reach) return -1;
    const Agreement agree = placeLocalData(readAt, records, true, ceiling);
    if (agree == Agreement::Unsure) return std::nullopt;
    return agree == Agreement::Yes ? static_cast<int64_t>(*found.reach) : -1;
}

}  // namespace

bool ChatZipCopyRule::Directory::counts(uint64_t records) const {
    return zip64 ? records == count : records >= count && (records - count) % kCountWrap == 0;
}

std::optional<ChatZipCopyRule::Kept> ChatZipCopyRule::keep(const ReadAt& readAt, const std::vector<Directory>& named,
                                                           ChatReadCeiling& ceiling, MemoryBudget& budget) {
    std::vector<Found> found(named.size());
    std::vector<std::unique_ptr<HeldRecords>> held;
    if (!readDirectories(readAt, named, found, held, ceiling, budget)) return std::nullopt;
    const auto first = std::find_if(found.begin(), found.end(), [](const Found& f) { return f.filled.has_value(); });
    if (first == found.end()) return Kept{};
    const auto recordsOf = [&](size_t i) -> std::vector<Central>& { return found[i].archive->records; };
    const auto placeAs = [&](size_t i) { found[i].archive->placeAs(*found[i].held, i); };

    // libzip keeps the first that reads; behind it copies (or other
    // archives), it weighs each against its local headers, and keeps a later
    // one that reaches further than the one kept, where its local headers
    // agree (a first whose headers disagree counts -1); none where none agrees.
    size_t kept = static_cast<size_t>(first - found.begin());
    placeAs(kept);
    const bool copies = std::any_of(first + 1, found.end(), [](const Found& f) { return f.filled.has_value(); });
    if (copies) {
        const std::optional<int64_t> firstWeight = consistency(readAt, recordsOf(kept), found[kept], ceiling);
        if (!firstWeight) return std::nullopt;
        int64_t best = *firstWeight;
        for (size_t i = kept + 1; i < found.size(); ++i) {
            if (!found[i].filled || !found[i].reach || static_cast<int64_t>(*found[i].reach) <= best) continue;
            placeAs(i);
            const std::optional<int64_t> weight = consistency(readAt, recordsOf(i), found[i], ceiling);
            if (!weight) return std::nullopt;
            if (*weight > best) {
                kept = i;
                best = *weight;
            }
        }
        if (best < 0) return std::nullopt;
    }
    std::vector<Central>& records = recordsOf(kept);
    if (!copies || found[kept].archive->placedFor != kept) {
        placeAs(kept);
        placeLocalData(readAt, records, false, ceiling);
    }

    // What libzip's table of the names will cost, before libzip builds it.
    std::vector<ChatZipNameTable::Name> names;
    names.reserve(records.size());
    for (const Central& c : records) names.push_back(c.key);
    ChatZipNameTable::pay(names, ceiling, budget);

    Kept result;
    result.directory = kept;
    result.records.reserve(records.size());
    for (const Central& c : records) {
        result.records.push_back(c.record);
        result.extraHeld += c.extraFields.held;
    }
    return result;
}

}  // namespace vt
