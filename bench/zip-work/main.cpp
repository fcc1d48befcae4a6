// Writes, in a temporary folder, archives made to keep a read busy, each at
// a sixteenth of its full size by default, and reads each once on this
// thread as ChatReader reads a dropped ZIP: entries of 400 KB of dense JSON
// (numbers, then a break; numbers alone; numbers, then nesting past the depth
// limit; conversations, then another form; a conversation, then records of
// another form; empty records; a raw U+2028 and a Claude Markdown heading,
// then numbers), 60 KB entries of broken JSON and 65,535 of 64 bytes; Gemini
// activity pages of one cell of many line breaks; Markdown of many empty
// messages; objects of keys that collide under the standard library's string
// hash; 1,300 conversations of one 1 MiB message that the content screen
// looks into (led by a character that folds to ASCII, or by ordinary
// writing that holds its needles), and 400 KB entries of a message of stars;
// the U+2028 entries and the stars padded to 100 MB with what the read never
// reads (a self-extractor's stub, an unread stored entry, bytes that an
// entry's data span after its stream, behind the entries or before them),
// which buys them no more work; an entry of 60 MB of zeros in a list whose
// data span 1 GB of zero bytes after its stream, which buys it no more room; 200,000 entries whose names share libzip's hash;
// 7,500,000 of the smallest conversations that make a row, and 64,000,000
// without messages; bare directory records, 2,000,000 named by four end
// records and 8,000,000 by one; 1,500 entries whose extra fields are all
// empty sub-fields. A valid ChatGPT export of the largest real ones' size,
// 1.3 GiB, over the same divisor is read before the shapes and after them;
// the faster read stands for it. Each read gives its time, the process's
// CPU time (the read's and its threads') and peak memory during it, and what
// it ended with; the table at the end gives each shape's CPU time over the
// export's and, last, "ratio: <number>": the worst of them. Pin the process
// to one core (taskset -c 7) for figures to compare.
//
// VT_BENCH_ZIP_WORK_SCALE sets the divisor (1 is the full size, which holds
// a few GB while it writes an archive). The read's ceilings on work and on
// what its rows hold are the app's over the divisor too, and a shape whose
// work grows with the square of its count (the names of one hash) is divided
// by the divisor's square root, so that at every scale each shape stands to
// the export as it does at full size, a ceiling ending it at the same share
// of its work. VT_BENCH_ZIP_WORK_ONLY=
// <text> reads only the shapes whose description holds the text.
// VT_BENCH_ZIP_WORK_UNITS=1 reads each archive once more under that ceiling
// and prints the work it paid and the CPU time a unit of it took; archives
// named on the command line are read alone that way, under the app's ceiling. The folder is deleted at the end; the reader's notes on what
// it refused go to stderr.

#include "CpuTime.h"
#include "CraftedZip.h"
#include "PeakMemory.h"

#include "chats/ChatConversationSink.h"
#include "chats/ChatExportReader.h"
#include "chats/ChatFile.h"
#include "chats/ChatIntake.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatReadError.h"
#include "text/EcmaString.h"
#include "text/MemoryBudget.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const size_t kScale = std::getenv("VT_BENCH_ZIP_WORK_SCALE")
                          ? std::max(1, std::atoi(std::getenv("VT_BENCH_ZIP_WORK_SCALE")))
                          : 16;
const bool kUnits = std::getenv("VT_BENCH_ZIP_WORK_UNITS") && std::string(std::getenv("VT_BENCH_ZIP_WORK_UNITS")) == "1";
constexpr double kMB = 1e6;

