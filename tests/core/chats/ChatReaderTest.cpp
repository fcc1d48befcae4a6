// The reader's folder walk, payload rules and texts, on real temporary folders.

#include "FakeChatParsers.h"
#include "TestZip.h"

#include "chats/ChatReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace vt {
namespace {

namespace fs = std::filesystem;

const std::string kChat = testing::fakeExport(
    "chatgpt", R"({"id":"c1","title":"One","updated":"2024-05-01T10:00:00Z","messages":[{"role":"user","text":"hi"}]})");

class ChatReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vt-chat-reader-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path write(const fs::path& relative, const std::string& content = "{}") {
        fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::vector<std::string> names(const ChatReader::Walk& walk) {
        std::vector<std::string> out;
        for (const auto& p : walk.files) out.push_back(p.lexically_relative(root_).string());
        return out;
    }

    ChatRead read(const std::vector<fs::path>& locations) { return ChatReader(testing::fakeParsers()).read(locations); }

    fs::path root_;
};

TEST_F(ChatReaderTest, FileNameFilter) {
    struct Case {
        const char* name;
        bool useful;
    };
    const Case cases[] = {
        {"conversations.json", true}, {"Export.ZIP", true},      {"chat.md", true},
        {"chat.Markdown", true},      {"MyActivity.HTML", true}, {"myactivity.htm", true},
        {"Activity.html", false},     {"MyActivity.html.bak", false}, {"notes.txt", false},
        {"image.png", false},         {"json", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ChatReader::isUseful(c.name), c.useful) << c.name;
}

TEST_F(ChatReaderTest, WalkSortsSkipsAppleDoubleAndStopsAtDepthFour) {
    write("drop/b.json");
    write("drop/a.json");
    write("drop/._a.json");
    write("drop/MyActivity.HTML", "<html>");
    write("drop/Activity.html");
    write("drop/MyActivity.html.bak");
    write("drop/d1/d2/d3/deep.json");
    write("drop/d1/d2/d3/d4/too-deep.json");
    ChatReader::Walk walk = ChatReader::files({root_ / "drop"});
    EXPECT_EQ(names(walk), (std::vector<std::string>{"drop/MyActivity.HTML", "drop/a.json", "drop/b.json",
                                                     "drop/d1/d2/d3/deep.json"}));
    EXPECT_TRUE(walk.incomplete);

    ChatReader::Walk alone = ChatReader::files({write("._alone.json")});
    EXPECT_TRUE(alone.files.empty());
    EXPECT_FALSE(alone.incomplete);
}

TEST_F(ChatReaderTest, WalkStopsAfterTwoThousandEntries) {
    fs::create_directories(root_ / "big");
    for (int i = 0; i < 2500; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "big/%04d.json", i);
        write(name, "{}");
    }
    ChatReader::Walk walk = ChatReader::files({root_ / "big"});
    EXPECT_TRUE(walk.incomplete);
    ASSERT_EQ(walk.files.size(), 1999u);  // the folder itself is the first visited entry
    EXPECT_EQ(walk.files.back().filename(), "1998.json");

    ChatRead result = read({root_ / "big"});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.note, ChatReader::kCutOffNote);
}

TEST_F(ChatReaderTest, NothingUsefulDropped) {
    write("pics/a.png");
    ChatRead folder = read({root_ / "pics"});
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.error, "There are no .zip, .json or .md files in what you dropped.");
    EXPECT_FALSE(folder.rows);
    EXPECT_FALSE(folder.note);
    EXPECT_FALSE(folder.links);

    ChatRead file = read({root_ / "pics/a.png"});
    EXPECT_EQ(file.error, "Choose the ZIP from the app's data export, or the .json or .md files inside it.");

    write("deep/d1/d2/d3/d4/x.json");
    ChatRead deep = read({root_ / "deep"});
    EXPECT_EQ(deep.error, std::string("There are no .zip, .json or .md files in what you dropped. ") +
                              ChatReader::kCutOffNote);
}

