// Large and hostile exports against the memory bound of a chat read: it peaks
// under 64 MB + 4 times the largest file or archive given on disk + 4 times the
// text of the rows it returns, plus the text allowance (256 MB) where one long
// string may take it. Valid exports read with exactly their rows; the
// others fail with their sentence, as early as the bound asks. Each case is written to disk and read in a
// child process of its own, a few at a time, so that its peak is its own.
// Inputs are generated here (large runs of repeated text compress to almost
// nothing, so the archives are written from precompressed pieces).

#include "CraftedZip.h"
#include "core/PeakMemory.h"

#include "chats/ChatExportReader.h"
#include "chats/ChatIntake.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatReader.h"
#include "chats/ChatZipArchive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vt {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMiB = uint64_t{1} << 20;

// One MiB of `run` repeated (runs that divide 1 MiB keep their phase).
std::string mib(const std::string& run) {
    std::string out;
    while (out.size() < kMiB) out += run;
    out.resize(kMiB);
    return out;
}

// A piece of text repeated `times` times.
struct Piece {
    std::string text;
    uint64_t times = 1;
};
using Pieces = std::vector<Piece>;

void writeFile(const fs::path& path, const Pieces& pieces) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& piece : pieces) {
        for (uint64_t i = 0; i < piece.times; ++i) out << piece.text;
    }
}

std::string deflatePiece(const std::string& text, bool last) {
    return testing::rawDeflate(text, last ? Z_FINISH : Z_FULL_FLUSH);
}

using testing::putLe;

// A ZIP of deflated entries written from pieces (no ZIP64: each entry stays
// under 4 GiB). With `statedSize`, the headers state that size instead of the true one.
void writeZip(const fs::path& path, const std::vector<std::pair<std::string, Pieces>>& entries,
              std::optional<uint64_t> statedSize = std::nullopt) {
    std::ofstream out(path, std::ios::binary);
    std::string central;
    uint64_t offset = 0;
    for (const auto& [name, pieces] : entries) {
        std::string data;
        uint64_t size = 0;
        uLong crc = crc32(0, nullptr, 0);
        for (size_t p = 0; p < pieces.size(); ++p) {
            const std::string once = deflatePiece(pieces[p].text, false);
            const uLong pieceCrc = crc32(0, reinterpret_cast<const Bytef*>(pieces[p].text.data()),
                                         static_cast<uInt>(pieces[p].text.size()));
            for (uint64_t i = 0; i < pieces[p].times; ++i) {
                data += once;
                crc = crc32_combine(crc, pieceCrc, static_cast<z_off_t>(pieces[p].text.size()));
            }
            size += pieces[p].text.size() * pieces[p].times;
        }
        data += deflatePiece("", true);
        size = statedSize.value_or(size);
        std::string local;
        putLe(local, 0x04034b50, 4);
        putLe(local, 20, 2);
        putLe(local, 0x0800, 2);  // UTF-8 names
        putLe(local, 8, 2);       // deflate
        putLe(local, 0, 4);       // time and date
        putLe(local, crc, 4);
        putLe(local, data.size(), 4);
        putLe(local, size, 4);
        putLe(local, name.size(), 2);
        putLe(local, 0, 2);
        local += name;
        out << local << data;

        putLe(central, 0x02014b50, 4);
        putLe(central, 0x0314, 2);
        putLe(central, 20, 2);
        putLe(central, 0x0800, 2);
        putLe(central, 8, 2);
        putLe(central, 0, 4);
        putLe(central, crc, 4);
        putLe(central, data.size(), 4);
        putLe(central, size, 4);
        putLe(central, name.size(), 2);
        putLe(central, 0, 6);
        putLe(central, 0, 2);
        putLe(central, 0100644u << 16, 4);
        putLe(central, offset, 4);
        central += name;
        offset += local.size() + data.size();
    }
    out << central << testing::craftEnd(entries.size(), central.size(), offset);
}

// ---- Export shapes ---------------------------------------------------------

