// Writes valid ChatGPT exports of 1.3 GiB (the largest real ones once seen),
// 2.2 GB and 5 GB to a temporary folder on disk, each as conversations.json
// and as export.zip holding it (deflated at zlib's default level), and reads
// each through ChatReader on this thread, as the app reads a dropped file:
// rows, time, the process's CPU time (the read's and its threads') and peak
// memory during the read. The conversations are copies of a real export's
// conversation with new ids (the LibreChat fixture
// chatgpt/librechat/chatgpt-tree.json under fixtures/real of the shared
// folder, VT_SHARED_DIR or "shared" beside the checkout, when it is there;
// else one of its shape written here), written as Python's json.dumps writes
// them, about 10 KB each: 218,900 of them make the 2.2 GB export.
// VT_BENCH_HEAVY_MB=<MB,MB,...> reads other sizes (a quick run: 100,200).
// Each size's files are deleted once read; the largest needs its size free
// on the temporary folder's disk (TMPDIR). Last,
// "ratio: <number>": the largest CPU time per byte over the smallest
// export's as a file, so that a read growing faster than its export's size
// shows above 1; the line before it counts the exports refused.

#include "CpuTime.h"
#include "PeakMemory.h"

#include "chats/ChatReader.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kMB = 1e6;

fs::path modelFixture() {
    const char* named = std::getenv("VT_SHARED_DIR");
    const fs::path shared = named && *named ? fs::path(named) : fs::path(VT_SOURCE_DIR).parent_path() / "shared";
    return shared / "fixtures" / "real" / "chatgpt" / "librechat" / "chatgpt-tree.json";
}

// JSON text written again as json.dumps writes it: no white space but a
// space after each comma and colon outside strings.
std::string dumpsSpacing(const std::string& json) {
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < json.size()) out += json[++i];
            if (c == '"') inString = false;
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            out += c;
            if (c == '"') inString = true;
            if (c == ',' || c == ':') out += ' ';
        }
    }
    return out;
}

// Ids of the form the fixture's are, "%08x-%04x-%04x-%04x-%012x".
std::string uuid(unsigned node) {
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-4%03x-8%03x-%012x", 0xaaa00000u + node, node * 7919 % 65536, node % 4096,
                  node * 31 % 4096, node * 2654435761u);
    return text;
}

std::string messageNode(unsigned node, unsigned parent, const std::vector<unsigned>& children, const std::string& message) {
    std::string kids;
    for (unsigned child : children) kids += (kids.empty() ? "\"" : ", \"") + uuid(child) + "\"";
    return "\"" + uuid(node) + "\": {\"id\": \"" + uuid(node) + "\", \"message\": " + message + ", \"parent\": " +
           (parent ? "\"" + uuid(parent) + "\"" : std::string("null")) + ", \"children\": [" + kids + "]}";
}

std::string message(unsigned node, const std::string& role, const std::string& text, const std::string& metadata) {
    return "{\"id\": \"" + uuid(node) + "\", \"author\": {\"role\": \"" + role +
           "\", \"name\": null, \"metadata\": {}}, \"create_time\": 1714585031.150442, \"update_time\": null, "
           "\"content\": {\"content_type\": \"text\", \"parts\": [\"" +
           text + "\"]}, \"status\": \"finished_successfully\", \"end_turn\": " + (role == "user" ? "null" : "true") +
           ", \"weight\": 1, \"metadata\": " + metadata + ", \"recipient\": \"all\"}";
}