TEST_F(ChatReaderTest, PayloadRules) {
    fs::path chat = write("drop/conversations.json", kChat);
    // Dropped twice (alone and inside its folder): read twice.
    ChatRead twice = read({chat, root_ / "drop"});
    ASSERT_TRUE(twice.ok) << twice.error.value_or("");
    ASSERT_EQ(twice.rows->size(), 2u);
    EXPECT_EQ((*twice.rows)[0].key, "0:c1");
    EXPECT_EQ((*twice.rows)[1].key, "1:c1");

    // Upper-case ZIP extension travels as bytes.
    ChatRead zip = read({write("Export.ZIP", "not a zip")});
    EXPECT_EQ(zip.error, "Export.ZIP isn't a readable ZIP file.");

    // Invalid UTF-8 becomes U+FFFD.
    std::string broken = testing::fakeExport("chatgpt", "{\"id\":\"b\",\"title\":\"a\xFF\xC3z\",\"messages\":[{\"text\":\"x\"}]}");
    ChatRead decoded = read({write("broken.json", broken)});
    ASSERT_TRUE(decoded.ok) << decoded.error.value_or("");
    EXPECT_EQ(decoded.rows->front().title, "a\xEF\xBF\xBD\xEF\xBF\xBDz");
}

TEST_F(ChatReaderTest, ZipOnDiskIsReadInPlace) {
    std::string zipBytes = testing::makeZip({{"export/", ""}, {"export/conversations.json", kChat}});
    ChatRead result = read({write("Export.Zip", zipBytes)});
    ASSERT_TRUE(result.ok) << result.error.value_or("");
    ASSERT_EQ(result.rows->size(), 1u);
    EXPECT_EQ(result.rows->front().key, "0:c1");
}

TEST_F(ChatReaderTest, CutOffNoteLeadsTheRemarks) {
    write("drop/d1/d2/d3/d4/x.json");
    write("drop/conversations.json", kChat);
    write("drop/user.json", "{}");
    ChatRead result = read({root_ / "drop"});
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.note, std::string(ChatReader::kCutOffNote) + " Left out user.json: it holds no conversations.");
}

TEST_F(ChatReaderTest, SymbolicLinksToFoldersAndSpecialFilesAreNotEntered) {
    write("outside/secret.json", kChat);
    fs::create_directories(root_ / "drop");
    fs::create_directory_symlink(root_ / "outside", root_ / "drop/linked");
    fs::create_symlink(root_ / "outside/secret.json", root_ / "drop/file-link.json");
    ASSERT_EQ(::mkfifo((root_ / "drop/pipe.json").c_str(), 0600), 0);
    ChatReader::Walk walk = ChatReader::files({root_ / "drop"});
    EXPECT_EQ(names(walk), std::vector<std::string>{"drop/file-link.json"});
    ChatRead result = read({root_ / "drop"});
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.rows->size(), 1u);
}

TEST(ChatReaderGuides, FiveGuidesInOrder) {
    auto guides = ChatReader().guides();
    std::vector<std::string> platforms, labels;
    for (const auto& g : guides) {
        platforms.push_back(g.platform);
        labels.push_back(g.label);
    }
    EXPECT_EQ(platforms, (std::vector<std::string>{"claude_chat", "chatgpt", "gemini", "grok", "deepseek"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"Claude", "ChatGPT", "Gemini", "Grok", "DeepSeek"}));
    EXPECT_EQ(guides[0].steps.size(), 4u);
    EXPECT_EQ(guides[0].steps[0], "In the browser where you're signed in to claude.ai (web or desktop app, not mobile), "
                                  "open Settings \xE2\x86\x92 Privacy and click Export data.");
    EXPECT_FALSE(guides[3].guide);
    EXPECT_EQ(guides[3].open.label, "Open xAI's account data page");
}

}  // namespace
}  // namespace vt