// A ChatGPT conversation whose mapping is one chain of `count` short messages.
Pieces chatGptChain(int count) {
    std::string text = R"([{"title":"Long thread","create_time":1700000000,"update_time":1700009999,"mapping":{)";
    for (int i = 0; i < count; ++i) {
        const std::string id = "n" + std::to_string(i);
        text += (i ? "," : "") + ("\"" + id + "\":{\"id\":\"" + id + "\",\"message\":{\"author\":{\"role\":\"") +
                (i % 2 ? "assistant" : "user") + R"("},"create_time":1700000000,"content":{"content_type":"text",)"
                R"("parts":["message )" + std::to_string(i) + R"("]},"status":"finished_successfully","end_turn":true,)"
                R"("weight":1.0,"metadata":{"model_slug":"gpt-4o"},"recipient":"all"},"parent":)" +
                (i ? "\"n" + std::to_string(i - 1) + "\"" : "null") + R"(,"children":[)" +
                (i + 1 < count ? "\"n" + std::to_string(i + 1) + "\"" : "") + "]}";
    }
    text += R"(},"current_node":"n)" + std::to_string(count - 1) + R"(","conversation_id":"long-1"}])";
    return {{text}};
}

// A list of ChatGPT conversations, each a user question and an answer, one of
// them `mb` MiB long (the answer, or the question when `longQuestion`).
Pieces chatGptLongAnswers(int conversations, uint64_t mb, bool longQuestion = false) {
    Pieces pieces{{"["}};
    for (int c = 0; c < conversations; ++c) {
        const std::string id = "c" + std::to_string(c);
        pieces.push_back({(c ? "," : "") + std::string(R"({"title":"Answer )") + id +
                          R"(","create_time":1700000000,"update_time":)" + std::to_string(1700000000 + c) +
                          R"(,"conversation_id":")" + id + R"(","current_node":"a","mapping":{)"
                          R"("q":{"message":{"author":{"role":"user"},"content":{"content_type":"text","parts":[")"});
        if (longQuestion) pieces.push_back({mib("word word word. "), mb});
        pieces.push_back({R"(Tell me a long story"]}},"parent":null,"children":["a"]},)"
                          R"("a":{"message":{"author":{"role":"assistant"},"content":{"content_type":"text","parts":[")"});
        if (!longQuestion) pieces.push_back({mib("word word word. "), mb});
        pieces.push_back({R"(the end"]}},"parent":"q","children":[]}}})"});
    }
    pieces.push_back({"]"});
    return pieces;
}

// A Claude conversations list of one conversation of `count` "ok" messages.
Pieces claudeOks(int count) {
    std::string text = R"([{"uuid":"conv-1","name":"Ok thread","created_at":"2024-05-01T10:00:00Z",)"
                       R"("updated_at":"2024-05-02T10:00:00Z","chat_messages":[)";
    for (int i = 0; i < count; ++i) {
        text += std::string(i ? "," : "") + R"({"uuid":"m)" + std::to_string(i) + R"(","sender":")" +
                (i % 2 ? "assistant" : "human") +
                R"(","created_at":"2024-05-01T10:00:00Z","updated_at":"2024-05-01T10:00:00Z","text":"ok",)"
                R"("content":[{"start_timestamp":"2024-05-01T10:00:00Z","stop_timestamp":"2024-05-01T10:00:00Z",)"
                R"("type":"text","text":"ok","citations":[]}],"attachments":[],"files":[]})";
    }
    return {{text + "]}]"}};
}


// One Claude conversation in Markdown whose assistant message is `mb` MiB long.
Pieces claudeMarkdown(uint64_t mb) {
    return {{"# Conversation: Long answer\n**UUID:** md-1\n**Created At:** 2024-05-01T10:00:00Z\n\n"
             "---\n**Sender:** Human\n\nTell me everything\n\n---\n**Sender:** Assistant\n\n"},
            {mib("Some words of a long answer..\n"), mb},
            {"The end.\n"}};
}

// One Claude conversation in Markdown whose assistant message is `mb` MiB of
// two-byte lines.
Pieces claudeMarkdownLines(uint64_t mb) {
    return {{"# Conversation: Short lines\n**UUID:** md-lines\n\n---\n**Sender:** Human\n\nHello\n\n"
             "---\n**Sender:** Assistant\n\n"},
            {mib("a\n"), mb},
            {"The end.\n"}};
}

// One Claude conversation in Markdown of `count` (even) one-letter messages.
Pieces claudeMarkdownShortMessages(uint64_t count) {
    return {{"# Conversation: Many messages\n**UUID:** md-many\n\n"},
            {"---\n**Sender:** Human\nx\n---\n**Sender:** Assistant\ny\n", count / 2}};
}

