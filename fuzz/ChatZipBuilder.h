#pragma once

// Writes an export ZIP byte by byte from structured fuzz input: the archive
// layout fuzz_chat_zip reads and fuzz/make_seeds.py writes. Shared with the
// tests, which build the seeds' archives with it. VT_FUZZ_LARGE lets a few
// input bytes make an archive of hundreds of megabytes.

#include "FuzzInput.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt::fuzzzip {

// Inflated bytes of one archive at most. Large: bombs far beyond any memory
// bound of the reader, yet a run stays within seconds. Small: enough for
// every shape of entry and content, read in milliseconds.
// The repeated chunk that is deflated once is about kChunkBytes of pattern.
#if defined(VT_FUZZ_LARGE)
constexpr uint64_t kMaxInflatedBytes = uint64_t{256} << 20;
constexpr size_t kChunkBytes = 64 * 1024;
#else
constexpr uint64_t kMaxInflatedBytes = uint64_t{64} << 10;
constexpr size_t kChunkBytes = 4 * 1024;
#endif
// Stored content is written out whole, so it stays small.
constexpr uint64_t kMaxStoredBytes = std::min<uint64_t>(uint64_t{1} << 20, kMaxInflatedBytes);

const std::string_view kNames[] = {
    "conversations.json",
    "users.json",
    "projects.json",
    "chat.md",
    "Takeout/My Activity/Gemini Apps/MyActivity.html",
    "Takeout/My Activity/Gemini Apps/MyActivity.json",
    "Takeout/Gemini/gemini_gems_data.html",
    "prod-grok-backend.json",
    "export/conversations.json",
    "__MACOSX/._conversations.json",
    "folder/",
    "links.json",
    "../conversations.json",
    "/tmp/conversations.json",
    "manifest-1.json",
    "deepseek/conversations.json",
};

// What a content is made of: prefix, pattern repeated, suffix.
struct Template {
    std::string_view prefix;
    std::string_view pattern;
    std::string_view suffix;
};

const Template kTemplates[] = {
    {"[", "0,", "0]"},
    {"", "[", ""},
    {"", " ", "[]"},
    {R"([{"title":"t","create_time":1700000000,"current_node":"n","mapping":{"n":{"parent":null,"children":[],)"
     R"("message":{"author":{"role":"user"},"content":{"content_type":"text","parts":[")",
     "ab", R"("]}}}}}])"},
    {R"([{"title":"t","mapping":{)", R"("n":{"message":{"author":{"role":"user"},"content":{"parts":["ok"]}}},)",
     R"("z":{}}}])"},
    {R"([{"uuid":"u","name":"n","created_at":"2024-01-01T00:00:00Z","chat_messages":[)",
     R"({"sender":"human","text":"ok","created_at":"2024-01-01T00:00:00Z"},)", R"({"sender":"assistant","text":"ok"}]}])"},
    {R"([{"uuid":"u","chat_messages":[{"sender":"human","text":")", "word ", R"("}]}])"},
    {"# Conversation: T\n\n**Sender:** Human\n", "word ", "\n"},
    {"# Conversation: T\n", "**Sender:** Human\nhi\n", ""},
    {R"(<html><body><div class="outer-cell"><p class="mdl-typography--title">Gemini Apps<br></p>)"
     R"(<div class="content-cell">Prompted )",
     "x<br>", "</div></div></body></html>"},
    {R"(<div class="outer-cell"><p class="mdl-typography--title">Gemini Apps<br></p><div class="content-cell">)",
     "<b>", ""},
    {R"([{"header":"Gemini Apps","title":"Prompted )", "x", R"(","time":"2024-01-01T00:00:00.000Z"}])"},
    {R"({"conversations":[{"conversation":{"id":"c","title":"t"},"responses":[)",
     R"({"response":{"message":"hi","sender":"human","create_time":{"$date":{"$numberLong":"1"}}}},)", "{}]}]}"},
    {R"([{"id":"d","title":"t","mapping":{"1":{"message":{"fragments":[{"type":"REQUEST","content":")", "\\u00e9",
     R"("}]}}}}])"},
    {R"({"a":")", "\\ud800", R"("})"},
    {"\xEF\xBB\xBF[", "\xC3", "]"},
    // Gemini activity records without answers: many small values.
    {R"([{"header":"Gemini Apps","title":"Prompted x","time":"2025-01-01T00:00:00Z"})",
     R"(,{"header":"Gemini Apps","title":"Prompted x","time":"2025-01-01T00:00:00Z"})", "]"},
    // One Claude Markdown message of two-byte lines.
    {"# Conversation: T\n---\n**Sender:** Human\n\n", "a\n", "The end.\n"},
    // Many short Claude Markdown messages.
    {"# Conversation: T\n", "---\n**Sender:** Human\nx\n---\n**Sender:** Assistant\ny\n", ""},
    // Claude Markdown tool blocks: fences, JSON, parameters.
    {"# Conversation: T\n---\n**Sender:** Assistant\n", "**Tool: t**\n```\n[0,[1,{\"a\":2}]]\n```\n- K: v\n", ""},
    // Claude Markdown with CR LF and lone CR line ends.
    {"# Conversation: T\r\n---\r\n**Sender:** Human\r\n", "a\r\n\r", ""},
};

