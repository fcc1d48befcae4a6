// Whole reads through the standard parsers: every real export sample under the
// shared fixtures, and small DeepSeek and Gemini exports written from the shapes
// those platforms use (no real samples of theirs are kept).

#include "ParserTestSupport.h"

#include "chats/ChatExportReader.h"
#include "chats/ChatFile.h"
#include "chats/ChatReader.h"
#include "support/RealFixtures.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <map>

namespace vt {
namespace {

namespace fs = std::filesystem;
using parsertest::u16;

const fs::path kReal = test::realFixtures();

// Searches all levels below the folder and throws if the folder does not exist. Directory order is
// unspecified, so the list is sorted to be the same on each machine.
std::vector<fs::path> jsonFilesUnder(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Messages per conversation id, as counted by hand in each file.
struct Expected {
    // Relative to the root of the real fixtures.
    const char* file;
    const char* platform;
    // Keyed by the bare conversation id, without the prefix that row keys carry. Conversations
    // expected to be left out are not listed.
    std::map<std::string, int64_t> messages;
    // Null means that the read must produce no note at all.
    const char* note;
};

TEST(RealExports, EveryFileReadsIntoRowsWithTheMessagesItHolds) {
    VT_REQUIRE_REAL_FIXTURES();
    const Expected expected[] = {
        // Active branch of 8 nodes: a hidden system node and 3 user + 3 assistant turns on the current branch.
        {"chatgpt/librechat/chatgpt-tree.json", "chatgpt", {{"d5dc5307-6807-41a0-8b04-4acee626eeb7", 6}}, nullptr},
        // 13 nodes: system and user context nodes are hidden, 5 user + 5 assistant turns remain.
        {"chatgpt/openwebui-importer/gpt_example.json", "chatgpt", {{"6857150a-cd20-800f-a5f7-d2404f94b935", 10}}, nullptr},
        // 85 conversations; only the last keeps its texts (5 questions, 5 answers), the rest are blank.
        {"claude_export/openwebui-importer/claude_example.json", "claude_chat",
         {{"76a904ac-7838-4a01-9e91-020411c40566", 10}}, "Left out 84 conversations with no messages."},
        {"claude_export/openwebui-importer/claude_thinking_example.json", "claude_chat",
         {{"11111111-2222-3333-4444-555555555555", 2}}, nullptr},
        // 10 responses without ids the reader knows: list order, then time order.
        {"grok/openwebui-importer/grok_example.json", "grok", {{"9592deb7-27bc-4359-abb5-0967736999e9", 10}}, nullptr},
    };
    std::vector<fs::path> seen;
    for (const char* folder : {"chatgpt", "claude_export", "grok"}) {
        for (const auto& file : jsonFilesUnder(kReal / folder)) seen.push_back(file);
    }
    // Compares the number of files found with the number of rows above, so a sample cannot be
    // added to these folders without an expected count.
    ASSERT_EQ(seen.size(), std::size(expected)) << "a fixture was added: count its messages here";

    for (const auto& e : expected) {
        ChatRead read = ChatReader().read({kReal / e.file});
        // These checks must be fatal: the lines below dereference read.rows.
        ASSERT_TRUE(read.ok) << e.file << ": " << read.error.value_or("");
        ASSERT_TRUE(read.rows) << e.file;
        // Together with the lookup of each row's id below, this catches both an extra conversation
        // and a missing one.
        ASSERT_EQ(read.rows->size(), e.messages.size()) << e.file;
        for (const auto& row : *read.rows) {
            EXPECT_EQ(row.platform, e.platform) << e.file;
            // Takes what follows the first colon, so "0:d1" gives "d1". Without a colon find()
            // returns npos, and adding 1 wraps to 0, which leaves the whole key.
            std::string id = row.key.substr(row.key.find(':') + 1);
            // Stops here on an unknown id, because at() below would throw.
            ASSERT_TRUE(e.messages.count(id)) << e.file << " " << row.key;
            EXPECT_EQ(row.stats.messages, e.messages.at(id)) << e.file << " " << row.key;
            // Holds because each sample consists of question and answer pairs: 10 messages are 5
            // user turns. A sample with a different rhythm would need this check changed.
            EXPECT_EQ(row.stats.userTurns * 2, row.stats.messages) << e.file;
            EXPECT_GT(row.stats.chars, 0) << e.file;
        }
        EXPECT_EQ(read.note, e.note ? std::optional<std::string>(e.note) : std::nullopt) << e.file;
    }
}

TEST(RealExports, ChatGptBranchAndClaudeThinkingByHand) {
    VT_REQUIRE_REAL_FIXTURES();
    ChatRead tree = ChatReader().read({kReal / "chatgpt/librechat/chatgpt-tree.json"});
    // A failed read has no rows; value_or turns that into a size of 0 and a clean failure before
    // front() is reached.
    ASSERT_EQ(tree.rows.value_or(std::vector<ChatRow>{}).size(), 1u);
    EXPECT_EQ(tree.rows->front().title, "Assist user with summary");
    EXPECT_EQ(tree.rows->front().preview, "hi there");
    EXPECT_NE(tree.rows->front().jsonl.find("tell me a joke"), std::string::npos);

    ChatRead thinking = ChatReader().read({kReal / "claude_export/openwebui-importer/claude_thinking_example.json"});
    ASSERT_EQ(thinking.rows.value_or(std::vector<ChatRow>{}).size(), 1u);
    // One string covers both items, so it also checks that the thinking comes before the reply and
    // that nothing stands between them.
    EXPECT_NE(thinking.rows->front().jsonl.find(
                  R"({"type":"thinking","thinking":"The user asked for a greeting. I should respond warmly and invite further conversation."},{"type":"text","text":"Hello there! It's great to hear from you."})"),
              std::string::npos);
}

// Builds a zip archive in memory with libzip and returns its bytes, so that tests need no file on
// disk. Each pair is an entry's path and its content.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty growable buffer that the archive will be written to; ZIP_TRUNCATE then starts a new
    // archive instead of looking for one in it.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // zip_close() drops the archive's reference to the buffer. This extra reference keeps the
    // buffer alive so that the finished bytes can be read back.
    zip_source_keep(buffer);
    for (const auto& [name, text] : entries) {
        // The final 0 means that libzip neither copies nor frees the text. It reads it when the
        // archive is closed, so `entries` must stay alive until then.
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        // On success the archive takes over the source, which is why it is not freed here.
        zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    // Entries are compressed and written at this point; before it the buffer holds no archive.
    zip_close(archive);
    zip_source_open(buffer);
    // The size is found by seeking to the end and asking for the position; the seek back is needed
    // before reading.
    zip_source_seek(buffer, 0, SEEK_END);
    auto size = static_cast<size_t>(zip_source_tell(buffer));
    zip_source_seek(buffer, 0, SEEK_SET);
    std::string bytes(size, '\0');
    zip_source_read(buffer, bytes.data(), size);
    zip_source_close(buffer);
    // Releases the reference taken by zip_source_keep().
    zip_source_free(buffer);
    return bytes;
}

TEST(WrittenExports, DeepSeekZipWithBothTreeForms) {
    // The bulk export: conversations.json (mapping form) beside user.json.
    const std::string conversations = R"([
      {"id":"d1","title":"Sorting","inserted_at":"2025-02-01T09:00:00.000+08:00","updated_at":"2025-02-01T09:05:00.000+08:00",
       "mapping":{
        "root":{"id":"root","parent":null,"children":["1"],"message":null},
        "1":{"id":"1","parent":"root","children":["2","3"],"message":{"files":[],"model":"deepseek-chat","inserted_at":"2025-02-01T09:00:00.000+08:00",
             "fragments":[{"type":"REQUEST","content":"How do I sort a list?"}]}},
        "2":{"id":"2","parent":"1","children":[],"message":{"files":[],"model":"deepseek-chat","inserted_at":"2025-02-01T09:01:00.000+08:00",
             "fragments":[{"type":"RESPONSE","content":"Use sorted()."}]}},
        "3":{"id":"3","parent":"1","children":[],"message":{"files":[],"model":"deepseek-reasoner","inserted_at":"2025-02-01T09:02:00.000+08:00",
             "fragments":[{"type":"THINK","content":"They want Python.","elapsed_secs":3},{"type":"SEARCH","results":[]},{"type":"RESPONSE","content":"Call list.sort()."}]}}}},
      {"id":"d2","title":"","inserted_at":"2025-02-02T09:00:00.000+08:00","updated_at":"2025-02-02T09:00:00.000+08:00",
       "mapping":{"root":{"id":"root","parent":null,"children":[],"message":null}}}])";
    // The other form: one session object instead of an array, a flat list linked by parent_id,
    // numeric ids, and times as whole seconds instead of text with an offset.
    const std::string share = R"({"chat_session":{"id":"s1","title":"Shared","inserted_at":1738400000,"updated_at":1738400100},
       "current_message_id":2,
       "chat_messages":[{"message_id":1,"parent_id":null,"role":"USER","inserted_at":1738400000,"fragments":[{"type":"REQUEST","content":"Hello"}]},
                        {"message_id":2,"parent_id":1,"role":"ASSISTANT","model":"deepseek-chat","inserted_at":1738400050,"fragments":[{"type":"RESPONSE","content":"Hi!"}]}]})";
    // user.json is a neighbour that holds no chats, so the reader has to pick the right entry from
    // the archive.
    std::string zip = zipOf({{"conversations.json", conversations}, {"user.json", R"({"user_id":"u","email":"e"})"}});

