// Heavy exports of the sizes real heavy users send, and their read through
// ChatReader with the figures to compare builds by: rows, seconds, peak RSS.
//
// write <folder> [percent] makes, at 100 percent:
//   chatgpt-1gib-and-comparisons.zip  conversations.json of 1.0 GiB and a
//                                      model_comparisons.json of 300 MiB (no conversations)
//   chatgpt-1.3gib.zip                conversations.json of 1.3 GiB
//   chatgpt-1.3gib/                   the same file unzipped
//   white-space-and-three.zip         an entry of 1.37 GiB of white space around [] and
//                                      one of three conversations
// read <location>... reads the locations as one drop and prints the figures.

#include "chats/ChatReader.h"

#include <sys/resource.h>
#include <zip.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMiB = uint64_t{1} << 20;

// No word holds a quote, a backslash or a control character, so the texts go into JSON strings
// without escaping. The last four are not ASCII and bring in multi-byte characters.
const char* const kVocabulary[] = {
    "about", "array", "before", "budget", "careful", "change", "compile", "could", "data", "default", "describe",
    "error", "example", "explain", "follow", "garden", "history", "however", "install", "kitchen", "language",
    "library", "memory", "number", "option", "people", "please", "python", "question", "reason", "recipe",
    "return", "sentence", "should", "simple", "string", "system", "table", "thanks", "travel", "value", "window",
    "without", "would", "write", "yesterday", "caf\u00e9", "na\u00efve", "\u65e5\u672c", "\u2014",
};

// Words of a fixed seed, fast enough for gigabytes.
class Words {
public:
    // Adds whole words until the size is reached, so no character is cut and the text may run
    // over. The longest word has 9 bytes and the separator at most 2, so the overrun is at most 10
    // bytes and the 16 spare ones rule out a reallocation.
    std::string take(size_t bytes) {
        std::string out;
        out.reserve(bytes + 16);
        while (out.size() < bytes) {
            if (!out.empty()) out += next() % 23 == 0 ? ". " : " ";
            out += kVocabulary[next() % std::size(kVocabulary)];
        }
        return out;
    }
    // A xorshift step: each state follows from the last alone. Zero would map to itself for ever,
    // so the state must start at something else.
    uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }

private:
    // Every Words starts here, so a new object repeats the same sequence of numbers.
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// One ChatGPT conversation: a chain of messages of a few KB each, with the
// metadata an export carries around them.
std::string conversation(Words& words, uint64_t index) {
    // Gives 36 to 52 messages. Even ones come from the user, asking for 400 to 1199 bytes of text,
    // odd ones from the assistant, asking for 2000 to 4999.
    const int count = 36 + static_cast<int>(words.next() % 17);
    const std::string id = "c" + std::to_string(index);
    // Conversations start 60 seconds apart and messages one second apart, so with at most 52
    // messages each ends before the next begins. Index 2 with 40 messages runs from 1700000120 to
    // 1700000160.
    std::string out = R"({"title":")" + words.take(24) + R"(","create_time":)" + std::to_string(1700000000 + index * 60) +
                      R"(,"update_time":)" + std::to_string(1700000000 + index * 60 + count) + R"(,"mapping":{)";
    for (int m = 0; m < count; ++m) {
        // The ids link the chain both ways: in conversation 0, message 1 is "c0-1", with parent
        // "c0-0" and child "c0-2". The first has a null parent, the last no children, and
        // current_node names the last.
        const std::string node = id + "-" + std::to_string(m);
        const bool user = m % 2 == 0;
        // The brackets make the right side a std::string first; without them two plain char
        // pointers would be added, which does not compile.
        out += (m ? "," : "") + ("\"" + node + R"(":{"id":")" + node + R"(","message":{"id":")" + node +
                                  R"(","author":{"role":")" + (user ? "user" : "assistant") +
                                  R"(","name":null,"metadata":{}},"create_time":)" +
                                  std::to_string(1700000000 + index * 60 + m) +
                                  R"(,"update_time":null,"content":{"content_type":"text","parts":[")") +
               words.take(user ? 400 + words.next() % 800 : 2000 + words.next() % 3000) +
               R"("]},"status":"finished_successfully","end_turn":true,"weight":1.0,"metadata":{"model_slug":"gpt-4o",)"
               R"("request_id":"8f2a6c1e-0b4d-4e7a-9c3f-)" + std::to_string(index) + R"(","citations":[],)"
               R"("message_type":null,"is_visually_hidden_from_conversation":false},"recipient":"all"},"parent":)" +
               (m ? "\"" + id + "-" + std::to_string(m - 1) + "\"" : "null") + R"(,"children":[)" +
               (m + 1 < count ? "\"" + id + "-" + std::to_string(m + 1) + "\"" : "") + "]}";
    }
    return out + R"(},"current_node":")" + id + "-" + std::to_string(count - 1) + R"(","conversation_id":")" + id +
           R"(","id":")" + id + R"(","default_model_slug":"gpt-4o"})";
}

// A comparison between two answers: an object of the export that holds no conversation.
std::string comparison(Words& words, uint64_t index) {
    // Holds about 26 KB of text (2000 + 12000 + 12000), so 300 MiB takes roughly 12000 of these.
    // There is no "mapping", the key under which conversation() puts its messages.
    return R"({"id":"mc)" + std::to_string(index) + R"(","conversation_id":"c)" + std::to_string(index) +
           R"(","input":{"messages":[{"author":{"role":"user"},"content":{"content_type":"text","parts":[")" +
           words.take(2000) + R"("]}}]},"output":{"completion_a":")" + words.take(12000) + R"(","completion_b":")" +
           words.take(12000) + R"(","preferred":"a"}})";
}

