// Writes, in a temporary folder, archives made to keep a read busy, each of
// about 250 MB inflated at the default scale (a sixteenth of the 5 MB archives
// that once kept an import busy for minutes): entries of 400 KB of dense JSON
// (numbers, then a break; numbers alone; numbers, then nesting past the depth
// limit; conversations, then another form; a conversation, then records of
// another form; empty records), 4,096 entries of 60 KB of broken JSON and
// 65,535 of 64 bytes; Gemini activity pages of one cell of many line breaks;
// JSON that opens like a Claude Markdown heading (a raw U+2028 before it);
// Markdown of many empty messages; one object of keys that collide under the
// standard library's string hash; and a run of bare directory records named
// by four end records. Beside each, a valid ChatGPT export of the same
// inflated size (for the directory records, of the archive's size) is read
// in the same run. Each is read once through ChatReader; the table gives its
// time, what it ended with, the export's time and their ratio, and, last,
// "ratio: <number>": the worst of those ratios. VT_BENCH_ZIP_WORK_SCALE sets
// the divisor: at 4 or below the read's ceiling ends every hostile read that
// does not end sooner (1 is the full size, which holds 4 GB of entries in
// memory while it writes them), and the valid export grows with the archives
// up to 1.3 GiB, the largest real ones. VT_BENCH_ZIP_WORK_UNITS=1 reads each
// archive once more under a ceiling of its own and prints the work it paid
// and the time a unit of it took; archives named on the command line are
// read alone that way. The folder is deleted at the end; the
// reader's notes on what it refused go to stderr.

#include "CraftedZip.h"
#include "PeakMemory.h"

#include "chats/ChatConversationSink.h"
#include "chats/ChatExportReader.h"
#include "chats/ChatFile.h"
#include "chats/ChatIntake.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatReadError.h"
#include "chats/ChatReader.h"
#include "text/MemoryBudget.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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