// A JSON text nested `depth` arrays deep: valid, and nothing in it.
Pieces nestedArrays(uint64_t depth) { return {{std::string(depth, '[') + std::string(depth, ']')}}; }

// One Grok conversation of 15 short responses, and Grok's account data that
// wraps `count` of them in an object.
std::string grokConversation() {
    std::string responses;
    for (int r = 0; r < 15; ++r) {
        responses += std::string(r ? "," : "") + R"({"response":{"_id":"r)" + std::to_string(r) + R"(","sender":")" +
                     (r % 2 ? "assistant" : "human") + R"(","message":"A short message about the weather today, number )" +
                     std::to_string(r) + R"(.","create_time":{"$date":{"$numberLong":"17000000)" + std::to_string(10000 + r) +
                     R"("}},"parent_response_id":")" + (r ? "r" + std::to_string(r - 1) : "") +
                     R"(","manual":false,"partial":false,"query":"","web_search_results":[],"model":"grok-3"}})";
    }
    return R"({"conversation":{"id":"g1","title":"Weather","create_time":"2025-01-01T00:00:00Z",)"
           R"("modify_time":"2025-01-02T00:00:00Z","starred":false},"responses":[)" + responses + "]}";
}

Pieces grokAccountData(uint64_t count) {
    const std::string conversation = grokConversation();
    return {{R"({"projects":[],"conversations":[)" + conversation}, {"," + conversation, count - 1}, {R"(],"tasks":[]})"}};
}

// Google Takeout's My Activity JSON of `count` Gemini prompts, each with an
// answer of some 1,500 characters of HTML.
Pieces geminiActivityJson(uint64_t count) {
    std::string answer;
    while (answer.size() < 1500) answer += "<p>Here is a part of the answer, with <b>bold</b> words.</p>";
    const std::string entry = R"({"header":"Gemini Apps","title":"Prompted Plan my week","time":"2025-03-01T12:00:00.000Z",)"
                              R"("products":["Gemini Apps"],"activityControls":["Gemini Apps Activity"],)"
                              R"("safeHtmlItem":[{"html":")" + answer + R"("}],"subtitles":[{"name":"Gemini"}]})";
    return {{"[" + entry}, {"," + entry, count - 1}, {"]"}};
}

// Google Takeout's My Activity JSON of `count` (a multiple of 1,000) Gemini
// prompts of a few letters, without answers, at times that differ.
Pieces geminiTinyRecords(uint64_t count) {
    std::string block;
    for (int i = 0; i < 1000; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "2025-03-01T12:%02d:%02d.000Z", i / 60 % 60, i % 60);
        block += R"(,{"header":"Gemini Apps","title":"Prompted hi","time":")" + std::string(time) + "\"}";
    }
    return {{"[" + block.substr(1)}, {block, count / 1000 - 1}, {"]"}};
}

std::string geminiCell(const std::string& body) {
    return "<div class=\"outer-cell mdl-cell mdl-cell--12-col mdl-shadow--2dp\"><div class=\"mdl-grid\">"
           "<div class=\"header-cell mdl-cell mdl-cell--12-col\"><p class=\"mdl-typography--title\">Gemini Apps"
           "<br></p></div><div class=\"content-cell mdl-cell mdl-cell--6-col mdl-typography--body-1\">" +
           body +
           "</div><div class=\"content-cell mdl-cell mdl-cell--6-col mdl-typography--body-1 "
           "mdl-typography--text-right\"></div></div></div>";
}

// A Gemini My Activity page of one prompt whose answer is `mb` MiB of `run`.
Pieces geminiPage(uint64_t mb, const std::string& run) {
    const std::string cell = geminiCell("Prompted Tell me everything<br>Jan 5, 2025, 3:04:05 PM UTC<br>@@");
    const size_t at = cell.find("@@");
    return {{"<!DOCTYPE html><html><body><div class=\"mdl-grid\">" + cell.substr(0, at)},
            {mib(run), mb},
            {cell.substr(at + 2) + "</div></body></html>"}};
}

std::string whole(const Pieces& pieces) {
    std::string out;
    for (const auto& piece : pieces) {
        for (uint64_t i = 0; i < piece.times; ++i) out += piece.text;
    }
    return out;
}