// A conversation of the fixture's shape, for a checkout without it: a root,
// a hidden system message, then turns of short questions and answers with
// the metadata a real export gives each, one answer asked again.
std::string builtInModel() {
    const std::string model = "\"text-davinci-002-render-sha\"";
    const char* const questions[] = {"hi there", "summarize this", "make it shorter please", "and in French?", "thanks, one more"};
    const char* const answers[] = {"Hello! How can I assist you today?",
                                   "Sure, here is a short summary of the text you shared with me.",
                                   "Here it is in two sentences, keeping the main points and dropping the examples.",
                                   "Voici le resume en francais, en deux phrases, avec les points principaux.",
                                   "Of course. Here is one more version, a little more formal, that you can paste into "
                                   "your report as it stands."};
    std::vector<std::string> nodes;
    nodes.push_back(messageNode(1, 0, {2}, "null"));
    nodes.push_back(messageNode(2, 1, {3}, message(2, "system", "", "{\"is_visually_hidden_from_conversation\": true}")));
    unsigned parent = 2;
    unsigned next = 3;
    for (int turn = 0; turn < 5; ++turn) {
        const unsigned question = next++;
        const unsigned answer = next++;
        const bool branch = turn == 2;
        const std::string userMeta = "{\"request_id\": \"87d189bb49d412c5-IAD\", \"timestamp_\": \"absolute\", \"message_type\": null}";
        const std::string answerMeta =
            "{\"finish_details\": {\"type\": \"stop\", \"stop_tokens\": [100260]}, \"citations\": [], \"gizmo_id\": null, "
            "\"message_type\": null, \"model_slug\": " + model + ", \"default_model_slug\": " + model +
            ", \"pad\": \"AAAAAAAAAAAAAAAAAAAAAAAAAA\", \"parent_id\": \"" + uuid(question) +
            "\", \"is_complete\": true, \"request_id\": \"87d189bb49d412c5-IAD\", \"timestamp_\": \"absolute\"}";
        const std::vector<unsigned> answerChildren = turn < 4 ? std::vector<unsigned>{next} : std::vector<unsigned>{};
        nodes.push_back(messageNode(question, parent, branch ? std::vector<unsigned>{answer, answer + 100} : std::vector<unsigned>{answer},
                                    message(question, "user", questions[turn], userMeta)));
        nodes.push_back(messageNode(answer, question, answerChildren, message(answer, "assistant", answers[turn], answerMeta)));
        if (branch) nodes.push_back(messageNode(answer + 100, question, {}, message(answer + 100, "assistant", answers[turn], answerMeta)));
        parent = answer;
    }
    std::string mapping;
    for (const auto& node : nodes) mapping += (mapping.empty() ? "" : ", ") + node;
    return "{\"title\": \"Assist user with summary\", \"create_time\": 1714585031.148505, \"update_time\": 1714585060.879308, "
           "\"mapping\": {" + mapping + "}, \"moderation_results\": [], \"current_node\": \"" + uuid(next - 1) +
           "\", \"plugin_ids\": null, \"conversation_id\": \"" + uuid(9999) +
           "\", \"conversation_template_id\": null, \"gizmo_id\": null, \"is_archived\": false, \"safe_urls\": [], "
           "\"default_model_slug\": " + model + ", \"id\": \"" + uuid(9999) + "\"}";
}

// The fixture's conversations without the list around them, or the built-in one.
std::string modelConversations(std::string& from) {
    std::ifstream in(modelFixture(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = dumpsSpacing(text.str());
    if (in && json.size() > 2 && json.front() == '[' && json.back() == ']') {
        from = modelFixture().string();
        return json.substr(1, json.size() - 2);
    }
    from = "a conversation of its shape written here";
    return builtInModel();
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(c)); }

bool isUuidAt(const std::string& text, size_t at) {
    static const char shape[] = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    if (at + sizeof shape - 1 > text.size()) return false;
    for (size_t i = 0; i + 1 < sizeof shape; ++i) {
        if (shape[i] == '-' ? text[at + i] != '-' : !isHex(text[at + i])) return false;
    }
    return true;
}

// The model's text cut before each id's first eight digits, which each copy
// writes as its own number: every copy's ids are new, and within a copy the
// same id stays the same.
class Copies {
public:
    explicit Copies(const std::string& model) {
        size_t from = 0;
        for (size_t at = 0; at < model.size(); ++at) {
            if (model[at] != '"' || !isUuidAt(model, at + 1)) continue;
            pieces_.push_back(model.substr(from, at + 1 - from));
            from = at + 9;
            at += 36;
        }
        pieces_.push_back(model.substr(from));
    }

    void write(std::string& out, size_t copy) const {
        char number[16];
        std::snprintf(number, sizeof number, "%08zx", copy);
        for (size_t i = 0; i < pieces_.size(); ++i) {
            if (i) out += number;
            out += pieces_[i];
        }
    }

private:
    std::vector<std::string> pieces_;
};

// Writes a list of copies until it holds `bytes`; the count of copies.
size_t writeExport(const fs::path& path, uint64_t bytes, const Copies& copies) {
    std::ofstream out(path, std::ios::binary);
    std::string chunk = "[";
    uint64_t written = 0;
    size_t count = 0;
    while (written + chunk.size() + 1 < bytes) {
        if (count) chunk += ", ";
        copies.write(chunk, count++);
        if (chunk.size() > (size_t{8} << 20)) {
            out << chunk;
            written += chunk.size();
            chunk.clear();
        }
    }
    out << chunk << "]";
    return count;
}

bool zipExport(const fs::path& json, const fs::path& archive) {
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) return false;
    zip_source_t* source = zip_source_file(zip, json.c_str(), 0, -1);
    const zip_int64_t index = source ? zip_file_add(zip, "conversations.json", source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        if (source) zip_source_free(source);
        zip_discard(zip);
        return false;
    }
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
    return zip_close(zip) == 0;
}

