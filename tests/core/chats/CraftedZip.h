#pragma once

// Writes ZIP archives byte by byte, so that tests can give them what a ZIP
// library would refuse to write: damaged data, central records that share or
// overlap local data or point outside the archive, and stated sizes that lie.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt::testing {

struct CraftedEntry {
    std::string name;
    std::string content;
    bool deflate = true;
    bool descriptor = false;  // sizes and checksum after the data (general-purpose bit 3)
    bool zip64 = false;       // sizes in ZIP64 extra fields
    std::optional<uint64_t> statedSize;  // said instead of the true size, everywhere
    size_t cut = 0;  // bytes cut from the end of the stored data; the headers count what is left
    std::string extra;  // extra-field bytes after any ZIP64 field, in the local header and the central record
};

// One central-directory record: the entry whose local data it points at, and
// optionally another offset than that entry's (an offset of its own is then
// all it points at).
struct CraftedRecord {
    size_t entry = 0;
    std::optional<uint64_t> offset;
    std::string name;  // the entry's name when empty
};

struct CraftedZip {
    std::string bytes;
    struct Data {
        size_t start = 0;  // of the entry's stored bytes within `bytes`
        size_t size = 0;
    };
    std::vector<Data> data;  // per entry
    size_t directoryStart = 0;
};

// `bytes` little-endian bytes of `value`; past its eight, zeros (a run of
// zero fields written at once).
inline void putLe(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(i < 8 ? static_cast<char>((value >> (8 * i)) & 0xFF) : '\0');
}

// A raw deflate stream of `text`, finished, or ended by `flush` (a full flush
// leaves bytes that stand alone, so that copies of them inflate to copies).
inline std::string rawDeflate(const std::string& text, int flush = Z_FINISH) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// An end record naming a directory, with a comment; the count field holds
// the count modulo 65,536, as older Info-ZIP writes it.
inline std::string craftEnd(uint64_t count, uint64_t directoryBytes, uint64_t directoryAt, const std::string& comment = {}) {
    std::string out;
    putLe(out, 0x06054b50, 4);
    putLe(out, 0, 4);
    putLe(out, count & 0xFFFF, 2);
    putLe(out, count & 0xFFFF, 2);
    putLe(out, directoryBytes, 4);
    putLe(out, directoryAt, 4);
    putLe(out, comment.size(), 2);
    return out + comment;
}

// A ZIP64 end record naming a directory, and its locator.
inline std::string craftZip64End(uint64_t count, uint64_t directoryBytes, uint64_t directoryAt, uint64_t recordAt) {
    std::string out;
    putLe(out, 0x06064b50, 4);
    putLe(out, 44, 8);
    putLe(out, 45, 2);
    putLe(out, 45, 2);
    putLe(out, 0, 8);
    putLe(out, count, 8);
    putLe(out, count, 8);
    putLe(out, directoryBytes, 8);
    putLe(out, directoryAt, 8);
    putLe(out, 0x07064b50, 4);
    putLe(out, 0, 4);
    putLe(out, recordAt, 8);
    putLe(out, 1, 4);
    return out;
}

// The entries in order, then one record per entry, or the records given.
inline CraftedZip craftZip(const std::vector<CraftedEntry>& entries, std::vector<CraftedRecord> records = {}) {
    constexpr uint32_t kMarker = 0xFFFFFFFF;
    CraftedZip zip;
    struct Written {
        uint64_t offset, crc, compressed, size;
        uint16_t flags, method, version;
    };
    std::vector<Written> written;
    std::string lastContent, lastDeflated;  // many entries may hold the same content
    for (const auto& e : entries) {
        if (e.deflate && (lastDeflated.empty() || e.content != lastContent)) {
            lastContent = e.content;
            lastDeflated = rawDeflate(e.content);
        }
        std::string stored = e.deflate ? lastDeflated : e.content;
        stored.resize(stored.size() - std::min(e.cut, stored.size()));
        Written w{zip.bytes.size(),
                  crc32(0, reinterpret_cast<const Bytef*>(e.content.data()), static_cast<uInt>(e.content.size())),
                  stored.size(),
                  e.statedSize.value_or(e.content.size()),
                  static_cast<uint16_t>(0x0800 | (e.descriptor ? 0x0008 : 0)),
                  static_cast<uint16_t>(e.deflate ? 8 : 0),
                  static_cast<uint16_t>(e.zip64 ? 45 : 20)};
        std::string extra;
        if (e.zip64) {
            putLe(extra, 0x0001, 2);
            putLe(extra, 16, 2);
            putLe(extra, e.descriptor ? 0 : w.size, 8);
            putLe(extra, e.descriptor ? 0 : w.compressed, 8);
        }
        extra += e.extra;
        std::string& out = zip.bytes;
        putLe(out, 0x04034b50, 4);
        putLe(out, w.version, 2);
        putLe(out, w.flags, 2);
        putLe(out, w.method, 2);
        putLe(out, 0, 4);
        putLe(out, e.descriptor ? 0 : w.crc, 4);
        putLe(out, e.zip64 ? kMarker : e.descriptor ? 0 : w.compressed, 4);
        putLe(out, e.zip64 ? kMarker : e.descriptor ? 0 : w.size, 4);
        putLe(out, e.name.size(), 2);
        putLe(out, extra.size(), 2);
        out += e.name + extra;
        zip.data.push_back({out.size(), stored.size()});
        out += stored;
        if (e.descriptor) {
            putLe(out, 0x08074b50, 4);
            putLe(out, w.crc, 4);
            putLe(out, w.compressed, e.zip64 ? 8 : 4);
            putLe(out, w.size, e.zip64 ? 8 : 4);
        }
        written.push_back(w);
    }
    if (records.empty()) {
        for (size_t i = 0; i < entries.size(); ++i) records.push_back({i});
    }
    zip.directoryStart = zip.bytes.size();
    std::string central;
    for (const auto& r : records) {
        const Written& w = written[r.entry];
        const CraftedEntry& e = entries[r.entry];
        const std::string name = r.name.empty() ? e.name : r.name;
        std::string extra;
        if (e.zip64) {
            putLe(extra, 0x0001, 2);
            putLe(extra, 16, 2);
            putLe(extra, w.size, 8);
            putLe(extra, w.compressed, 8);
        }
        extra += e.extra;
        putLe(central, 0x02014b50, 4);
        putLe(central, 0x0300 | w.version, 2);
        putLe(central, w.version, 2);
        putLe(central, w.flags, 2);
        putLe(central, w.method, 2);
        putLe(central, 0, 4);
        putLe(central, w.crc, 4);
        putLe(central, e.zip64 ? kMarker : w.compressed, 4);
        putLe(central, e.zip64 ? kMarker : w.size, 4);
        putLe(central, name.size(), 2);
        putLe(central, extra.size(), 2);
        putLe(central, 0, 2);  // comment
        putLe(central, 0, 2);  // disk
        putLe(central, 0, 2);  // internal attributes
        putLe(central, 0100644u << 16, 4);
        putLe(central, r.offset.value_or(w.offset), 4);
        central += name + extra;
    }
    zip.bytes += central + craftEnd(records.size(), central.size(), zip.directoryStart);
    return zip;
}