// One entry of a ChatGPT conversation 30 MiB long, and `records` central
// records that all point at it.
fs::path overlappingZip(const fs::path& folder, size_t records) {
    std::vector<testing::CraftedRecord> all;
    for (size_t i = 0; i < records; ++i) all.push_back({0, {}, "c" + std::to_string(i) + "/conversations.json"});
    std::ofstream(folder / "bomb.zip", std::ios::binary)
        << testing::craftZip({{"conversations.json", whole(chatGptLongAnswers(1, 30))}}, all).bytes;
    return folder / "bomb.zip";
}

// `count` entries of 1 MiB each, none of them a conversation.
fs::path manyEntriesZip(const fs::path& folder, size_t count) {
    std::vector<testing::CraftedEntry> entries;
    const std::string text = mib("Some words, no conversation.\n");
    for (size_t i = 0; i < count; ++i) entries.push_back({"notes/" + std::to_string(i) + ".md", text});
    std::ofstream(folder / "many.zip", std::ios::binary) << testing::craftZip(entries).bytes;
    return folder / "many.zip";
}

// `count` bare central records (every field zero, no name) and four end
// records naming the run from each of its first four records: four
// directories that read, none a copy of another.
fs::path fourEndsOverOneRun(const fs::path& folder, uint64_t count) {
    std::string record(46, '\0');
    record.replace(0, 4, "PK\x01\x02", 4);
    std::string ends;
    for (uint64_t from = 0; from < 4; ++from) ends += testing::craftEnd(count - from, (count - from) * 46, from * 46);
    writeFile(folder / "export.zip", {{record, count}, {ends}});
    return folder / "export.zip";
}

// ---- Cases -----------------------------------------------------------------

struct Case {
    const char* name;
    std::function<std::vector<fs::path>(const fs::path& folder)> write;  // the locations to drop
    bool ok;
    size_t rows;
    int64_t messages;   // of the first row
    int64_t chars;      // of the first row, or -1 to skip
    std::string error;  // the whole sentence, when not ok
    // Room beyond the bound: the text allowance, where one long string takes
    // it (a long message, or a string read before anything can tell that it
    // is no message). Many small values never do.
    uint64_t beyondBound = 0;
};

fs::path file(const fs::path& folder, const std::string& name, const Pieces& pieces) {
    writeFile(folder / name, pieces);
    return folder / name;
}

fs::path zip(const fs::path& folder, const std::string& name, const std::string& entry, const Pieces& pieces) {
    writeZip(folder / name, {{entry, pieces}});
    return folder / name;
}