    // An archive goes in as bytes, the third field, with the text left empty; the share below is
    // passed the other way round, as text without bytes.
    ChatRead read = ChatExportReader().read({ChatFile{u"deepseek_data.zip", {}, zip}});
    ASSERT_TRUE(read.ok) << read.error.value_or("");
    ASSERT_EQ(read.rows->size(), 1u);
    const ChatRow& row = read.rows->front();
    EXPECT_EQ(row.key, "0:d1");
    EXPECT_EQ(row.platform, "deepseek");
    // 09:05 at an offset of +08:00 is 01:05 UTC.
    EXPECT_EQ(row.updatedAt, "2025-02-01T01:05:00.000Z");
    // The question has 21 characters and the chosen reply 17. The thinking text and the rejected
    // answer are not counted.
    EXPECT_EQ(row.stats, (ChatRow::Stats{2, 1, 0, 21 + 17}));
    EXPECT_EQ(row.filename, "deepseek-sorting-d1.jsonl");
    // The SEARCH fragment would stand between the two items, so this string also shows that it was
    // dropped.
    EXPECT_NE(row.jsonl.find(R"("message":{"role":"assistant","model":"deepseek-reasoner","content":[{"type":"thinking","thinking":"They want Python."},{"type":"text","text":"Call list.sort()."}]})"),
              std::string::npos);
    EXPECT_EQ(read.note, "Left out 1 conversation with no messages.");