struct Read {
    std::string what;
    uint64_t bytes = 0;  // of the export's text
    double seconds = 0;
    double cpu = 0;
    long peakMb = 0;
    size_t rows = 0;
    std::string outcome;
};

Read timedRead(const std::string& what, const fs::path& path, uint64_t bytes) {
    Read read{what, bytes};
    vt::bench::resetPeak();
    const double cpuStart = vt::bench::cpuSeconds();
    const auto start = Clock::now();
    const vt::ChatRead result = vt::ChatReader().read({path});
    read.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    read.cpu = vt::bench::cpuSeconds() - cpuStart;
    read.peakMb = vt::bench::peakSinceResetMb();
    read.rows = result.rows ? result.rows->size() : 0;
    read.outcome = read.rows ? std::to_string(read.rows) + " rows" : "\"" + result.error.value_or("") + "\"";
    std::printf("  %s: %.2f s, %.2f s CPU, peak %ld MB: %s\n", what.c_str(), read.seconds, read.cpu, read.peakMb,
                read.outcome.c_str());
    std::fflush(stdout);
    return read;
}

std::vector<uint64_t> sizes() {
    std::vector<uint64_t> out;
    if (const char* named = std::getenv("VT_BENCH_HEAVY_MB")) {
        std::stringstream list(named);
        for (std::string mb; std::getline(list, mb, ',');) {
            if (std::atoll(mb.c_str()) > 0) out.push_back(static_cast<uint64_t>(std::atoll(mb.c_str())) * 1000000);
        }
    }
    if (out.empty()) out = {uint64_t{1300} << 20, 2200000000, 5000000000};
    return out;
}

}  // namespace

int main() {
    std::string from;
    const Copies copies(modelConversations(from));
    std::printf("conversations copied from %s\n", from.c_str());
    const fs::path folder = fs::temp_directory_path() / ("vt-bench-heavy-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::vector<Read> reads;
    for (const uint64_t bytes : sizes()) {
        const fs::path json = folder / "conversations.json";
        const fs::path archive = folder / "export.zip";
        const size_t count = writeExport(json, bytes, copies);
        const uint64_t written = fs::file_size(json);
        if (!zipExport(json, archive)) {
            std::printf("libzip could not write %s\n", archive.c_str());
            fs::remove_all(folder);
            return 1;
        }
        std::printf("%zu conversations, %.0f MB (export.zip %.1f MB):\n", count, static_cast<double>(written) / kMB,
                    static_cast<double>(fs::file_size(archive)) / kMB);
        const std::string size = std::to_string(written / 1000000) + " MB";
        reads.push_back(timedRead(size + " as a file", json, written));
        reads.push_back(timedRead(size + " in a ZIP", archive, written));
        fs::remove(json);
        fs::remove(archive);
    }
    fs::remove_all(folder);
    const Read& base = reads.front();
    double worst = 0;
    size_t refused = 0;
    std::printf("\n%9s %9s %8s %9s  %s\n", "wall s", "CPU s", "peak MB", "ns a byte", "export: outcome");
    for (const Read& read : reads) {
        const double perByte = read.cpu / static_cast<double>(read.bytes);
        // A refused read ends early: its time says nothing of a read's.
        if (read.rows) worst = std::max(worst, perByte / (base.cpu / static_cast<double>(base.bytes)));
        refused += read.rows ? 0 : 1;
        std::printf("%9.2f %9.2f %8ld %9.2f  %s: %s\n", read.seconds, read.cpu, read.peakMb, perByte * 1e9, read.what.c_str(),
                    read.outcome.c_str());
    }
    std::printf("exports that gave no rows: %zu of %zu\n", refused, reads.size());
    std::printf("ratio: %.3f\n", worst);
    return 0;
}