std::string repeat(const std::string& piece, size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

// About `bytes` of prose (of words that hold none of the content screen's
// needles), the same for the same seed.
std::string prose(size_t bytes, size_t seed) {
    static const char* const words[] = {"about", "before", "budget", "change", "compile", "could", "data",
                                        "explain", "garden", "history", "kitchen", "language", "memory", "number",
                                        "people", "question", "reason", "recipe", "sentence", "travel", "window"};
    std::string text;
    for (size_t w = 0; text.size() < bytes; ++w) text += std::string(words[(seed + w * w) % 21]) + (w % 12 == 11 ? ". " : " ");
    return text;
}

// One ChatGPT conversation of `messages` messages of prose.
std::string conversation(size_t n, int messages) {
    const std::string id = "c" + std::to_string(n);
    std::string mapping;
    std::string parent = "null";
    for (int m = 0; m < messages; ++m) {
        const std::string text = prose(1500, n * 7 + m * 13);
        const std::string node = "n" + std::to_string(m);
        const std::string child = m + 1 < messages ? "\"n" + std::to_string(m + 1) + "\"" : "";
        mapping += (m ? "," : "") + std::string("\"") + node + R"(":{"id":")" + node +
                   R"(","message":{"author":{"role":")" + (m % 2 ? "assistant" : "user") +
                   R"("},"create_time":1700000000,"content":{"content_type":"text","parts":[")" + text +
                   R"("]}},"parent":)" + parent + R"(,"children":[)" + child + "]}";
        parent = "\"" + node + "\"";
    }
    return R"({"title":"Title )" + id + R"(","create_time":1700000000,"update_time":)" +
           std::to_string(1700000000 + n) + R"(,"conversation_id":")" + id + R"(","current_node":"n)" + std::to_string(messages - 1) +
           R"(","mapping":{)" + mapping + "}}";
}

std::string chatGptExport(size_t bytes) {
    std::string out = "[";
    for (size_t n = 0; out.size() < bytes; ++n) out += (n ? "," : "") + conversation(n, 10);
    return out + "]";
}

// Two 16-byte pieces of UTF-16 that leave the state of libstdc++'s string
// hash (MurmurHash64A, fixed seed) alike whatever it was before: their
// mixed blocks differ only in the top bit, so any string of such pieces, one
// or the other at each place, has one hash.
struct CollidingPieces {
    std::u16string a;
    std::u16string b;
};

constexpr uint64_t kMurmur = 0xc6a4a7935bd1e995ull;

uint64_t inverse(uint64_t odd) {
    uint64_t x = odd;
    for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
    return x;
}

uint64_t mixed(uint64_t block) {
    uint64_t k = block * kMurmur;
    return (k ^ (k >> 47)) * kMurmur;
}

uint64_t unmixed(uint64_t mixedBlock) {
    const uint64_t k = mixedBlock * inverse(kMurmur);
    return (k ^ (k >> 47)) * inverse(kMurmur);
}

void appendBlock(std::u16string& out, uint64_t block) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char16_t>(block >> (16 * i)));
}

CollidingPieces collidingPieces(uint64_t seed) {
    CollidingPieces pieces;
    for (int block = 0; block < 2; ++block) {
        const uint64_t a = 0x0041004200430044ull + seed * 0x0001000100010001ull + uint64_t(block) * 0x0010000000000000ull;
        appendBlock(pieces.a, a);
        appendBlock(pieces.b, unmixed(mixed(a) ^ (uint64_t{1} << 63)));
    }
    return pieces;
}

// A UTF-16 unit in a JSON string: printable ASCII as it is, the rest escaped.
void appendJsonUnit(std::string& out, char16_t unit) {
    if (unit >= 0x20 && unit < 0x7F && unit != '"' && unit != '\\') {
        out.push_back(static_cast<char>(unit));
        return;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(unit));
    out += escaped;
}

// One object of 2^pieces members whose keys all hash alike.
std::string floodedObject(int pieceCount) {
    std::vector<CollidingPieces> pieces;
    for (int i = 0; i < pieceCount; ++i) pieces.push_back(collidingPieces(uint64_t(i)));
    std::string out = "{";
    for (uint64_t n = 0; n < (uint64_t{1} << pieceCount); ++n) {
        out += n ? ",\"" : "\"";
        for (int i = 0; i < pieceCount; ++i) {
            for (char16_t unit : (n >> i) & 1 ? pieces[size_t(i)].b : pieces[size_t(i)].a) appendJsonUnit(out, unit);
        }
        out += "\":1";
    }
    return out + "}";
}

