// Generates a ChatGPT-shaped data export (conversations.json of at least 100 MB:
// thousands of conversations whose mapping trees branch, with code, long texts
// and tool calls), packs it into a ZIP with libzip in a temporary folder, then
// times ChatReader::read of the ZIP against `unzip -p` of the same archive to
// /dev/null. Prints rows/s, MB/s, peak RSS and, last, "ratio: <read / unzip>".
// The folder is deleted at the end.

#include "chats/ChatReader.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// VT_BENCH_CHATS_MB shrinks the export for profiling runs.
const uint64_t kMinJsonBytes =
    (std::getenv("VT_BENCH_CHATS_MB") ? std::strtoull(std::getenv("VT_BENCH_CHATS_MB"), nullptr, 10) : 100) * 1024 * 1024;
// Setting the variable to any value, even 100, also drops the floor on conversations to 1, leaving
// the byte count alone to decide the size.
const int kMinConversations = std::getenv("VT_BENCH_CHATS_MB") ? 1 : 3000;
constexpr int kRuns = 3;

const char* const kWords[] = {
    "the", "function", "returns", "value", "because", "when", "should", "garden", "recipe", "travel", "plan",
    "budget", "history", "question", "answer", "explain", "simple", "example", "python", "list", "sort", "memory",
    "caf\\u00e9", "na\xC3\xAFve", "\xE2\x80\x94", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x9A\x80", "r\xC3\xA9sum\xC3\xA9",
    "\\\"quoted\\\"", "line\\nbreak", "tab\\there",
};
const char* const kCode[] = {
    "def sort_items(items):\\n    return sorted(items, key=lambda x: x.name)\\n",
    "for (size_t i = 0; i < n; ++i) {\\n    total += values[i];\\n}\\n",
    "SELECT name, count(*) FROM orders GROUP BY name ORDER BY 2 DESC;\\n",
    "const result = await fetch(url).then((r) => r.json());\\n",
};

// Builds the JSON as text, with no JSON library. The seed is fixed, so the same settings give the
// same export; adding, removing or reordering a draw from random_ changes everything generated
// after it. The stream is held by reference and must outlive the generator.
class Generator {
public:
    explicit Generator(std::ofstream& out) : out_(out), random_(20250101) {}

    uint64_t bytes() const { return bytes_; }

    // All output has to pass through here, because the count kept is what decides when the export
    // is large enough.
    void write(const std::string& text) {
        out_ << text;
        bytes_ += text.size();
    }

