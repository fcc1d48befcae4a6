// Writes, in a temporary folder, archives made to keep a read busy, each of
// about 250 MB inflated at the default scale (a sixteenth of the 5 MB archives
// that once kept an import busy for minutes): entries of 400 KB of dense JSON
// (numbers, then a break; numbers alone; numbers, then nesting past the depth
// limit; conversations, then another form; empty records), 4,096 entries of
// 60 KB of broken JSON and 65,535 of 64 bytes; beside them a valid ChatGPT
// export of about the same inflated size. Reads each once through ChatReader, prints its time, what it ended
// with and what it inflated, and, last, "ratio: <number>": the slowest
// hostile read's time over the valid export's. VT_BENCH_ZIP_WORK_SCALE sets
// the divisor: at 4 or below the read's ceiling ends every hostile read that
// does not end sooner (1 is the full size, which holds 4 GB of entries in
// memory while it writes them), and the valid export grows with the archives
// up to 1.3 GiB, the largest real ones. The folder is deleted at the end; the
// reader's notes on what it refused go to stderr.

#include "CraftedZip.h"
#include "PeakMemory.h"

#include "chats/ChatReader.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const size_t kScale = std::getenv("VT_BENCH_ZIP_WORK_SCALE")
                          ? std::max(1, std::atoi(std::getenv("VT_BENCH_ZIP_WORK_SCALE")))
                          : 16;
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

}  // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / ("vt-bench-zip-work-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const size_t dense = 400000;
    const std::string numbers = repeat("1,", dense - 2);
    const Shape shapes[] = {
        {"400 KB entries of [1,1,...,x]", 10000 / kScale, "[" + numbers + "x]", ".json"},
        {"400 KB entries of [1,1,...,1]", 10000 / kScale, "[" + numbers + "1]", ".json"},
        {"400 KB entries of [1,1,...] nesting 2,000 deep at the end", 10000 / kScale,
         "[" + numbers.substr(0, dense - 4002) + std::string(2000, '[') + std::string(2000, ']') + "]", ".json"},
        {"400 KB entries of conversations, then another form", 10000 / kScale,
         chatGptExport(dense).insert(1, R"({"uuid":"u","name":"n","chat_messages":[]},)"), "/conversations.json"},
        {"60 KB entries of broken JSON", 65535 / kScale, "[" + repeat(R"({"a":[1,2,3]},)", 60000) + "x", ".json"},
        {"400 KB entries of empty records", 10000 / kScale, "[" + repeat("{},", dense - 3) + "{}]", ".json"},
        {"64-byte entries of broken JSON", 65535, "[" + repeat("1,", 60) + "x", ".json"},
    };
    double worst = 0;
    uint64_t largestInflated = 0;
    for (const auto& shape : shapes) {
        const fs::path path = folder / "hostile.zip";
        writeZip(path, shape.entries, shape.entry, shape.entryName);
        const uint64_t inflated = uint64_t{shape.entries} * shape.entry.size();
        largestInflated = std::max(largestInflated, inflated);
        const Timed timed = timedRead(path);
        worst = std::max(worst, timed.seconds);
        std::printf("%zu x %s (%.1f MB, %.0f MB inflated): %.2f s, %s\n", shape.entries, shape.name,
                    static_cast<double>(fs::file_size(path)) / kMB, static_cast<double>(inflated) / kMB, timed.seconds,
                    timed.outcome.c_str());
        std::fflush(stdout);
        fs::remove(path);
    }
    const fs::path valid = folder / "valid.zip";
    // At full size no valid export is as large as the hostile archives: the
    // largest real ones are about 1.3 GiB.
    const uint64_t validBytes = std::min<uint64_t>(largestInflated, uint64_t{1300} << 20);
    const std::string text = chatGptExport(static_cast<size_t>(validBytes));
    writeZip(valid, 1, text, "conversations.json");
    const Timed timed = timedRead(valid);
    std::printf("a valid ChatGPT export (%.1f MB, %.0f MB inflated): %.2f s, %s\n",
                static_cast<double>(fs::file_size(valid)) / kMB, static_cast<double>(text.size()) / kMB,
                timed.seconds, timed.outcome.c_str());
    fs::remove_all(folder);
    std::printf("peak RSS: %ld MB\n", vt::bench::peakRssMb());
    std::printf("ratio: %.3f\n", worst / timed.seconds);
    return 0;
}