// A Gemini activity page of one cell whose body is `body`.
std::string geminiPage(const std::string& body) {
    return "<!DOCTYPE html><html><body><div class=\"mdl-grid\">"
           "<div class=\"outer-cell mdl-cell mdl-cell--12-col mdl-shadow--2dp\"><div class=\"mdl-grid\">"
           "<div class=\"header-cell mdl-cell mdl-cell--12-col\"><p class=\"mdl-typography--title\">Gemini Apps"
           "<br></p></div><div class=\"content-cell mdl-cell mdl-cell--6-col mdl-typography--body-1\">" +
           body +
           "</div><div class=\"content-cell mdl-cell mdl-cell--6-col mdl-typography--body-1 "
           "mdl-typography--text-right\"></div></div></div></div></body></html>";
}

// `count` bare central records (no name, no local header of their own), then
// `ends` end records, each naming the run from one of its first records.
std::string bareRecords(size_t count, size_t ends) {
    std::string out;
    out.reserve(46 * count + ends * 22);
    for (size_t i = 0; i < count; ++i) {
        vt::testing::putLe(out, 0x02014b50, 4);
        out.append(42, '\0');
    }
    for (size_t i = 0; i < ends; ++i) out += vt::testing::craftEnd(count - i, 46 * (count - i), 46 * i);
    return out;
}

// A JSON array of `count` copies of `element`.
std::string arrayOf(size_t count, const std::string& element) {
    std::string out;
    out.reserve(count * (element.size() + 1) + 2);
    out += '[';
    for (size_t n = 0; n < count; ++n) {
        if (n) out += ',';
        out += element;
    }
    return out + ']';
}

// ChatGPT conversations of one user message each, `text`.
std::string oneMessageConversations(size_t count, const std::string& text) {
    std::string out = "[";
    for (size_t n = 0; n < count; ++n) {
        out += (n ? R"(,{"title":"t","conversation_id":"c)" : R"({"title":"t","conversation_id":"c)") + std::to_string(n) +
               R"(","mapping":{"a":{"message":{"author":{"role":"user"},"content":{"content_type":"text","parts":[")" +
               text + R"("]}}}}})";
    }
    return out + "]";
}

// An archive as written, and what its entries inflate to.
struct Archive {
    std::string bytes;
    uint64_t inflated = 0;
};

using Entries = std::vector<vt::testing::CraftedEntry>;

Archive zipOf(const Entries& entries) {
    uint64_t inflated = 0;
    for (const auto& entry : entries) inflated += entry.content.size();
    return {vt::testing::craftZip(entries).bytes, inflated};
}

Entries oneEntryList(const std::string& name, std::string content) {
    Entries entries(1);
    entries[0].name = name;
    entries[0].content = std::move(content);
    return entries;
}

Archive oneEntry(const std::string& name, std::string content) { return zipOf(oneEntryList(name, std::move(content))); }

// `count` entries of `content`, named by their number and `suffix`.
Entries sameEntryList(size_t count, const std::string& content, const std::string& suffix) {
    Entries entries;
    for (size_t i = 0; i < count; ++i) entries.push_back({std::to_string(i) + suffix, content});
    return entries;
}

Archive sameEntries(size_t count, const std::string& content, const std::string& suffix) {
    return zipOf(sameEntryList(count, content, suffix));
}

// The entries' archive padded to about `bytes` by a stored entry that no
// reader opens, written first.
Archive paddedByUnreadEntry(Entries entries, size_t bytes) {
    const size_t unpadded = zipOf(entries).bytes.size();
    entries.insert(entries.begin(), {"padding.bin", std::string(bytes > unpadded ? bytes - unpadded : 0, 'p'), false});
    Archive archive = zipOf(entries);
    archive.inflated -= entries.front().content.size();
    return archive;
}

// The entries' archive with `bytes` of `fill` behind the data of its entry
// at `entry`, which that entry's headers say its compressed data span,
// although its stream ends before them.
Archive spannedAfterAStream(const Entries& entries, size_t entry, size_t bytes, char fill) {
    const vt::testing::CraftedZip zip = vt::testing::craftZip(entries);
    uint64_t inflated = 0;
    for (const auto& e : entries) inflated += e.content.size();
    return {vt::testing::spanningAfterItsStream(zip, entry, std::string(bytes, fill)), inflated};
}