    std::string words(size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            // The separator before words 17, 34 and so on is a full stop, which cuts the text into
            // sentences of 17 words.
            if (i) text += (i % 17 == 0) ? ". " : " ";
            text += kWords[random_() % std::size(kWords)];
        }
        return text;
    }

    std::string longText() {
        std::string text = words(40 + random_() % 400);
        if (random_() % 3 == 0) {
            text += "\\n\\n```python\\n";
            // The limit is drawn again at each test of the loop, not once. The first snippet is
            // always added, the second follows in 11 of 12 cases, and 12 is the most there can be.
            for (int k = 0; k < 1 + static_cast<int>(random_() % 12); ++k) text += kCode[random_() % std::size(kCode)];
            text += "```\\n";
        }
        return text;
    }

    // Arguments are inserted unescaped, so text must already be JSON-escaped. A non-empty extra
    // must begin with a comma, as it follows the last member of metadata. Ids count up over the
    // whole export, so no two of these messages share one.
    std::string message(const std::string& role, const std::string& text, double time, const std::string& extra = "",
                        const std::string& contentType = "text") {
        return R"({"id":"m)" + std::to_string(nextId_++) + R"(","author":{"role":")" + role +
               R"(","name":null,"metadata":{}},"create_time":)" + std::to_string(time) +
               R"(,"update_time":null,"content":{"content_type":")" + contentType + R"(","parts":[")" + text +
               R"("]},"status":"finished_successfully","end_turn":true,"weight":1.0,"metadata":{"model_slug":"gpt-4o",)"
               R"("is_visually_hidden_from_conversation":false)" + extra + R"(},"recipient":"all"})";
    }

    // One conversation: a hidden system root, then turns; every few turns a
    // regenerated answer opens a side branch that is left behind.
    void conversation(int index) {
        double time = 1700000000.0 + index * 3600.0;
        std::vector<std::string> nodes;
        // Appends one member of the mapping, key included. An empty parent is written as null,
        // which marks the root; parent and children must name each other's ids for the tree to
        // hold together.
        auto node = [&](const std::string& id, const std::string& parent, const std::vector<std::string>& children,
                        const std::string& message) {
            std::string list = "[";
            for (size_t i = 0; i < children.size(); ++i) list += (i ? ",\"" : "\"") + children[i] + "\"";
            list += "]";
            nodes.push_back("\"" + id + R"(":{"id":")" + id + R"(","message":)" + message + R"(,"parent":)" +
                            (parent.empty() ? "null" : "\"" + parent + "\"") + R"(,"children":)" + list + "}");
        };
        // 4 to 23 turns. The minimum of 4 also guarantees a branch, since the first one opens at
        // turn 2.
        int turns = 4 + static_cast<int>(random_() % 20);
        std::string root = "root" + std::to_string(index);
        // The root names its first child before that node exists; turn 0 always creates it.
        node(root, "", {root + "-0"}, R"({"id":"s","author":{"role":"system","metadata":{}},"content":{"content_type":"text","parts":[""]},"metadata":{"is_visually_hidden_from_conversation":true},"recipient":"all"})");
        std::string parent = root;
        std::string current;
        for (int t = 0; t < turns; ++t) {
            std::string user = root + "-" + std::to_string(t);
            std::string answer = user + "a";
            std::string side = user + "b";
            // True for turns 2, 7, 12, 17 and 22. In conversation 0, turn 2 gives user node
            // root0-2 the children root0-2b, a leaf, and root0-2a, from which the next turn
            // continues.
            bool branch = t % 5 == 2;
            // Turns are 30 seconds apart and answers come 5 or 10 seconds after their question, so
            // time rises along the main path.
            time += 30;
            node(user, parent, branch ? std::vector<std::string>{side, answer} : std::vector<std::string>{answer},
                 message("user", words(5 + random_() % 60), time));
            if (branch) node(side, user, {}, message("assistant", longText(), time + 5));
            // The next user node is named ahead of its creation. The last turn has none, and its
            // answer gets an empty list of children.
            std::string next = t + 1 < turns ? root + "-" + std::to_string(t + 1) : "";
            node(answer, user, next.empty() ? std::vector<std::string>{} : std::vector<std::string>{next},
                 message("assistant", longText(), time + 10));
            parent = answer;
            current = answer;
        }
        std::string conversationText = R"({"title":")" + words(2 + random_() % 6) + R"(","create_time":)" +
                                       std::to_string(1700000000.0 + index * 3600.0) + R"(,"update_time":)" +
                                       std::to_string(time) + R"(,"mapping":{)";
        for (size_t i = 0; i < nodes.size(); ++i) conversationText += (i ? "," : "") + nodes[i];
        // current is the last answer, so following parents from it up to the root passes every
        // turn and none of the side answers.
        conversationText += R"(},"moderation_results":[],"current_node":")" + current + R"(","plugin_ids":null,)"
                            R"("conversation_id":"c)" + std::to_string(index) + R"(-4f2a","id":"c)" +
                            std::to_string(index) + R"(-4f2a","default_model_slug":"gpt-4o"})";
        write(conversationText);
    }

private:
    std::ofstream& out_;
    std::mt19937_64 random_;
    uint64_t bytes_ = 0;
    uint64_t nextId_ = 0;
};

struct Export {
    uint64_t jsonBytes = 0;
    int conversations = 0;
};

// The stream is flushed and closed when this returns, so the file is complete before it is packed.
Export writeJson(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    Generator generator(out);
    Export result;
    generator.write("[");
    // Both floors must be met, so the export runs past the later one by less than a conversation.
    // The conversation floor is at least 1, which keeps the array from being empty.
    while (generator.bytes() < kMinJsonBytes || result.conversations < kMinConversations) {
        if (result.conversations) generator.write(",");
        generator.conversation(result.conversations++);
    }
    generator.write("]");
    result.jsonBytes = generator.bytes();
    return result;
}