struct Content {
    std::string prefix;
    std::string pattern;
    uint64_t repeats = 0;
    std::string suffix;

    uint64_t size() const { return prefix.size() + pattern.size() * repeats + suffix.size(); }
    std::string whole() const {
        std::string out = prefix;
        for (uint64_t i = 0; i < repeats; ++i) out += pattern;
        return out + suffix;
    }
};

// Repeats: mostly up to thousands; for one scale in thirty-two up to hundreds
// of millions, which takes seconds to read, so it stays the exception.
inline uint64_t repeatCount(FuzzInput& in) {
    const uint8_t scale = in.byte();
    const uint64_t mantissa = uint64_t{in.byte()} + 1;
    const int exponent = scale < 248 ? scale % 8 : 8 + 2 * (scale - 248);
    return mantissa << exponent;
}

inline Content contentOf(FuzzInput& in, uint64_t budget, bool stored) {
    Content content;
    const size_t choice = static_cast<size_t>(in.below(std::size(kTemplates) + 2));
    if (choice < std::size(kTemplates)) {
        const Template& t = kTemplates[choice];
        content = {std::string(t.prefix), std::string(t.pattern), 0, std::string(t.suffix)};
    } else {
        content.prefix = in.text(choice == std::size(kTemplates) ? 64 : 4096);
        content.pattern = in.text(32);
        content.suffix = in.text(64);
    }
    content.repeats = content.pattern.empty() ? 0 : repeatCount(in);
    const uint64_t cap = std::min(budget, stored ? kMaxStoredBytes : kMaxInflatedBytes);
    const uint64_t fixed = content.prefix.size() + content.suffix.size();
    if (fixed > cap) {
        content = {};
    } else if (content.repeats > 0 && content.size() > cap) {
        content.repeats = (cap - fixed) / content.pattern.size();
    }
    return content;
}