    // Both messages lie on the path to current message 2, so both are kept.
    ChatRead shared = ChatExportReader().read({ChatFile{u"share.json", u16(share), {}}});
    ASSERT_TRUE(shared.ok) << shared.error.value_or("");
    ASSERT_EQ(shared.rows->size(), 1u);
    EXPECT_EQ(shared.rows->front().key, "0:s1");
    EXPECT_EQ(shared.rows->front().title, "Shared");
    EXPECT_EQ(shared.rows->front().stats.messages, 2);
}

TEST(WrittenExports, GeminiTakeoutZipInBothForms) {
    // The two prompts are 10 minutes apart and fall into one conversation; the Search record must
    // be ignored.
    const std::string json = R"([
      {"header":"Gemini Apps","title":"Prompted Plan a picnic","time":"2025-03-01T12:00:00.000Z","products":["Gemini Apps"],
       "safeHtmlItem":[{"html":"<p>Bring <b>bread</b> &amp; fruit.</p><ul><li>Blanket</li><li>Water</li></ul>"}]},
      {"header":"Gemini Apps","title":"Prompted What about rain?","time":"2025-03-01T12:10:00.000Z","products":["Gemini Apps"]},
      {"header":"Search","title":"Searched for parks","time":"2025-03-01T12:11:00.000Z","products":["Search"]}])";
    const std::string html =
        "<html><body><div class=\"mdl-grid\"><div class=\"outer-cell mdl-cell mdl-cell--12-col mdl-shadow--2dp\">"
        "<div class=\"mdl-grid\"><div class=\"header-cell mdl-cell mdl-cell--12-col\"><p class=\"mdl-typography--title\">"
        "Gemini Apps<br></p></div><div class=\"content-cell mdl-cell mdl-cell--6-col mdl-typography--body-1\">"
        "Prompted Plan a picnic<br>Mar 1, 2025, 12:00:00\u202fPM UTC<br><p>Bring bread.</p></div>"
        "<div class=\"content-cell mdl-cell mdl-cell--6-col mdl-typography--body-1 mdl-typography--text-right\"></div>"
        "</div></div></div></body></html>";

    ChatRead fromJson = ChatExportReader().read(
        {ChatFile{u"takeout.zip", {}, zipOf({{"Takeout/My Activity/Gemini Apps/MyActivity.json", json}})}});
    ASSERT_TRUE(fromJson.ok) << fromJson.error.value_or("");
    ASSERT_EQ(fromJson.rows->size(), 1u);
    EXPECT_EQ(fromJson.rows->front().title, "Plan a picnic");
    // Two prompts and one answer. The characters are 13 for the first prompt, 39 for the answer
    // after its HTML became text, and 16 for the second prompt, with the line breaks and list
    // dashes counted.
    EXPECT_EQ(fromJson.rows->front().stats, (ChatRow::Stats{3, 2, 0, 13 + 39 + 16}));
    EXPECT_NE(fromJson.rows->front().jsonl.find(R"("text":"Bring bread & fruit.\n\n- Blanket\n- Water")"), std::string::npos);

    // The same reader must tell this form from the JSON one. The record has a prompt and an
    // answer, hence two messages, and 12:00:00 PM UTC is noon.
    ChatRead fromHtml = ChatExportReader().read(
        {ChatFile{u"takeout.zip", {}, zipOf({{"Takeout/My Activity/Gemini Apps/MyActivity.html", html}})}});
    ASSERT_TRUE(fromHtml.ok) << fromHtml.error.value_or("");
    ASSERT_EQ(fromHtml.rows->size(), 1u);
    EXPECT_EQ(fromHtml.rows->front().stats.messages, 2);
    EXPECT_EQ(fromHtml.rows->front().updatedAt, "2025-03-01T12:00:00.000Z");
    EXPECT_NE(fromHtml.rows->front().jsonl.find(R"("exported_from":"gemini_takeout_activity_html")"), std::string::npos);
}

TEST(WrittenExports, ClaudeLinkListReachesTheResult) {
    ChatRead read = ChatExportReader().read({ChatFile{
        u"manifest-2025.json",
        u16(R"({"created_at":"2099-01-01T00:00:00Z","data_files":[{"export_url":"https://evil.test\\@claude.ai/x","category":"conversations","filename":"a.zip"},{"export_url":"https://claude.ai/export/x?t=1","category":"conversations","filename":"b.zip"}]})"),
        {}}});
    // No chats were read, so ok is false, yet the links are still filled in. Only the entry whose
    // host really is claude.ai may appear among them.
    EXPECT_FALSE(read.ok);
    ASSERT_TRUE(read.links);
    EXPECT_EQ(*read.links, (std::vector<ChatRead::Link>{{"b.zip", "https://claude.ai/export/x?t=1"}}));
}

}  // namespace
}  // namespace vt