// The entries' archive behind a self-extractor's stub that pads it to about
// `bytes`, its offsets moved on past the stub as `zip -A` leaves them.
Archive paddedByStub(const Entries& entries, size_t bytes) {
    const vt::testing::CraftedZip zip = vt::testing::craftZip(entries);
    const std::string stub = "#!/bin/sh\nexit 0\n" + std::string(bytes > zip.bytes.size() ? bytes - zip.bytes.size() : 0, '\0');
    uint64_t inflated = 0;
    for (const auto& entry : entries) inflated += entry.content.size();
    return {stub + vt::testing::movedOn(zip, stub.size()), inflated};
}

// `count` entries of an empty list whose names share one libzip hash: it
// hashes a name as h = h * 33 + c from a fixed start, and "Ab" and "BA" add
// alike to any h, so names of k such blocks, either one at each place, give
// 2^k names of one hash.
Archive namesOfOneHash(size_t count) {
    size_t blocks = 1;
    while ((size_t{1} << blocks) < count) ++blocks;
    std::vector<vt::testing::CraftedEntry> entries;
    for (size_t n = 0; n < count; ++n) {
        std::string name;
        for (size_t b = 0; b < blocks; ++b) name += (n >> b) & 1 ? "BA" : "Ab";
        entries.push_back({name + ".json", "[]"});
    }
    return zipOf(entries);
}

// `count` entries of an empty list, each with as many empty extra sub-fields
// as its local header and central record hold (16,382 of an id no reader knows).
Archive manySubFields(size_t count) {
    std::string extra;
    for (int i = 0; i < 16382; ++i) {
        vt::testing::putLe(extra, 0x6666, 2);
        vt::testing::putLe(extra, 0, 2);
    }
    std::vector<vt::testing::CraftedEntry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        entries[i].name = std::to_string(i) + ".json";
        entries[i].content = "[]";
        entries[i].extra = extra;
    }
    return zipOf(entries);
}

// A hostile shape: what it is called and how it is written at this scale.
struct Shape {
    std::string name;
    std::function<Archive()> make;
};

struct Timed {
    double seconds = 0;
    double cpu = 0;    // the process's, which runs nothing else meanwhile
    long peakMb = 0;   // the most the process held during the read
    std::string outcome;
};

// The app's ceilings on a read's work and on what its rows hold, over
// `divisor`. Where a file's share of work grows from a floor with the file's
// size, only the floor is divided: the shapes' sizes already divide the rest.
vt::ChatReadCeiling scaledCeiling(size_t divisor) {
    using Ceiling = vt::ChatReadCeiling;
    constexpr Ceiling::Share share = Ceiling::kShare;
    return Ceiling(Ceiling::Share{share.floor / divisor, share.perByte, share.perArchiveByte},
                   Ceiling::machineRowMemoryCap() / divisor);
}

// Reads the archive as ChatReader reads a dropped ZIP, under the app's
// ceiling over `divisor`.
Timed timedRead(const fs::path& path, size_t divisor) {
    vt::ChatFile file;
    file.name = vt::EcmaString::fromUtf8(path.filename().native());
    file.path = path;
    const vt::ChatExportReader reader(vt::ChatParserSet::standard(), scaledCeiling(divisor));
    vt::bench::resetPeak();
    const double cpuStart = vt::bench::cpuSeconds();
    const auto start = Clock::now();
    const vt::ChatRead read = reader.read({file});
    Timed timed;
    timed.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    timed.cpu = vt::bench::cpuSeconds() - cpuStart;
    timed.peakMb = vt::bench::peakSinceResetMb();
    timed.outcome = read.rows && !read.rows->empty() ? std::to_string(read.rows->size()) + " rows"
                                                     : "\"" + read.error.value_or("") + "\"";
    return timed;
}