// One raw deflate stream of `text`, ended by a full flush (byte-aligned, no
// reference to anything before it) or finished.
inline std::string deflated(std::string_view text, bool finish) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) __builtin_trap();
    std::string out(deflateBound(&stream, text.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, finish ? Z_FINISH : Z_FULL_FLUSH);
    if (status != (finish ? Z_STREAM_END : Z_OK) || stream.avail_in != 0) __builtin_trap();
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// CRC-32 of `count` copies of a block whose CRC is `crc`, by doubling.
inline uLong repeatedCrc(uLong start, uLong crc, uint64_t blockBytes, uint64_t count) {
    uLong result = start;
    uLong power = crc;  // CRC of 2^k blocks
    uint64_t powerBytes = blockBytes;
    for (; count != 0; count >>= 1) {
        if (count & 1) result = crc32_combine(result, power, static_cast<z_off_t>(powerBytes));
        power = crc32_combine(power, power, static_cast<z_off_t>(powerBytes));
        powerBytes *= 2;
    }
    return result;
}

// The content's deflate stream and CRC, without ever holding it inflated:
// the prefix, one chunk of whole patterns deflated once and copied, and the
// rest with the suffix.
inline std::string deflateContent(const Content& content, uLong& crc) {
    const uint64_t perChunk = content.pattern.empty() ? 0 : std::max<uint64_t>(1, kChunkBytes / content.pattern.size());
    const uint64_t chunks = perChunk == 0 ? 0 : content.repeats / perChunk;
    if (chunks < 2) {
        const std::string whole = content.whole();
        crc = crc32(0, reinterpret_cast<const Bytef*>(whole.data()), static_cast<uInt>(whole.size()));
        return deflated(whole, true);
    }
    std::string chunk;
    for (uint64_t i = 0; i < perChunk; ++i) chunk += content.pattern;
    std::string tail;
    for (uint64_t i = chunks * perChunk; i < content.repeats; ++i) tail += content.pattern;
    tail += content.suffix;

    const std::string chunkStream = deflated(chunk, false);
    std::string out = deflated(content.prefix, false);
    out.reserve(out.size() + chunkStream.size() * chunks + tail.size() + 64);
    for (uint64_t i = 0; i < chunks; ++i) out += chunkStream;
    out += deflated(tail, true);

    const auto bytes = [](const std::string& s) { return reinterpret_cast<const Bytef*>(s.data()); };
    crc = crc32(0, bytes(content.prefix), static_cast<uInt>(content.prefix.size()));
    const uLong chunkCrc = crc32(0, bytes(chunk), static_cast<uInt>(chunk.size()));
    crc = repeatedCrc(crc, chunkCrc, chunk.size(), chunks);
    crc = crc32_combine(crc, crc32(0, bytes(tail), static_cast<uInt>(tail.size())), static_cast<z_off_t>(tail.size()));
    return out;
}

inline void put16(std::string& out, uint64_t value) {
    for (int i = 0; i < 2; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}
inline void put32(std::string& out, uint64_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}
inline void put64(std::string& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

constexpr uint32_t kAll32 = 0xffffffffu;

struct Entry {
    std::string name;
    uint16_t method = 0;
    uint16_t flags = 0;
    bool zip64 = false;
    bool descriptor = false;
    uint32_t crc = 0;
    uint64_t size = 0;        // as stated
    uint64_t compressed = 0;  // as stated
    uint32_t externalAttributes = 0;
    uint64_t offset = 0;
    std::string data;
};

// A stated value: the true one, or a lie near it or anywhere.
inline uint64_t stated(FuzzInput& in, uint64_t truth, bool zip64) {
    switch (in.below(4)) {
    case 1:
        return truth + in.below(4096);
    case 2:
        return truth > 4096 ? truth - in.below(4096) : in.below(4096);
    case 3:
        return zip64 ? in.below(UINT64_MAX) : in.below(uint64_t{1} << 32);
    default:
        return truth;
    }
}

inline std::string entryName(FuzzInput& in) {
    const size_t choice = static_cast<size_t>(in.below(std::size(kNames) + 3));
    if (choice < std::size(kNames)) return std::string(kNames[choice]);
    if (choice == std::size(kNames)) return std::string(300 + in.below(400), 'n') + "/conversations.json";
    return in.text(80);
}

inline Entry makeEntry(FuzzInput& in, uint64_t& budget) {
    static const uint16_t kMethods[] = {0, 8, 8, 8, 9, 12, 14, 93, 99};
    Entry entry;
    entry.name = entryName(in);
    entry.method = in.pick(kMethods);
    const uint8_t options = in.byte();
    entry.zip64 = options & 1;
    entry.descriptor = options & 2;
    if (options & 4) entry.flags |= 0x0800;  // UTF-8 names
    if (options & 8) entry.flags |= 0x0001;  // encrypted
    if (entry.descriptor) entry.flags |= 0x0008;
    entry.externalAttributes = (options & 16) ? (0040755u << 16) | 0x10 : (0100644u << 16);

    const bool deflate = entry.method == 8;
    const Content content = contentOf(in, budget, !deflate);
    budget -= content.size();
    uLong crc = 0;
    if (deflate) {
        entry.data = deflateContent(content, crc);
    } else {
        entry.data = content.whole();
        crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()));
    }
    const bool lie = options & 32;
    entry.crc = lie && in.flag() ? static_cast<uint32_t>(in.below(uint64_t{1} << 32)) : static_cast<uint32_t>(crc);
    entry.size = lie ? stated(in, content.size(), entry.zip64) : content.size();
    entry.compressed = lie ? stated(in, entry.data.size(), entry.zip64) : entry.data.size();
    if (!entry.zip64) {
        entry.size &= kAll32;
        entry.compressed &= kAll32;
    }
    return entry;
}

inline void writeLocal(std::string& out, Entry& entry) {
    entry.offset = out.size();
    put32(out, 0x04034b50);
    put16(out, entry.zip64 ? 45 : 20);
    put16(out, entry.flags);
    put16(out, entry.method);
    put16(out, 0x6000);  // 12:00
    put16(out, 0x5821);  // 2024-01-01
    const bool later = entry.descriptor;
    put32(out, later ? 0 : entry.crc);
    put32(out, later ? 0 : entry.zip64 ? kAll32 : entry.compressed);
    put32(out, later ? 0 : entry.zip64 ? kAll32 : entry.size);
    put16(out, entry.name.size());
    put16(out, entry.zip64 ? 20 : 0);
    out += entry.name;
    if (entry.zip64) {
        put16(out, 0x0001);
        put16(out, 16);
        put64(out, later ? 0 : entry.size);
        put64(out, later ? 0 : entry.compressed);
    }
    out += entry.data;
    if (later) {
        put32(out, 0x08074b50);
        put32(out, entry.crc);
        if (entry.zip64) {
            put64(out, entry.compressed);
            put64(out, entry.size);
        } else {
            put32(out, entry.compressed);
            put32(out, entry.size);
        }
    }
}

inline void writeCentral(std::string& out, const Entry& entry) {
    put32(out, 0x02014b50);
    put16(out, 0x0300 | 45);  // made on Unix
    put16(out, entry.zip64 ? 45 : 20);
    put16(out, entry.flags);
    put16(out, entry.method);
    put16(out, 0x6000);
    put16(out, 0x5821);
    put32(out, entry.crc);
    put32(out, entry.zip64 ? kAll32 : entry.compressed);
    put32(out, entry.zip64 ? kAll32 : entry.size);
    put16(out, entry.name.size());
    put16(out, entry.zip64 ? 28 : 0);
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, entry.externalAttributes);
    put32(out, entry.zip64 ? kAll32 : entry.offset);
    out += entry.name;
    if (entry.zip64) {
        put16(out, 0x0001);
        put16(out, 24);
        put64(out, entry.size);
        put64(out, entry.compressed);
        put64(out, entry.offset);
    }
}