int64_t chatGptChainChars(int count) {
    int64_t chars = 0;
    for (int i = 0; i < count; ++i) chars += static_cast<int64_t>(("message " + std::to_string(i)).size());
    return chars;
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"claude_12000_ok_messages", [](const fs::path& d) { return std::vector{file(d, "conversations.json", claudeOks(12000))}; },
         true, 1, 12000, 24000, ""},
        {"chatgpt_5000_messages_zip",
         [](const fs::path& d) { return std::vector{zip(d, "export.zip", "conversations.json", chatGptChain(5000))}; },
         true, 1, 5000, chatGptChainChars(5000), ""},
        {"chatgpt_20000_messages_zip",
         [](const fs::path& d) { return std::vector{zip(d, "export.zip", "conversations.json", chatGptChain(20000))}; },
         true, 1, 20000, chatGptChainChars(20000), ""},
        {"chatgpt_20000_messages_folder",
         [](const fs::path& d) {
             fs::create_directories(d / "export");
             file(d / "export", "conversations.json", chatGptChain(20000));
             return std::vector{d / "export"};
         },
         true, 1, 20000, chatGptChainChars(20000), ""},
        {"zip_2gib_entry_of_zeros",
         [](const fs::path& d) {
             return std::vector{zip(d, "bomb.zip", "conversations.json",
                                    {{"["}, {mib("0,"), 2047}, {"0]"}})};
         },
         false, 0, 0, -1, "bomb.zip is too large to read."},
        {"zip_2gib_entry_of_empty_objects",
         [](const fs::path& d) {
             return std::vector{zip(d, "bomb.zip", "conversations.json", {{"["}, {mib("{}, "), 2047}, {"{}]"}})};
         },
         false, 0, 0, -1, "bomb.zip is too large to read."},
        {"zip_2gib_entry_of_one_string",
         [](const fs::path& d) {
             return std::vector{zip(d, "bomb.zip", "conversations.json", {{"[\""}, {mib("aaaa"), 2047}, {"\"]"}})};
         },
         false, 0, 0, -1, "bomb.zip is too large to read.", ChatExportReader::kTextAllowance},
        {"zip_grok_60mb_of_short_messages",
         [](const fs::path& d) {
             return std::vector{zip(d, "grok.zip", "export_data/prod-grok-backend.json",
                                    grokAccountData(60 * kMiB / grokConversation().size()))};
         },
         true, 60 * kMiB / grokConversation().size(), 15, -1, ""},
        {"zip_gemini_activity_json_70mb",
         [](const fs::path& d) {
             return std::vector{zip(d, "takeout.zip", "Takeout/My Activity/Gemini Apps/MyActivity.json",
                                    geminiActivityJson(40000))};
         },
         true, 1, 80000, -1, ""},
        {"zip_ten_52mb_conversations",
         [](const fs::path& d) { return std::vector{zip(d, "export.zip", "conversations.json", chatGptLongAnswers(10, 52))}; },
         true, 10, 2, -1, ""},
        {"zip_one_52mb_message",
         [](const fs::path& d) { return std::vector{zip(d, "export.zip", "conversations.json", chatGptLongAnswers(1, 52))}; },
         true, 1, 2, -1, ""},
        {"zip_one_52mb_question",
         [](const fs::path& d) { return std::vector{zip(d, "export.zip", "conversations.json", chatGptLongAnswers(1, 52, true))}; },
         true, 1, 2, -1, ""},
        {"json_one_52mb_message",
         [](const fs::path& d) { return std::vector{file(d, "conversations.json", chatGptLongAnswers(1, 52))}; },
         true, 1, 2, -1, ""},
        {"json_8mb_of_zeros",
         [](const fs::path& d) { return std::vector{file(d, "conversations.json", {{"{\"x\":["}, {mib("0,"), 8}, {"0]}"}})}; },
         false, 0, 0, -1, "conversations.json is too large to read."},
        {"claude_markdown_100mb", [](const fs::path& d) { return std::vector{file(d, "chat.md", claudeMarkdown(100))}; },
         true, 1, 2, -1, ""},
        {"gemini_page_110mb_answer",
         [](const fs::path& d) { return std::vector{file(d, "MyActivity.html", geminiPage(110, "<p>Some words of an answer.</p>\n"))}; },
         true, 1, 2, -1, ""},
        {"zip_markdown_40mb_of_two_byte_lines",
         [](const fs::path& d) { return std::vector{zip(d, "lines.zip", "chat.md", claudeMarkdownLines(40))}; },
         true, 1, 2, 5 + 40 * int64_t(kMiB) + 8, "", ChatExportReader::kTextAllowance},
        {"zip_markdown_140mb_of_two_byte_lines",
         [](const fs::path& d) { return std::vector{zip(d, "lines.zip", "chat.md", claudeMarkdownLines(140))}; },
         false, 0, 0, -1, "lines.zip is too large to read.", ChatExportReader::kTextAllowance},
        {"markdown_2500000_short_messages",
         [](const fs::path& d) { return std::vector{file(d, "chat.md", claudeMarkdownShortMessages(2500000))}; },
         true, 1, 2500000, 2500000, ""},
        {"zip_gemini_activity_2m_tiny_records",
         [](const fs::path& d) {
             return std::vector{zip(d, "takeout.zip", "Takeout/My Activity/Gemini Apps/MyActivity.json",
                                    geminiTinyRecords(2000000))};
         },
         false, 0, 0, -1, "takeout.zip is too large to read."},
        {"zip_directory_says_100_bytes_of_1gib",
         [](const fs::path& d) {
             writeZip(d / "lie.zip", {{"conversations.json", {{"["}, {mib("0,"), 1024}, {"0]"}}}}, 100);
             return std::vector{d / "lie.zip"};
         },
         false, 0, 0, -1, "lie.zip isn't a readable ZIP file."},
        {"zip_two_records_over_one_30mb_entry",
         [](const fs::path& d) { return std::vector{overlappingZip(d, 2)}; },
         false, 0, 0, -1, "bomb.zip isn't a readable ZIP file."},
        {"zip_60_records_over_one_30mb_entry",
         [](const fs::path& d) { return std::vector{overlappingZip(d, 60)}; },
         false, 0, 0, -1, "bomb.zip isn't a readable ZIP file."},
        {"zip_3000_records_over_one_30mb_entry",
         [](const fs::path& d) { return std::vector{overlappingZip(d, 3000)}; },
         false, 0, 0, -1, "bomb.zip isn't a readable ZIP file."},
        {"zip_record_past_the_end",
         [](const fs::path& d) {
             std::ofstream(d / "bomb.zip", std::ios::binary)
                 << testing::craftZip({{"conversations.json", whole(chatGptLongAnswers(1, 30))}}, {{0, 0x7FFFFFFF}}).bytes;
             return std::vector{d / "bomb.zip"};
         },
         false, 0, 0, -1, "bomb.zip isn't a readable ZIP file."},
        {"zip_1600_entries_of_1mb_of_notes",
         [](const fs::path& d) { return std::vector{manyEntriesZip(d, 1600)}; },
         false, 0, 0, -1, "many.zip has no conversations we recognize. Upload the ZIP from the app's data export."},
        {"zip_entries_of_white_space_pass_the_ceiling",
         [](const fs::path& d) {
             // Entries of 64 MiB that hold nothing, past the ceiling on the read's work.
             std::vector<std::pair<std::string, Pieces>> entries;
             for (uint64_t i = 0; i <= ChatReadCeiling::kShare.floor / (64 * kMiB); ++i) {
                 entries.push_back({"notes/" + std::to_string(i) + ".json", {{mib(" "), 64}, {"{}"}}});
             }
             writeZip(d / "many.zip", entries);
             return std::vector{d / "many.zip"};
         },
         false, 0, 0, -1, "many.zip is too large to read."},
        {"json_nested_a_million_deep",
         [](const fs::path& d) { return std::vector{file(d, "conversations.json", nestedArrays(1000000))}; },
         false, 0, 0, -1, "conversations.json is too large to read."},
        {"zip_four_end_records_over_1000000_records",
         [](const fs::path& d) { return std::vector{fourEndsOverOneRun(d, 1000000)}; },
         false, 0, 0, -1, "export.zip isn't a readable ZIP file."},
        {"gemini_page_100mb_of_breaks",
         [](const fs::path& d) { return std::vector{file(d, "MyActivity.html", geminiPage(100, "x<br>"))}; },
         true, 1, 2, -1, ""},
    };
    return all;
}