// The work a read of the archive pays, through the intake under the read's
// own ceiling (the app's over `divisor`), as the export reader makes it.
vt::ChatReadCeiling countedRead(const fs::path& path, size_t divisor) {
    vt::ChatReadCeiling ceiling = scaledCeiling(divisor);
    vt::ChatFile file;
    file.name = path.filename().u16string();
    file.path = path;
    vt::MemoryBudget budget(vt::ChatExportReader::kBaseBytes, vt::ChatExportReader::kTextAllowance,
                            vt::ChatExportReader::parseMemoryFor(vt::ChatReadCeiling::machineMemory()));
    const vt::ChatConversationSink sink{[](vt::ChatConversation&&) {}, [](size_t) {}};
    try {
        vt::ChatIntake(vt::ChatParserSet::standard()).read({file}, sink, budget, ceiling);
    } catch (const vt::ChatReadError&) {
    }
    return ceiling;
}

void printUnits(const vt::ChatReadCeiling& ceiling, double seconds) {
    std::printf("    work %.0f M units (%.2f of its share), %.1f ns a unit:", static_cast<double>(ceiling.spent()) / 1e6,
                static_cast<double>(ceiling.spent()) / static_cast<double>(ceiling.share()),
                seconds * 1e9 / static_cast<double>(std::max<uint64_t>(1, ceiling.spent())));
    const char* separator = " ";
    for (const auto& cost : vt::ChatReadCeiling::kCosts) {
        const uint64_t count = ceiling.tally()[cost.kind];
        if (count == 0) continue;
        std::printf("%s%s %.3g M (%.0f M units)", separator, cost.counted, static_cast<double>(count) / 1e6,
                    static_cast<double>(vt::ChatReadCeiling::cost(cost.kind, count)) / 1e6);
        separator = ", ";
    }
    std::printf("\n");
}

// Reads the archive, and in units mode counts its work.
Timed measured(const fs::path& path) {
    const Timed timed = timedRead(path, kScale);
    if (kUnits) printUnits(countedRead(path, kScale), timed.cpu);
    return timed;
}

void printTimed(const Timed& timed) {
    std::printf("  %.2f s, %.2f s CPU, peak %ld MB: %s\n", timed.seconds, timed.cpu, timed.peakMb, timed.outcome.c_str());
    std::fflush(stdout);
}

// The largest real exports, about 1.3 GiB, divided by the scale: a valid
// ChatGPT export read before the shapes and after them, the faster read of
// the two standing for it.
class ReferenceExport {
public:
    explicit ReferenceExport(fs::path folder) : folder_(std::move(folder)) {}

    void read() {
        const fs::path path = folder_ / "valid.zip";
        std::ofstream(path, std::ios::binary) << oneEntry("conversations.json", chatGptExport((size_t{1300} << 20) / kScale)).bytes;
        std::printf("a valid ChatGPT export (%.1f MB, %.0f MB inflated):\n", static_cast<double>(fs::file_size(path)) / kMB,
                    static_cast<double>((size_t{1300} << 20) / kScale) / kMB);
        const Timed timed = measured(path);
        printTimed(timed);
        fs::remove(path);
        if (best_.cpu == 0 || timed.cpu < best_.cpu) best_ = timed;
    }
    const Timed& best() const { return best_; }

private:
    fs::path folder_;
    Timed best_;
};

// A count of `full` at full size over the scale; over its square root for a
// shape whose work grows with the square of its count, so that at any scale
// it stands to the reference export as it does at full size.
size_t scaled(size_t full) { return std::max<size_t>(1, full / kScale); }
size_t scaledSquare(size_t full) {
    return std::max<size_t>(1, static_cast<size_t>(static_cast<double>(full) / std::sqrt(static_cast<double>(kScale))));
}

std::string counted(size_t count, const std::string& what) { return std::to_string(count) + " x " + what; }