// A ZIP64 end record and its locator, naming a directory.
inline void writeZip64End(std::string& out, uint64_t count, uint64_t directoryBytes, uint64_t directoryAt) {
    const uint64_t recordAt = out.size();
    put32(out, 0x06064b50);
    put64(out, 44);
    put16(out, 0x0300 | 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, count);
    put64(out, count);
    put64(out, directoryBytes);
    put64(out, directoryAt);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, recordAt);
    put32(out, 1);
}

// A plain end record; the count field keeps the count modulo 65,536.
inline void writePlainEnd(std::string& out, uint64_t count, uint64_t directoryBytes, uint64_t directoryAt,
                          std::string_view comment = {}) {
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, directoryBytes);
    put32(out, directoryAt);
    put16(out, comment.size());
    out += comment;
}

inline void writeEnd(std::string& out, size_t count, uint64_t directoryAt, bool zip64) {
    const uint64_t directoryBytes = out.size() - directoryAt;
    if (zip64) {
        writeZip64End(out, count, directoryBytes, directoryAt);
        writePlainEnd(out, 0xffff, kAll32, kAll32);
    } else {
        writePlainEnd(out, count, directoryBytes, directoryAt);
    }
}

// How the archive ends besides its own end record: where a reader may find
// another directory than the one it should.
enum class Ending : uint8_t {
    FakeEnds,          // end records after it, naming the archive from its start, more than the directory, the
                       // directory, less than the directory, or the directory with another count
    SecondDirectory,   // a directory of the first entries' records and its end record after it
    LocatorElsewhere,  // a ZIP64 locator before a plain end record naming a second directory
    ZeroEndInComment,  // a comment that holds an all-zero end record
    Copies,            // the whole archive again, once or twice, as is or moved on as `zip -A` leaves it
};

// An archive with every offset its directory and end record hold moved on by
// `by`, as `zip -A` leaves an archive behind a prefix: the copy that follows
// the archive's first `by` bytes.
inline std::string movedOn(std::string archive, uint64_t directoryAt, uint64_t by) {
    const auto get = [&archive](size_t at, int width) {
        uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(archive[at + static_cast<size_t>(i)]);
        return value;
    };
    const auto add = [&](size_t at, int width) {
        std::string moved;
        const uint64_t value = get(at, width) + by;
        for (int i = 0; i < width; ++i) moved.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        archive.replace(at, static_cast<size_t>(width), moved);
    };
    size_t at = static_cast<size_t>(directoryAt);
    while (at + 46 <= archive.size() && get(at, 4) == 0x02014b50) {
        const size_t name = static_cast<size_t>(get(at + 28, 2));
        if (get(at + 42, 4) != kAll32) {
            add(at + 42, 4);
        } else {
            // The ZIP64 field holds the offset after the sizes that hold the marker.
            const size_t wide = static_cast<size_t>(get(at + 20, 4) == kAll32) + static_cast<size_t>(get(at + 24, 4) == kAll32);
            const size_t field = at + 46 + name + 4 + 8 * wide;
            if (field + 8 <= archive.size()) add(field, 8);
        }
        at += 46 + name + static_cast<size_t>(get(at + 30, 2) + get(at + 32, 2));
    }
    if (at + 56 <= archive.size() && get(at, 4) == 0x06064b50) {
        add(at + 48, 8);
        add(at + 56 + 8, 8);  // the locator's offset of the ZIP64 end record
        at += 56 + 20;
    }
    if (at + 22 <= archive.size() && get(at, 4) == 0x06054b50 && get(at + 16, 4) != kAll32) add(at + 16, 4);
    return archive;
}