// Adding an entry only registers its source; libzip reads the data in zip_close. The JSON file and
// the user array must therefore both last until then.
bool writeZip(const fs::path& zipPath, const fs::path& jsonPath) {
    int error = 0;
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    zip_source_t* source = zip_source_file(archive, jsonPath.c_str(), 0, -1);
    if (!source || zip_file_add(archive, "conversations.json", source, ZIP_FL_ENC_UTF_8) < 0) {
        // A source passes to the archive only when the add succeeds, so here it is still ours to
        // free. Freeing a null source does nothing.
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    const char user[] = R"({"id":"user-1","email":"someone@example.test","chatgpt_plus_user":false})";
    // The size leaves out the terminating NUL, and the final 0 tells libzip not to free the
    // buffer, which is on the stack.
    zip_source_t* userSource = zip_source_buffer(archive, user, sizeof user - 1, 0);
    zip_file_add(archive, "user.json", userSource, ZIP_FL_ENC_UTF_8);
    return zip_close(archive) == 0;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Times the whole process, from fork to exit, so starting unzip is part of the baseline.
double timeUnzip(const fs::path& zipPath) {
    // Without this the child would inherit a copy of any unwritten output, and reopening its
    // stdout would print it a second time.
    std::fflush(stdout);
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        FILE* devNull = std::freopen("/dev/null", "w", stdout);
        (void)devNull;
        execlp("unzip", "unzip", "-p", zipPath.c_str(), static_cast<char*>(nullptr));
        // Reached only when unzip can't be started. _exit ends the child without running the exit
        // handlers or flushing the buffers it copied from the parent; the parent sees 127 and
        // reports the failure.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "unzip failed\n");
        std::exit(1);
    }
    return seconds(Clock::now() - start);
}

// A high-water mark in kilobytes, as Linux reports it: it never falls during the process. The
// unzip child isn't included.
long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main() {
    fs::path folder = fs::temp_directory_path() / ("vt-bench-chats-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::path json = folder / "conversations.json";
    fs::path zip = folder / "chatgpt-export.zip";

    Export generated = writeJson(json);
    if (!writeZip(zip, json)) {
        std::fprintf(stderr, "could not write the ZIP\n");
        fs::remove_all(folder);
        return 1;
    }
    // The archive is closed by now and holds its own copy, so both timings read the ZIP alone.
    fs::remove(json);
    double jsonMb = static_cast<double>(generated.jsonBytes) / (1024 * 1024);
    std::printf("export: %d conversations, conversations.json %.1f MB, ZIP %.1f MB\n", generated.conversations, jsonMb,
                static_cast<double>(fs::file_size(zip)) / (1024 * 1024));
    // The peak of generating and packing the export. The final peak can't be lower than this,
    // which is why both are printed.
    long rssBefore = peakRssKb();

    vt::ChatReader reader;
    std::vector<double> readTimes;
    std::vector<double> unzipTimes;
    size_t rows = 0;
    // Alternating the two lets a slow spell of the machine fall on both sides of the ratio.
    for (int run = 0; run < kRuns; ++run) {
        unzipTimes.push_back(timeUnzip(zip));
        auto start = Clock::now();
        vt::ChatRead read = reader.read({zip});
        // The time is taken while the result is still alive, so freeing the rows isn't counted.
        readTimes.push_back(seconds(Clock::now() - start));
        if (!read.ok || !read.rows) {
            std::fprintf(stderr, "read failed: %s\n", read.error.value_or("").c_str());
            fs::remove_all(folder);
            return 1;
        }
        rows = read.rows->size();
    }
    fs::remove_all(folder);

    // The best run of each side is kept, as interference can only add time; the two may come from
    // different runs.
    double readTime = *std::min_element(readTimes.begin(), readTimes.end());
    double unzipTime = *std::min_element(unzipTimes.begin(), unzipTimes.end());
    std::printf("rows: %zu (of %d conversations)\n", rows, generated.conversations);
    std::printf("read: %.3f s (best of %d), %.0f rows/s, %.1f MB/s of conversations JSON\n", readTime, kRuns,
                static_cast<double>(rows) / readTime, jsonMb / readTime);
    // Both speeds divide the unpacked size of conversations.json, not that of the ZIP, so they
    // compare directly.
    std::printf("unzip -p: %.3f s (best of %d), %.1f MB/s\n", unzipTime, kRuns, jsonMb / unzipTime);
    std::printf("peak RSS: %.1f MB (%.2f x the largest entry; %.1f MB before reading)\n",
                static_cast<double>(peakRssKb()) / 1024, static_cast<double>(peakRssKb()) / 1024 / jsonMb,
                static_cast<double>(rssBefore) / 1024);
    // Below 1 the reader beats unzip: 0.9 s against 1.2 s gives 0.750.
    std::printf("ratio: %.3f\n", readTime / unzipTime);
    return 0;
}