std::vector<Shape> shapes() {
    const size_t dense = 400000;
    const size_t many = scaled(10000);
    const std::string numbers = repeat("1,", dense - 2);
    std::string breaks;
    while (breaks.size() + 10 < dense) breaks += "<br>x";
    const size_t screened = scaled(1300);
    const size_t names = scaledSquare(200000);
    const size_t tiny = scaled(7500000);
    const size_t empty = scaled(64000000);
    const size_t fourEnds = scaled(2000000);
    const size_t bare = scaled(8000000);
    const size_t subFields = scaled(1500);
    const size_t flooded = kScale < 4 ? 4 : 1;
    const std::string message = prose(size_t{1} << 20, 0);
    const std::string starred = oneMessageConversations(1, std::string(dense, '*'));
    const size_t padded = (size_t{100} << 20) / kScale;
    const std::string lineSeparated = "[\"\xE2\x80\xA8# Conversation: x\"," + numbers + "1]";
    return {
        {counted(many, "400 KB entries of [1,1,...,x]"), [=] { return sameEntries(many, "[" + numbers + "x]", ".json"); }},
        {counted(many, "400 KB entries of [1,1,...,1]"), [=] { return sameEntries(many, "[" + numbers + "1]", ".json"); }},
        {counted(many, "400 KB entries of [1,1,...] nesting 2,000 deep at the end"),
         [=] {
             return sameEntries(many, "[" + numbers.substr(0, dense - 4002) + std::string(2000, '[') + std::string(2000, ']') + "]",
                                ".json");
         }},
        {counted(many, "400 KB entries of conversations, then another form"),
         [=] {
             return sameEntries(many, chatGptExport(dense).insert(1, R"({"uuid":"u","name":"n","chat_messages":[]},)"),
                                "/conversations.json");
         }},
        {counted(many, "400 KB entries of a conversation, then {\"x\":1} records"),
         [=] {
             return sameEntries(many, "[" + conversation(0, 10) + repeat(R"(,{"x":1})", dense - conversation(0, 10).size() - 2) + "]",
                                ".json");
         }},
        {counted(scaled(65535), "60 KB entries of broken JSON"),
         [=] { return sameEntries(scaled(65535), "[" + repeat(R"({"a":[1,2,3]},)", 60000) + "x", ".json"); }},
        {counted(many, "400 KB entries of empty records"), [=] { return sameEntries(many, "[" + repeat("{},", dense - 3) + "{}]", ".json"); }},
        {counted(65535, "64-byte entries of broken JSON"), [=] { return sameEntries(65535, "[" + repeat("1,", 60) + "x", ".json"); }},
        {counted(many, "400 KB Gemini pages of one cell, \"Prompted x\" then <br>x"),
         [=] { return sameEntries(many, geminiPage("Prompted x" + breaks), "/MyActivity.html"); }},
        {counted(many, "400 KB entries of [\"<U+2028># Conversation: x\",1,...,1]"),
         [=] { return sameEntries(many, lineSeparated, ".json"); }},
        {counted(many, "400 KB entries of [\"<U+2028># Conversation: x\",1,...,1], behind a stub padding it to 100 MB"),
         [=] { return paddedByStub(sameEntryList(many, lineSeparated, ".json"), padded); }},
        {counted(many, "400 KB entries of [\"<U+2028># Conversation: x\",1,...,1], then one whose stream ends before 100 MB it spans"),
         [=] {
             Entries entries = sameEntryList(many, lineSeparated, ".json");
             entries.push_back({"pad.json", "[]"});
             return spannedAfterAStream(entries, entries.size() - 1, padded, 'z');
         }},
        {counted(many, "400 KB entries of [\"<U+2028># Conversation: x\",1,...,1], after one whose stream ends before 100 MB it spans"),
         [=] {
             Entries entries = sameEntryList(many, lineSeparated, ".json");
             entries.insert(entries.begin(), {"pad.json", "[]"});
             return spannedAfterAStream(entries, 0, padded, 'z');
         }},
        {"an entry of [0,0,...,0] whose stream ends before 1 GB of zeros it spans",
         [=] {
             const std::string zeros = "[" + repeat("0,", dense * 150 / kScale) + "0]";
             return spannedAfterAStream(oneEntryList("conversations.json", zeros), 0, (size_t{1} << 30) / kScale, '\0');
         }},
        {counted(many, "400 KB entries of a conversation of one message of stars"),
         [=] { return sameEntries(many, starred, "/conversations.json"); }},
        {counted(many, "400 KB entries of a conversation of one message of stars, beside an unread entry padding it to 100 MB"),
         [=] { return paddedByUnreadEntry(sameEntryList(many, starred, "/conversations.json"), padded); }},
        {counted(many, "400 KB Markdown entries of empty messages"),
         [=] { return sameEntries(many, "# Conversation: x\n" + repeat("---\n**Sender:** Human\n", dense - 40), ".md"); }},
        {counted(flooded, "objects of 32,768 keys of one hash"), [=] { return sameEntries(flooded, floodedObject(15), ".json"); }},
        {counted(screened, "conversations of a 1 MiB message led by U+212A KELVIN SIGN"),
         [=] { return oneEntry("conversations.json", oneMessageConversations(screened, "\xE2\x84\xAA " + message)); }},
        {counted(screened, "conversations of a 1 MiB message led by \"My teenager asked about sex ed.\""),
         [=] { return oneEntry("conversations.json", oneMessageConversations(screened, "My teenager asked about sex ed. " + message)); }},
        {counted(names, "entries named by blocks \"Ab\" and \"BA\" (one libzip hash)"), [=] { return namesOfOneHash(names); }},
        {counted(tiny, "of the smallest ChatGPT conversations that make a row"),
         [=] {
             return oneEntry("conversations.json",
                             arrayOf(tiny, R"({"mapping":{"a":{"message":{"author":{"role":"user"},"content":{"text":"x"}}}}})"));
         }},
        {counted(empty, "ChatGPT conversations without messages, {\"mapping\":{}}"),
         [=] { return oneEntry("conversations.json", arrayOf(empty, R"({"mapping":{}})")); }},
        {counted(fourEnds, "bare directory records named by four end records"), [=] { return Archive{bareRecords(fourEnds, 4), 0}; }},
        {counted(bare, "bare directory records"), [=] { return Archive{bareRecords(bare, 1), 0}; }},
        {counted(subFields, "entries of 16,382 empty extra sub-fields each"), [=] { return manySubFields(subFields); }},
    };
}

