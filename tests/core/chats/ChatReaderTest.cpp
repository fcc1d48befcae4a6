// The reader's folder walk, payload rules and texts, on real temporary folders.

#include "FakeChatParsers.h"
#include "TestZip.h"
#include "core/PeakMemory.h"

#include "chats/ChatReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace vt {
namespace {

namespace fs = std::filesystem;

// A one-conversation export shared by most of the tests below. Its id c1 shows up in row keys such
// as "0:c1", where the number in front is the conversation's position in the order found.
const std::string kChat = testing::fakeExport(
    "chatgpt", R"({"id":"c1","title":"One","updated":"2024-05-01T10:00:00Z","messages":[{"role":"user","text":"hi"}]})");

// Gives every test its own empty folder on the real file system, so links, pipes and sparse files
// behave as they would for a user. Paths passed to the helpers are taken relative to root_.
class ChatReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string, and root_ may be set only after the call succeeds.
        std::string pattern = (fs::temp_directory_path() / "vt-chat-reader-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        // The error_code overload doesn't throw, so a failed cleanup can't turn a passing test
        // into a failing one. remove_all deletes symbolic links themselves and doesn't follow
        // them.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Creates the missing parent folders, writes the bytes unchanged and returns the full path, so
    // a call can be passed straight to read(). An absolute path replaces root_ in the join, which
    // lets callers pass a path already built from root_.
    fs::path write(const fs::path& relative, const std::string& content = "{}") {
        fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Strips the random folder name so expected lists can be literal, and keeps the walk's order
    // so that sorting is tested too. The path is shortened lexically, without resolving links, so
    // a file reached through a link still shows the link's name.
    std::vector<std::string> names(const ChatReader::Walk& walk) {
        std::vector<std::string> out;
        for (const auto& p : walk.files) out.push_back(p.lexically_relative(root_).string());
        return out;
    }

    // Reads with the fake parsers, which understand the fakeExport format. The memory-bound test
    // builds a default ChatReader instead.
    ChatRead read(const std::vector<fs::path>& locations) { return ChatReader(testing::fakeParsers()).read(locations); }

    fs::path root_;
};

// Names alone decide here; no file is created. Case is ignored, just the last extension counts
// ("MyActivity.html.bak" is a .bak), an HTML file needs the stem MyActivity, and a bare "json"
// without a dot has no extension.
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

// Depth counts from the dropped folder as 0: d1 is 1, d2 is 2, d3 is 3, so deep.json sits at 4 and
// is listed, while too-deep.json would be at 5 and is left out.
TEST_F(ChatReaderTest, WalkSortsSkipsAppleDoubleAndStopsAtDepthFour) {
    // b.json is written before a.json, so creation order can't pass for sorting. The expected
    // order is by character code, which puts the capital M of MyActivity before the lower-case a.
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
    // Set because something lay below the depth limit. Skipping unwanted names doesn't set it, as
    // the lone "._" file below shows.
    EXPECT_TRUE(walk.incomplete);

    // The "._" rule also holds for a file dropped directly, not just for one met inside a folder.
    ChatReader::Walk alone = ChatReader::files({write("._alone.json")});
    EXPECT_TRUE(alone.files.empty());
    EXPECT_FALSE(alone.incomplete);
}

TEST_F(ChatReaderTest, WalkStopsAfterTwoThousandEntries) {
    fs::create_directories(root_ / "big");
    for (int i = 0; i < 2500; ++i) {
        char name[32];
        // Four padded digits make name order equal number order, so the last file kept tells
        // exactly where the walk stopped.
        std::snprintf(name, sizeof name, "big/%04d.json", i);
        write(name, "{}");
    }
    ChatReader::Walk walk = ChatReader::files({root_ / "big"});
    EXPECT_TRUE(walk.incomplete);
    ASSERT_EQ(walk.files.size(), 1999u);  // the folder itself is the first visited entry
    // A directory lists its entries in no set order, so ending at 1998 means the names were sorted
    // before the limit was applied. Limiting first and sorting afterwards would keep an arbitrary
    // 1999 files.
    EXPECT_EQ(walk.files.back().filename(), "1998.json");

    // Every file holds just "{}", so there is no conversation to show and the read fails, but the
    // note must still say that the walk was cut off.
    ChatRead result = read({root_ / "big"});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.note, ChatReader::kCutOffNote);
}

// A folder and a single file get different sentences, and a failed read leaves rows, note and
// links unset instead of empty.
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