// The archive as `zip -A` leaves it behind `prefix` bytes of something else:
// every offset its directory and end record hold moved on by that much (but
// for the first `kept` records' offsets).
inline std::string movedOn(const CraftedZip& zip, uint64_t prefix, size_t kept = 0) {
    std::string bytes = zip.bytes;
    const auto field = [&bytes](size_t at, int width) {
        uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
        return value;
    };
    const auto moveOn = [&](size_t at) {
        std::string moved;
        putLe(moved, field(at, 4) + prefix, 4);
        bytes.replace(at, 4, moved);
    };
    size_t at = zip.directoryStart;
    for (size_t i = 0; field(at, 4) == 0x02014b50; ++i, at += 46 + field(at + 28, 2) + field(at + 30, 2) + field(at + 32, 2)) {
        if (i >= kept) moveOn(at + 42);
    }
    moveOn(at + 16);
    return bytes;
}

// The archive with `after` put behind an entry's data, which the entry's
// headers say its compressed data span: its stream ends before them, and
// no ordinary writer leaves such bytes. The entries after it move on.
inline std::string spanningAfterItsStream(const CraftedZip& zip, size_t entry, const std::string& after) {
    std::string bytes = movedOn(zip, after.size(), entry + 1);
    const auto field = [&bytes](size_t at, int width) {
        uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
        return static_cast<size_t>(value);
    };
    const auto spanned = [&](size_t at) {
        std::string size;
        putLe(size, zip.data[entry].size + after.size(), 4);
        bytes.replace(at, 4, size);
    };
    size_t record = zip.directoryStart;
    for (size_t i = 0; i < entry; ++i) record += 46 + field(record + 28, 2) + field(record + 30, 2) + field(record + 32, 2);
    spanned(field(record + 42, 4) + 18);  // the local header's compressed size
    spanned(record + 20);                 // the central record's
    return bytes.insert(zip.data[entry].start + zip.data[entry].size, after);
}

// A stored entry of `dataBytes` zeros, too many to hold: its local header,
// the zeros (left out), its directory and end record, then `fakes` more end
// records, each naming as its directory the archive from its start, the
// directory, or the directory and a few bytes more (a directory that starts
// with a record, although it does not read). The checksum is left 0: opening
// never inflates.
enum class FakeEnds { NamingTheStart, NamingTheDirectory, NamingMoreThanTheDirectory };

struct ZerosZip {
    std::string head;
    uint64_t zeros = 0;
    std::string tail;

    uint64_t size() const { return head.size() + zeros + tail.size(); }
};

inline ZerosZip craftZerosZip(uint64_t dataBytes, size_t fakes, FakeEnds naming) {
    const std::string name = "zeros.bin";
    // The fields local headers and central records share, from the flags on.
    std::string common;
    putLe(common, 0, 8);  // flags, stored, time, date
    putLe(common, 0, 4);  // checksum
    putLe(common, dataBytes, 4);
    putLe(common, dataBytes, 4);
    putLe(common, name.size(), 2);
    putLe(common, 0, 2);  // extra
    ZerosZip zip;
    putLe(zip.head, 0x04034b50, 4);
    putLe(zip.head, 20, 2);
    zip.head += common + name;
    zip.zeros = dataBytes;
    const uint64_t directoryAt = zip.head.size() + dataBytes;
    std::string central;
    putLe(central, 0x02014b50, 4);
    putLe(central, 0x0314, 2);
    putLe(central, 20, 2);
    central += common;
    putLe(central, 0, 6);  // comment, disk, internal attributes
    putLe(central, 0100644u << 16, 4);
    putLe(central, 0, 4);  // the local header's offset
    central += name;
    zip.tail = central + craftEnd(1, central.size(), directoryAt);
    for (size_t i = 0; i < fakes; ++i) {
        const uint64_t at = directoryAt + zip.tail.size();
        if (naming == FakeEnds::NamingTheStart) zip.tail += craftEnd(1, at, 0);
        if (naming == FakeEnds::NamingTheDirectory) zip.tail += craftEnd(1, central.size(), directoryAt);
        if (naming == FakeEnds::NamingMoreThanTheDirectory) zip.tail += craftEnd(1, central.size() + 1 + i % 16, directoryAt);
    }
    return zip;
}

}  // namespace vt::testing