// Writes `make(words, i)` for i = 0, 1, ... as one JSON array until it holds `bytes`; answers the count.
template <typename Make>
uint64_t writeArray(const fs::path& path, uint64_t bytes, Make make) {
    std::ofstream out(path, std::ios::binary);
    // Fresh for each file, so the 1.3 GiB array opens with the same conversations as the 1.0 GiB
    // one.
    Words words;
    // The count of bytes starts at 1 for the opening bracket. The size is tested only between
    // elements, so the last one is whole and may pass the limit; a limit of 0 or 1 gives "[]".
    uint64_t written = 1, count = 0;
    out << "[";
    while (written < bytes) {
        const std::string element = (count ? "," : "") + make(words, count);
        out << element;
        written += element.size();
        ++count;
    }
    out << "]";
    return count;
}

// Half the blanks go before the brackets and half after, in whole MiB: 1403 MiB gives 701 blocks
// on each side, 1402 in all. Below 2 MiB only "[]" is left. In the front half a line break follows
// the first of every 64 blocks.
void writeSpaceAround(const fs::path& path, uint64_t bytes) {
    std::ofstream out(path, std::ios::binary);
    const std::string block(kMiB, ' ');
    for (uint64_t i = 0; i < bytes / kMiB / 2; ++i) out << block << (i % 64 == 0 ? "\n" : "");
    out << "[]";
    for (uint64_t i = 0; i < bytes / kMiB / 2; ++i) out << block;
}

// Packs files (name in the archive, file on disk) with fast deflate.
bool pack(const fs::path& zipPath, const std::vector<std::pair<std::string, fs::path>>& files) {
    int error = 0;
    // Makes the archive if there is none and drops the entries of an existing one, so a repeated
    // run starts afresh.
    zip_t* archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    for (const auto& [name, path] : files) {
        // Offset 0 and length -1 take the whole file. libzip reads it only in zip_close, so the
        // file must stay unchanged until pack returns.
        zip_source_t* source = zip_source_file(archive, path.c_str(), 0, -1);
        const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive owns a source only once zip_file_add succeeds; until then it is freed
            // here. zip_discard drops the archive without writing it.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        // Level 1 is the fastest deflate, at the price of a larger archive.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    }
    // The reading, compressing and writing happen here, so this is where a missing input or a full
    // disk shows.
    return zip_close(archive) == 0;
}

int write(const fs::path& folder, uint64_t percent) {
    // Multiplies before dividing, so that percentages below 100 do not round to zero; the largest
    // size here times 100 is far within 64 bits.
    const auto sized = [percent](uint64_t bytes) { return bytes * percent / 100; };
    fs::create_directories(folder / "chatgpt-1.3gib");
    const fs::path conversations = folder / "chatgpt-1.3gib" / "conversations.json";
    const fs::path comparisons = folder / "model_comparisons.json";
    const fs::path three = folder / "three.json";
    const fs::path space = folder / "space.json";

    uint64_t count = writeArray(conversations, sized(1024 * kMiB), conversation);
    writeArray(comparisons, sized(300 * kMiB), comparison);
    std::printf("chatgpt-1gib-and-comparisons.zip: %llu conversations\n", static_cast<unsigned long long>(count));
    if (!pack(folder / "chatgpt-1gib-and-comparisons.zip",
              {{"conversations.json", conversations}, {"model_comparisons.json", comparisons}})) {
        return 1;
    }
    fs::remove(comparisons);

    // Overwrites the first conversations.json, which is in its archive by now. This one is not
    // removed, as it is the unzipped export itself.
    count = writeArray(conversations, sized(1331 * kMiB), conversation);
    std::printf("chatgpt-1.3gib.zip and chatgpt-1.3gib/: %llu conversations\n", static_cast<unsigned long long>(count));
    if (!pack(folder / "chatgpt-1.3gib.zip", {{"conversations.json", conversations}})) return 1;

    {
        Words words;
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // pack reads it.
        std::ofstream(three, std::ios::binary) << "[" << conversation(words, 0) << "," << conversation(words, 1) << ","
                                               << conversation(words, 2) << "]";
    }
    writeSpaceAround(space, sized(1403 * kMiB));
    const bool packed = pack(folder / "white-space-and-three.zip",
                             {{"export/conversations.json", space}, {"conversations.json", three}});
    // Only after pack, which needs both files until it has closed the archive; they go whether it
    // succeeded or not.
    fs::remove(space);
    fs::remove(three);
    return packed ? 0 : 1;
}

int read(const std::vector<fs::path>& locations) {
    const auto start = std::chrono::steady_clock::now();
    const vt::ChatRead read = vt::ChatReader().read(locations);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Linux gives ru_maxrss in KiB, so dividing by 2^20 yields GiB: 3145728 prints as 3.00. The
    // peak covers the process from its start, not just the read.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("ok %d, rows %zu, %.1f s, peak RSS %.2f GiB\n", read.ok ? 1 : 0, read.rows ? read.rows->size() : 0,
                seconds, static_cast<double>(usage.ru_maxrss) / (1 << 20));
    if (read.error) std::printf("error: %s\n", read.error->c_str());
    if (read.note) std::printf("note: %s\n", read.note->c_str());
    // A failed read also ends with 0; the printed "ok" figure tells the two apart.
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "write") {
        // Without a percentage the full sizes are written. strtoull answers 0 for text that is no
        // number, which leaves the sized arrays empty.
        return write(args[1], args.size() > 2 ? std::strtoull(args[2].c_str(), nullptr, 10) : 100);
    }
    if (args.size() >= 2 && args[0] == "read") return read({args.begin() + 1, args.end()});
    std::fprintf(stderr, "usage: heavy-chat-exports write <folder> [percent] | read <location>...\n");
    // Wrong usage ends with 2, apart from the 1 that write answers when an archive cannot be
    // packed.
    return 2;
}