struct Row {
    std::string name;
    Timed timed;
    double ratio = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // Given archives: only their reads, each with the work it paid.
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            std::printf("%s:\n", argv[i]);
            const Timed timed = timedRead(argv[i], 1);
            printUnits(countedRead(argv[i], 1), timed.cpu);
            printTimed(timed);
        }
        return 0;
    }
    const char* only = std::getenv("VT_BENCH_ZIP_WORK_ONLY");
    const fs::path folder = fs::temp_directory_path() / ("vt-bench-zip-work-" + std::to_string(getpid()));
    fs::create_directories(folder);
    ReferenceExport reference(folder);
    reference.read();
    std::vector<Row> rows;
    for (const Shape& shape : shapes()) {
        if (only && shape.name.find(only) == std::string::npos) continue;
        const fs::path path = folder / "hostile.zip";
        uint64_t inflated = 0;
        {
            const Archive archive = shape.make();
            std::ofstream(path, std::ios::binary) << archive.bytes;
            inflated = archive.inflated;
        }
        std::printf("%s (%.1f MB, %.0f MB inflated):\n", shape.name.c_str(), static_cast<double>(fs::file_size(path)) / kMB,
                    static_cast<double>(inflated) / kMB);
        std::fflush(stdout);
        rows.push_back({shape.name, measured(path)});
        fs::remove(path);
        printTimed(rows.back().timed);
    }
    reference.read();
    fs::remove_all(folder);
    const Timed& base = reference.best();
    double worst = 0;
    long peak = base.peakMb;
    std::printf("\nagainst the valid export's %.2f s, %.2f s CPU, peak %ld MB (ratio: CPU over its CPU):\n", base.seconds, base.cpu,
                base.peakMb);
    std::printf("%7s %9s %9s %8s  %s\n", "ratio", "CPU s", "wall s", "peak MB", "shape: outcome");
    for (Row& row : rows) {
        row.ratio = row.timed.cpu / base.cpu;
        worst = std::max(worst, row.ratio);
        peak = std::max(peak, row.timed.peakMb);
        std::printf("%7.2f %9.2f %9.2f %8ld  %s: %s\n", row.ratio, row.timed.cpu, row.timed.seconds, row.timed.peakMb,
                    row.name.c_str(), row.timed.outcome.c_str());
    }
    std::printf("the largest peak of a read: %ld MB\n", peak);
    std::printf("ratio: %.3f\n", worst);
    return 0;
}