    // x.json lies at depth 5 and is never reached. With nothing else to read, the cut-off sentence
    // is appended to the error after a space.
    write("deep/d1/d2/d3/d4/x.json");
    ChatRead deep = read({root_ / "deep"});
    EXPECT_EQ(deep.error, std::string("There are no .zip, .json or .md files in what you dropped. ") +
                              ChatReader::kCutOffNote);
}

TEST_F(ChatReaderTest, PayloadRules) {
    fs::path chat = write("drop/conversations.json", kChat);
    // Dropped twice (alone and inside its folder): read twice.
    ChatRead twice = read({chat, root_ / "drop"});
    // Stops the test before rows is dereferenced, since a failed read leaves it unset. The
    // streamed error says why the read failed.
    ASSERT_TRUE(twice.ok) << twice.error.value_or("");
    ASSERT_EQ(twice.rows->size(), 2u);
    // Both copies carry the id c1. The running number in front keeps the keys distinct, so the
    // second copy neither replaces nor merges with the first.
    EXPECT_EQ((*twice.rows)[0].key, "0:c1");
    EXPECT_EQ((*twice.rows)[1].key, "1:c1");

    // Upper-case ZIP extension travels as bytes.
    ChatRead zip = read({write("Export.ZIP", "not a zip")});
    EXPECT_EQ(zip.error, "Export.ZIP isn't a readable ZIP file.");

    // A name that is only ".zip" has no extension: it goes over as text, which
    // never opens as an archive, even when the bytes are one.
    std::string zipBytes = testing::makeZip({{"conversations.json", kChat}});
    fs::path hidden = write("only/.zip", zipBytes);
    EXPECT_EQ(read({hidden}).error, ".zip isn't a readable ZIP file.");
    EXPECT_EQ(read({write("upper/.ZIP", zipBytes)}).error, ".ZIP isn't a readable ZIP file.");
    // The opposite case: the extension is right but there are no bytes, and the sentence is the
    // same.
    EXPECT_EQ(read({write("empty/e.zip", "")}).error, "e.zip isn't a readable ZIP file.");
    ChatRead named = read({write("named/a.zip", zipBytes)});
    EXPECT_TRUE(named.ok) << named.error.value_or("");

    // Invalid UTF-8 becomes U+FFFD.
    std::string broken = testing::fakeExport("chatgpt", "{\"id\":\"b\",\"title\":\"a\xFF\xC3z\",\"messages\":[{\"text\":\"x\"}]}");
    ChatRead decoded = read({write("broken.json", broken)});
    ASSERT_TRUE(decoded.ok) << decoded.error.value_or("");
    EXPECT_EQ(decoded.rows->front().title, "a\xEF\xBF\xBD\xEF\xBF\xBDz");
}

TEST_F(ChatReaderTest, ZipOnDiskIsReadInPlace) {
    // The archive has a bare folder entry and keeps its export one level down. The folder entry
    // must yield neither a row nor an error, and the mixed-case "Zip" still counts as the
    // extension.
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
    // The sentences are joined by single spaces with the cut-off first. x.json isn't named,
    // because the walk never got to it, while user.json was read and found to hold no
    // conversations.
    EXPECT_EQ(result.note, std::string(ChatReader::kCutOffNote) + " Left out user.json: it holds no conversations.");
}

// A file too large to read beside others that read is named for its size in
// the note, not as one without conversations.
TEST_F(ChatReaderTest, TooLargeFileBesideOthersIsNamedForItsSize) {
    // Two bytes per value give about two million numbers in 4 MiB. The closing "0]}" follows the
    // last comma, so the JSON is valid and the file is turned down for its size, not its syntax.
    std::string zeros = R"({"x":[)";
    while (zeros.size() < (size_t{4} << 20)) zeros += "0,";
    write("drop/conversations.json", kChat);
    write("drop/user.json", "{}");
    write("drop/zeros.json", zeros + "0]}");
    ChatRead result = read({root_ / "drop"});
    ASSERT_TRUE(result.ok) << result.error.value_or("");
    EXPECT_EQ(result.rows->size(), 1u);
    // Each file left out gets its own reason, and the remarks follow the sorted file order:
    // user.json, then zeros.json.
    EXPECT_EQ(result.note,
              "Left out user.json: it holds no conversations. Left out zeros.json: it is too large to read.");
}

// Inside a dropped folder a link to a file is listed, while a link to a folder and a named pipe
// are not. Following folder links could lead out of the drop or round in circles, and opening a
// pipe that has no writer would block.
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
    // The same chat can be reached through both links, so a single row confirms that the folder
    // link wasn't entered.
    EXPECT_EQ(result.rows->size(), 1u);
}