// ---- Running a case in a child ---------------------------------------------

struct Outcome {
    bool finished = false;
    bool ok = false;
    std::string error;
    size_t rows = 0;
    int64_t messages = 0;
    int64_t chars = 0;
    uint64_t largestInput = 0;  // bytes on disk
    uint64_t rowText = 0;       // bytes of the rows' texts
    uint64_t peak = 0;          // bytes grown while reading
    double seconds = 0;

    uint64_t bound() const { return 64 * kMiB + 4 * largestInput + 4 * rowText; }
};

// A ZIP's entries are read within the room a file of their text would have,
// up to ChatIntake::kEntrySizedRoomUpTo.
uint64_t largestEntrySized(const fs::path& zip) {
    const std::unique_ptr<ChatZipArchive> archive = ChatZipArchive::openFile(zip);
    uint64_t largest = 0;
    for (const auto& entry : archive ? archive->entries() : std::vector<ChatZipArchive::Entry>{}) {
        largest = std::max(largest, std::min(entry.size, ChatIntake::kEntrySizedRoomUpTo));
    }
    return largest;
}

uint64_t largestOnDisk(const std::vector<fs::path>& locations) {
    uint64_t largest = 0;
    for (const auto& location : locations) {
        if (fs::is_regular_file(location)) largest = std::max<uint64_t>(largest, fs::file_size(location));
        if (location.extension() == ".zip") largest = std::max(largest, largestEntrySized(location));
        if (!fs::is_directory(location)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(location)) {
            if (entry.is_regular_file()) largest = std::max<uint64_t>(largest, entry.file_size());
        }
    }
    return largest;
}

uint64_t textOf(const ChatRow& row) {
    uint64_t bytes = row.key.size() + row.platform.size() + row.title.size() + row.preview.size() +
                     row.filename.size() + row.jsonl.size() + row.updatedAt.value_or("").size();
    for (const auto& flag : row.flags) bytes += flag.size();
    return bytes;
}