// One ChatGPT conversation of `messages` messages of prose.
std::string conversation(size_t n, int messages) {
    static const char* const words[] = {"about", "before", "budget", "change", "compile", "could", "data",
                                        "explain", "garden", "history", "kitchen", "language", "memory", "number",
                                        "people", "question", "reason", "recipe", "sentence", "travel", "window"};
    const std::string id = "c" + std::to_string(n);
    std::string mapping;
    std::string parent = "null";
    for (int m = 0; m < messages; ++m) {
        std::string text;
        for (size_t w = 0; text.size() < 1500; ++w) {
            text += std::string(words[(n * 7 + m * 13 + w * w) % 21]) + (w % 12 == 11 ? ". " : " ");
        }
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
// four end records, each naming the run from one of its first four records.
std::string endRecordsOverOneRun(size_t count) {
    std::string out;
    out.reserve(46 * count + 4 * 22);
    for (size_t i = 0; i < count; ++i) {
        vt::testing::putLe(out, 0x02014b50, 4);
        out.append(42, '\0');
    }
    for (size_t i = 0; i < 4; ++i) out += vt::testing::craftEnd(count - i, 46 * (count - i), 46 * i);
    return out;
}

struct Shape {
    const char* name;
    size_t entries;
    std::string entry;
    const char* entryName;  // with the entry's number before it
};

void writeZip(const fs::path& path, size_t entries, const std::string& content, const std::string& name) {
    std::vector<vt::testing::CraftedEntry> crafted;
    for (size_t i = 0; i < entries; ++i) crafted.push_back({std::to_string(i) + name, content});
    std::ofstream(path, std::ios::binary) << vt::testing::craftZip(crafted).bytes;
}

struct Timed {
    double seconds = 0;
    std::string outcome;
};

Timed timedRead(const fs::path& path) {
    const auto start = Clock::now();
    const vt::ChatRead read = vt::ChatReader().read({path});
    Timed timed;
    timed.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    timed.outcome = read.rows && !read.rows->empty() ? std::to_string(read.rows->size()) + " rows"
                                                     : "\"" + read.error.value_or("") + "\"";
    return timed;
}

// The work a read of the archive pays, through the intake under the read's
// own ceiling, as the export reader makes it.
vt::ChatReadCeiling countedRead(const fs::path& path) {
    vt::ChatReadCeiling ceiling;
    vt::ChatFile file;
    file.name = path.filename().u16string();
    file.path = path;
    vt::MemoryBudget budget(vt::ChatExportReader::kBaseBytes + 4 * fs::file_size(path),
                            vt::ChatExportReader::kTextAllowance);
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
    const Timed timed = timedRead(path);
    if (kUnits) printUnits(countedRead(path), timed.seconds);
    return timed;
}

// A valid ChatGPT export of about `bytes` inflated, read once per size.
class ValidExports {
public:
    explicit ValidExports(fs::path folder) : folder_(std::move(folder)) {}

    const Timed& of(uint64_t bytes) {
        // At full size no valid export is as large as the hostile archives:
        // the largest real ones are about 1.3 GiB.
        bytes = std::min<uint64_t>(bytes, uint64_t{1300} << 20);
        const uint64_t key = bytes >> 20;
        if (auto found = read_.find(key); found != read_.end()) return found->second;
        const fs::path path = folder_ / "valid.zip";
        const std::string text = chatGptExport(static_cast<size_t>(bytes));
        writeZip(path, 1, text, "conversations.json");
        std::printf("  a valid ChatGPT export (%.1f MB, %.0f MB inflated):\n",
                    static_cast<double>(fs::file_size(path)) / kMB, static_cast<double>(text.size()) / kMB);
        const Timed timed = measured(path);
        std::printf("  %.2f s, %s\n", timed.seconds, timed.outcome.c_str());
        fs::remove(path);
        return read_.emplace(key, timed).first->second;
    }

private:
    fs::path folder_;
    std::map<uint64_t, Timed> read_;
};

}  // namespace

int main(int argc, char** argv) {
    // Given archives: only their reads, each with the work it paid.
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            std::printf("%s:\n", argv[i]);
            const Timed timed = timedRead(argv[i]);
            printUnits(countedRead(argv[i]), timed.seconds);
            std::printf("  %.2f s, %s\n", timed.seconds, timed.outcome.c_str());
        }
        return 0;
    }
    const fs::path folder = fs::temp_directory_path() / ("vt-bench-zip-work-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const size_t dense = 400000;
    const size_t many = 10000 / kScale;
    const std::string numbers = repeat("1,", dense - 2);
    std::string breaks;
    while (breaks.size() + 10 < dense) breaks += "<br>x";
    const Shape shapes[] = {
        {"400 KB entries of [1,1,...,x]", many, "[" + numbers + "x]", ".json"},
        {"400 KB entries of [1,1,...,1]", many, "[" + numbers + "1]", ".json"},
        {"400 KB entries of [1,1,...] nesting 2,000 deep at the end", many,
         "[" + numbers.substr(0, dense - 4002) + std::string(2000, '[') + std::string(2000, ']') + "]", ".json"},
        {"400 KB entries of conversations, then another form", many,
         chatGptExport(dense).insert(1, R"({"uuid":"u","name":"n","chat_messages":[]},)"), "/conversations.json"},
        {"400 KB entries of a conversation, then {\"x\":1} records", many,
         "[" + conversation(0, 10) + repeat(R"(,{"x":1})", dense - conversation(0, 10).size() - 2) + "]", ".json"},
        {"60 KB entries of broken JSON", 65535 / kScale, "[" + repeat(R"({"a":[1,2,3]},)", 60000) + "x", ".json"},
        {"400 KB entries of empty records", many, "[" + repeat("{},", dense - 3) + "{}]", ".json"},
        {"64-byte entries of broken JSON", 65535, "[" + repeat("1,", 60) + "x", ".json"},
        {"400 KB Gemini pages of one cell, \"Prompted x\" then <br>x", many, geminiPage("Prompted x" + breaks),
         "/MyActivity.html"},
        {"400 KB entries of [\"<U+2028># Conversation: x\",1,...,1]", many,
         "[\"\xE2\x80\xA8# Conversation: x\"," + numbers + "1]", ".json"},
        {"400 KB Markdown entries of empty messages", many,
         "# Conversation: x\n" + repeat("---\n**Sender:** Human\n", dense - 40), ".md"},
        {"objects of 32,768 keys of one hash", kScale < 4 ? size_t{4} : size_t{1}, floodedObject(15), ".json"},
    };
    ValidExports valid(folder);
    double worst = 0;
    const auto report = [&](const std::string& what, const fs::path& path, uint64_t inflated) {
        std::printf("%s (%.1f MB, %.0f MB inflated):\n", what.c_str(), static_cast<double>(fs::file_size(path)) / kMB,
                    static_cast<double>(inflated) / kMB);
        std::fflush(stdout);
        const Timed timed = measured(path);
        const uint64_t size = std::max<uint64_t>(inflated, fs::file_size(path));
        fs::remove(path);
        const Timed& export_ = valid.of(size);
        const double ratio = timed.seconds / export_.seconds;
        worst = std::max(worst, ratio);
        std::printf("  %.2f s, %s; the valid export of its size: %.2f s; ratio %.2f\n", timed.seconds,
                    timed.outcome.c_str(), export_.seconds, ratio);
        std::fflush(stdout);
    };
    for (const auto& shape : shapes) {
        const fs::path path = folder / "hostile.zip";
        writeZip(path, shape.entries, shape.entry, shape.entryName);
        report(std::to_string(shape.entries) + " x " + shape.name, path, uint64_t{shape.entries} * shape.entry.size());
    }
    const size_t records = 2000000 / kScale;
    const fs::path path = folder / "hostile.zip";
    std::ofstream(path, std::ios::binary) << endRecordsOverOneRun(records);
    report(std::to_string(records) + " bare directory records named by four end records", path, 0);
    fs::remove_all(folder);
    std::printf("peak RSS: %ld MB\n", vt::bench::peakRssMb());
    std::printf("ratio: %.3f\n", worst);
    return 0;
}