TEST_F(ChatReaderTest, DroppedLinkToAFolderIsFollowedButNotLinksInside) {
    write("real/conversations.json", kChat);
    write("outside/secret.json", kChat);
    fs::create_directory_symlink(root_ / "outside", root_ / "real/linked");
    fs::create_directory_symlink(root_ / "real", root_ / "dropped-link");
    ChatReader::Walk walk = ChatReader::files({root_ / "dropped-link"});
    // The path keeps the name the user dropped and isn't resolved to "real/conversations.json".
    EXPECT_EQ(names(walk), std::vector<std::string>{"dropped-link/conversations.json"});
    ChatRead result = read({root_ / "dropped-link"});
    ASSERT_TRUE(result.ok) << result.error.value_or("");
    // Entering the inner link would add the copy in outside/ and make two rows.
    EXPECT_EQ(result.rows->size(), 1u);

    // A dropped link to an empty folder gets the folder sentence.
    fs::create_directories(root_ / "empty");
    fs::create_directory_symlink(root_ / "empty", root_ / "empty-link");
    EXPECT_EQ(read({root_ / "empty-link"}).error, "There are no .zip, .json or .md files in what you dropped.");
}

// A small file of many tiny values would take dozens of times its size once
// parsed; the read fails with the too-large sentence instead, and stays under
// 64 MB + 4 times the largest entry, in a ZIP or alone.
TEST_F(ChatReaderTest, HostileExportsStayWithinTheMemoryBound) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory, so the peak says nothing here";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's shadow memory counts in the peak";
#endif
    constexpr size_t kEntryBytes = 8 * 1024 * 1024;
    std::string json = R"({"x":[)";
    json.reserve(kEntryBytes + 16);
    while (json.size() < kEntryBytes) json += "0,";
    json += "0]}";
    // The same JSON goes into an archive and into a plain file, so both ways of reading meet
    // identical values and must fail with the same sentence.
    const fs::path zip = write("hostile.zip", testing::makeZip({{"conversations.json", json}}));
    const fs::path alone = write("conversations.json", json);
    json = std::string();
    struct Case {
        fs::path file;
        std::string error;
    };
    const Case cases[] = {
        {zip, "hostile.zip is too large to read."},
        {alone, "conversations.json is too large to read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        // The baseline is taken after the inputs are built and again for each case. Otherwise an
        // earlier, higher peak would hide what this read adds.
        testing::restartPeakCount();
        const long before = testing::peakKilobytes();
        // Uses the default parsers, so the bound is measured on real parsing and not on the
        // fixture's fakes.
        const ChatRead result = ChatReader().read({c.file});
        const long grown = testing::peakKilobytes() - before;
        EXPECT_FALSE(result.ok);
        if (!c.error.empty()) {
            EXPECT_EQ(result.error, c.error);
        }
        // Without a positive baseline there is nothing to measure against, and just the error text
        // is checked. With one, growth is converted from kilobytes and must stay below 64 MiB + 4
        // * 8 MiB = 96 MiB.
        if (before > 0) {
            EXPECT_LT(grown * 1024, static_cast<long>(64 * 1024 * 1024 + 4 * kEntryBytes)) << grown << " KB";
        }
    }
}

// A hidden file named ".zip" goes over as text, which never opens as an
// archive: it fails as no readable ZIP without its bytes being read, within
// the read's budget however large it is, and the folder's other files read.
TEST_F(ChatReaderTest, AHiddenZipIsNeverReadWhole) {
    // 1 GiB and 64 GiB. Both are far above the 64 MiB allowed below, so reading either file whole
    // into memory would break the limit.
    const std::vector<uint64_t> sizes = {uint64_t{1} << 30, uint64_t{64} << 30};
    for (const uint64_t size : sizes) {
        SCOPED_TRACE(size);
        // The size is part of the folder name, so the second round doesn't find the files of the
        // first.
        const fs::path folder = root_ / ("drop-" + std::to_string(size));
        write(folder / "conversations.json", kChat);
        const fs::path hidden = write(folder / ".zip", "");
        // Extending an empty file with truncate leaves a hole that reads as zeros. Where the file
        // system supports sparse files, even 64 GiB takes almost no disk space.
        ASSERT_EQ(::truncate(hidden.c_str(), static_cast<off_t>(size)), 0);
        testing::restartPeakCount();
        // Unused in sanitizer builds, where the comparison at the end of the loop is compiled out;
        // the rows and the note are still checked there.
        [[maybe_unused]] const long before = testing::peakKilobytes();
        const ChatRead result = read({folder});
        [[maybe_unused]] const long grown = testing::peakKilobytes() - before;
        ASSERT_TRUE(result.ok) << result.error.value_or("");
        EXPECT_EQ(result.rows->size(), 1u);
        // Beside a file that does read, the remark is the general one about conversations, not the
        // sentence about an unreadable ZIP that a lone ".zip" gets.
        EXPECT_EQ(result.note, "Left out .zip: it holds no conversations.");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        if (before > 0) {
            EXPECT_LT(grown, 64 * 1024) << grown << " KB";
        }
#endif
    }
}