std::string runInThisProcess(const Case& c, const fs::path& folder) {
    const std::vector<fs::path> locations = c.write(folder);
    Outcome o;
    o.largestInput = largestOnDisk(locations);
    testing::restartPeakCount();
    const long before = testing::peakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    const ChatRead read = ChatReader().read(locations);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.peak = static_cast<uint64_t>(std::max(0L, testing::peakKilobytes() - before)) * 1024;
    o.ok = read.ok;
    o.rows = read.rows ? read.rows->size() : 0;
    if (read.rows && !read.rows->empty()) {
        o.messages = read.rows->front().stats.messages;
        o.chars = read.rows->front().stats.chars;
        for (const auto& row : *read.rows) o.rowText += textOf(row);
    }
    std::ostringstream line;
    line << o.ok << '\t' << o.rows << '\t' << o.messages << '\t' << o.chars << '\t' << o.largestInput << '\t'
         << o.rowText << '\t' << o.peak << '\t' << o.seconds << '\t' << read.error.value_or("");
    return line.str();
}

Outcome parse(const std::string& line) {
    Outcome o;
    std::istringstream in(line);
    if (!(in >> o.ok >> o.rows >> o.messages >> o.chars >> o.largestInput >> o.rowText >> o.peak >> o.seconds)) return o;
    in.get();
    std::getline(in, o.error);
    o.finished = true;
    return o;
}

struct Child {
    pid_t pid = -1;
    int pipe = -1;
    fs::path folder;
};

// Runs `work` in a child process, in `folder` (made for it, and removed
// once it ends); its answer is the line the work gives.
Child startChild(const fs::path& folder, const std::function<std::string(const fs::path&)>& work) {
    Child child;
    child.folder = folder;
    fs::create_directories(child.folder);
    int fds[2];
    if (::pipe(fds) != 0) return child;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::close(fds[0]);
        const std::string line = work(child.folder) + "\n";
        (void)!::write(fds[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    child.pipe = fds[0];
    return child;
}

std::string collect(Child& child) {
    std::string line;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(child.pipe, buffer, sizeof buffer)) > 0) line.append(buffer, static_cast<size_t>(n));
    ::close(child.pipe);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    std::error_code ignored;
    fs::remove_all(child.folder, ignored);
    return line;
}

Child start(const Case& c, const fs::path& root) {
    return startChild(root / c.name, [&c](const fs::path& folder) { return runInThisProcess(c, folder); });
}

Outcome finish(Child& child) { return parse(collect(child)); }

TEST(ChatMemoryBounds, EveryCaseReadsAsValidOrFailsWithinItsBound) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory, so the peak says nothing here";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's shadow memory counts in the peak";
#endif
    std::string pattern = (fs::temp_directory_path() / "vt-chat-bounds-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    const char* only = std::getenv("VT_BOUNDS_CASE");
    std::vector<const Case*> chosen;
    for (const auto& c : cases()) {
        if (!only || std::string(only) == c.name) chosen.push_back(&c);
    }

    // Two children at a time: each may take hundreds of MB, and CI machines are small.
    constexpr size_t kParallel = 2;
    std::vector<Outcome> outcomes(chosen.size());
    std::vector<std::pair<size_t, Child>> running;
    size_t next = 0;
    while (next < chosen.size() || !running.empty()) {
        while (next < chosen.size() && running.size() < kParallel) {
            running.emplace_back(next, start(*chosen[next], root));
            ++next;
        }
        auto& [index, child] = running.front();
        outcomes[index] = finish(child);
        running.erase(running.begin());
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);

    for (size_t i = 0; i < chosen.size(); ++i) {
        const Case& c = *chosen[i];
        const Outcome& o = outcomes[i];
        SCOPED_TRACE(c.name);
        std::printf("%-38s input %7.1f MiB  peak %7.1f MiB  bound %7.1f MiB  %6.2f s  %s\n", c.name,
                    o.largestInput / double(kMiB), o.peak / double(kMiB), (o.bound() + c.beyondBound) / double(kMiB),
                    o.seconds, o.ok ? (std::to_string(o.rows) + " rows").c_str() : o.error.c_str());
        ASSERT_TRUE(o.finished) << "the child died";
        EXPECT_EQ(o.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(o.rows, c.rows);
            EXPECT_EQ(o.messages, c.messages);
            if (c.chars >= 0) {
                EXPECT_EQ(o.chars, c.chars);
            }
        } else {
            EXPECT_EQ(o.error, c.error);
        }
        EXPECT_LT(o.peak, o.bound() + c.beyondBound) << o.peak / kMiB << " MB";
    }
}