inline void writeEnding(FuzzInput& in, std::string& out, const std::vector<Entry>& entries, size_t records,
                        uint64_t directoryAt) {
    const uint64_t directoryBytes = out.size() - directoryAt;
    const auto ending = static_cast<Ending>(in.below(5));
    if (ending == Ending::ZeroEndInComment) {
        std::string zero(22, '\0');
        zero.replace(0, 4, "PK\x05\x06");
        writePlainEnd(out, records, directoryBytes, directoryAt, zero);
        return;
    }
    const size_t firsts = 1 + static_cast<size_t>(in.below(entries.size()));
    const auto writeSecondDirectory = [&] {
        const uint64_t at = out.size();
        for (size_t i = 0; i < firsts; ++i) writeCentral(out, entries[i]);
        return at;
    };
    if (ending == Ending::LocatorElsewhere) {
        const uint64_t secondAt = writeSecondDirectory();
        const uint64_t secondBytes = out.size() - secondAt;
        writeZip64End(out, records, directoryBytes, directoryAt);
        writePlainEnd(out, firsts, secondBytes, secondAt);
        return;
    }
    writePlainEnd(out, records, directoryBytes, directoryAt);
    if (ending == Ending::SecondDirectory) {
        const uint64_t secondAt = writeSecondDirectory();
        writePlainEnd(out, firsts, out.size() - secondAt, secondAt);
        return;
    }
    if (ending == Ending::Copies) {
        // The copies follow the archive, each moved on by what precedes it, or as they were.
        const std::string copy = out;
        const size_t copies = 1 + static_cast<size_t>(in.below(2));
        const uint64_t moving = in.below(3);  // none, the last copy (zip -A), each copy
        for (size_t i = 1; i <= copies; ++i) {
            const bool moved = moving == 2 || (moving == 1 && i == copies);
            out += moved ? movedOn(copy, directoryAt, out.size()) : copy;
        }
        return;
    }
    const size_t fakes = 1 + static_cast<size_t>(in.below(3000));
    const uint64_t naming = in.below(5);
    for (size_t i = 0; i < fakes; ++i) {
        if (naming == 0) writePlainEnd(out, 1, out.size(), 0);
        if (naming == 1) writePlainEnd(out, records, directoryBytes + 1 + i % 16, directoryAt);
        if (naming == 2) writePlainEnd(out, records, directoryBytes, directoryAt);
        if (naming == 3) writePlainEnd(out, records, directoryBytes - std::min<uint64_t>(directoryBytes, 1 + i % 16), directoryAt);
        if (naming == 4) writePlainEnd(out, records + 1 + i % 16, directoryBytes, directoryAt);
    }
}

inline std::string buildZip(FuzzInput& in) {
    const uint8_t options = in.byte();
    std::string out = (options & 1) ? in.text(64) : std::string();  // a self-extractor's stub
    const size_t count = 1 + static_cast<size_t>(in.below(6));
    uint64_t budget = kMaxInflatedBytes;
    std::vector<Entry> entries;
    for (size_t i = 0; i < count; ++i) {
        entries.push_back(makeEntry(in, budget));
        writeLocal(out, entries.back());
        entries.back().data.clear();
    }
    const uint64_t directoryAt = out.size();
    for (const Entry& entry : entries) writeCentral(out, entry);
    size_t records = entries.size();
    if (options & 4) {
        // More records of one entry: at its own data (overlapping entries) or
        // shifted from it (into other data, the directory, past the end).
        Entry alias = entries[static_cast<size_t>(in.below(entries.size()))];
        // Beyond 65,535 records the plain count field wraps, as older Info-ZIP writes it.
        const size_t aliases = 1 + static_cast<size_t>(in.below((options & 16) ? 70000 : 3000));
        const uint64_t shift = in.below(uint64_t{1} << 16);
        alias.offset += shift;
        for (size_t i = 0; i < aliases; ++i) writeCentral(out, alias);
        records += aliases;
    }
    if (options & 8) {
        writeEnding(in, out, entries, records, directoryAt);
    } else {
        writeEnd(out, records, directoryAt, (options & 2) != 0);
    }
    return out;
}

}  // namespace vt::fuzzzip