// Compares the wording in full, so changing a step or file text in the guides means changing it
// here as well.
TEST(ChatReaderGuides, EveryStepAndFileTextInFull) {
    struct Expected {
        const char* platform;
        std::vector<std::string> steps;
        const char* file;
    };
    // The UTF-8 bytes of U+2192 and, below it, U+2026, written as escapes so the expected text
    // doesn't depend on the encoding of the source file.
    const std::string arrow = "\xE2\x86\x92";
    const std::string ellipsis = "\xE2\x80\xA6";
    const Expected expected[] = {
        {"claude_chat",
         {"In the browser where you're signed in to claude.ai (web or desktop app, not mobile), open Settings " + arrow +
              " Privacy and click Export data.",
          "Claude emails a download link. Open it in that same browser: it expires after 24 hours and may work only once.",
          "Drop the download here. If it is a small manifest-" + ellipsis +
              ".json file (a list of downloads, not your chats), we show the link(s) to your conversations.",
          "Open each link in the same browser (it may work only once), save the ZIP(s) and drop them here too. Skip the "
          "other downloads."},
         "The ZIP, Claude's manifest-\xE2\x80\xA6.json list, the unzipped folder, the files inside it, or a conversation "
         "saved as Markdown (.md)."},
        {"chatgpt",
         {"On chatgpt.com, open Settings " + arrow + " Data controls and click Export data, then Confirm export.",
          "ChatGPT emails a download link. Open it while signed in to the same account: it expires after 24 hours.",
          "Drop the download here unchanged."},
         "The ZIP, the unzipped folder, or the files inside it."},
        {"gemini",
         {"On takeout.google.com, click Deselect all, then tick My Activity.",
          "Click All activity data included, Deselect all, tick Gemini Apps, then OK. (Not the separate Gemini item: it "
          "holds only Gems, not chats.)",
          "Choose .zip as the file type and create the export. Format: HTML (the default) is read only if your Google "
          "account is in English; otherwise choose JSON. Google emails a link, usually the same day.",
          "Drop the ZIP here. Gemini's export has no chat threads, so prompts are grouped into chats by time: check the "
          "list before you upload."},
         "The Takeout ZIP, the unzipped folder, or the MyActivity.html or MyActivity.json inside it."},
        {"grok",
         {"In Grok (grok.com), open Settings " + arrow + " Data Controls and click Download account data.",
          "xAI prepares a ZIP of your account data, which can take a while. When it is ready, download it.",
          "Drop the ZIP here unchanged. Use xAI's account data, not X's own \"Download an archive of your data\": that "
          "one isn't read."},
         "The downloaded ZIP or JSON file, the unzipped folder, or the files inside it."},
        {"deepseek",
         {"On chat.deepseek.com (the web app), open Settings " + arrow + " Data and click Export data.",
          "DeepSeek prepares your export, which can take a while. When it is ready, download it: the link is valid for "
          "7 days.",
          "Drop the ZIP here unchanged. It also holds your account information; only the chats you select are uploaded."},
         "The downloaded ZIP or JSON file, the unzipped folder, or the files inside it."},
    };
    const auto guides = ChatReader().guides();
    // Must stop the test on a mismatch, because the loop uses the index of guides to reach into
    // expected.
    ASSERT_EQ(guides.size(), std::size(expected));
    for (size_t i = 0; i < guides.size(); ++i) {
        EXPECT_EQ(guides[i].platform, expected[i].platform);
        EXPECT_EQ(guides[i].steps, expected[i].steps) << expected[i].platform;
        EXPECT_EQ(guides[i].file, expected[i].file) << expected[i].platform;
        // Just the scheme of the links is fixed here, so an address can change without touching
        // this test.
        EXPECT_TRUE(guides[i].open.href.starts_with("https://")) << expected[i].platform;
        if (guides[i].guide) {
            EXPECT_TRUE(guides[i].guide->href.starts_with("https://")) << expected[i].platform;
        }
    }
}

// Callers can rely on this order: platform ids and display labels are checked as parallel lists.
// Index 3 is therefore grok, the one checked below for having no separate guide link.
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