// The smallest ChatGPT conversations that make a row, a quarter of a
// million of them in an archive of a few hundred KB. What the rows hold, each
// row whole and the record of every conversation taken, counts against the
// read's cap on rows' memory (here scaled down to 64 MiB), not their text
// alone, which is a third of it: the read ends too large with its growth
// within the cap and the little a streamed read of small records holds
// beside it.
TEST(ChatMemoryBounds, TinyConversationsEndWithinTheRowsCap) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory counts in the peak";
#endif
    constexpr uint64_t kCap = 64 * kMiB;
    constexpr uint64_t kAround = 16 * kMiB;  // what the read holds beside its rows
    std::string pattern = (fs::temp_directory_path() / "vt-chat-tiny-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Child child = startChild(pattern, [](const fs::path& folder) {
        const std::string tiny =
            R"({"mapping":{"a":{"message":{"author":{"role":"user"},"content":{"content_type":"text","parts":["x"]}}}}})";
        std::string thousand;
        for (int i = 0; i < 1000; ++i) thousand += "," + tiny;
        writeZip(folder / "export.zip", {{"conversations.json", {{"[" + tiny}, {thousand, 250}, {"]"}}}});
        ChatFile file;
        file.name = u"export.zip";
        file.path = folder / "export.zip";
        testing::restartPeakCount();
        const long before = testing::peakKilobytes();
        const ChatRead read =
            ChatExportReader(ChatParserSet::standard(), ChatReadCeiling(ChatReadCeiling::kShare, kCap)).read({file});
        const long peak = std::max(0L, testing::peakKilobytes() - before) * 1024;
        return std::to_string(peak) + "\t" + std::to_string(fs::file_size(file.path)) + "\t" +
               read.error.value_or(std::to_string(read.rows ? read.rows->size() : 0) + " rows");
    });
    std::istringstream line(collect(child));
    uint64_t peak = 0;
    uint64_t archive = 0;
    std::string error;
    ASSERT_TRUE(line >> peak >> archive) << "the child died";
    std::getline(line >> std::ws, error);
    std::printf("tiny conversations: archive %.1f MiB, peak %.1f MiB, cap %.1f MiB: %s\n", archive / double(kMiB),
                peak / double(kMiB), kCap / double(kMiB), error.c_str());
    EXPECT_EQ(error, "export.zip is too large to read.");
    EXPECT_LT(peak, kCap + kAround + 4 * archive) << peak / kMiB << " MiB";
}

// An archive whose one entry passes the cap on rows' memory is too large to
// read as a whole, whatever its other entries hold and in either order: that
// entry's rows going must not hide that the cap was passed, leaving the
// other entries' rows as if the archive held no more.
TEST(ChatMemoryBounds, AnEntryPastTheRowsCapMakesItsArchiveTooLarge) {
    const std::string tiny =
        R"({"mapping":{"a":{"message":{"author":{"role":"user"},"content":{"content_type":"text","parts":["x"]}}}}})";
    std::string many = "[" + tiny;
    for (int i = 0; i < 20000; ++i) many += "," + tiny;
    const Pieces small{{"[" + tiny + "," + tiny + "," + tiny + "]"}};
    const Pieces large{{many + "]"}};
    std::string pattern = (fs::temp_directory_path() / "vt-chat-rows-cap-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const std::vector<std::vector<std::pair<std::string, Pieces>>> orders = {
        {{"a/conversations.json", small}, {"b/conversations.json", large}},
        {{"b/conversations.json", large}, {"a/conversations.json", small}},
    };
    for (size_t k = 0; k < orders.size(); ++k) {
        writeZip(folder / "export.zip", orders[k]);
        ChatFile file;
        file.name = u"export.zip";
        file.path = folder / "export.zip";
        const ChatRead read =
            ChatExportReader(ChatParserSet::standard(), ChatReadCeiling(ChatReadCeiling::kShare, kMiB)).read({file});
        EXPECT_EQ(read.error.value_or(std::to_string(read.rows ? read.rows->size() : 0) + " rows"),
                  "export.zip is too large to read.")
            << "order " << k;
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vt
