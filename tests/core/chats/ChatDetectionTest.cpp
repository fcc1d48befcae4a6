// Intake and format detection: which reader a file goes to, the combined
// failures, and every message the reading logic words.

#include "FakeChatParsers.h"
#include "TestZip.h"

#include "chats/ChatExportReader.h"
#include "chats/ChatFormatDetector.h"
#include "chats/ChatReadError.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatZipArchive.h"
#include "text/EcmaJson.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vt {
namespace {

using testing::fakeExport;
using testing::fakeParsers;
using testing::textFile;

// One conversation in the form the fake parsers read, with one message that has text, so it yields
// exactly one row. Its id shows up later in the row key "0:c1".
const std::string kOneChat = R"({"id":"c1","title":"One","updated":"2024-05-01T10:00:00Z","messages":[{"role":"user","text":"hi"}]})";
// The shared tail of the message for a file of no known shape. Cases put the file name and a space
// in front of it, so "page.html " plus this text is the whole message.
const std::string kRecognised = "isn't a conversations file we recognize. Upload the ZIP from the app's data export, or the files inside it.";

// Builds a new reader with a new set of fake parsers for each call, so no case can depend on what
// an earlier one read.
ChatRead readFiles(const std::vector<ChatFile>& files) { return ChatExportReader(fakeParsers()).read(files); }

// One row of the failure table. The order of the files matters, because messages that list several
// files name them in the order given here.
struct FailureCase {
    const char* what;
    std::vector<ChatFile> files;
    std::string error;
};

// Checks the exact wording of failures, and also that a failed read carries nothing but its error:
// no rows, no note and no links.
TEST(ChatDetection, EveryFailureIsWordedForTheUser) {
    // The Gems page lies two folders down, and the expected message speaks of Gems, so this
    // archive is told apart from one that merely holds nothing useful.
    std::string gemsZip = testing::makeZip({{"Takeout/", ""}, {"Takeout/Gemini/gemini_gems_data.html", "<html></html>"}});
    // One entry is plain text and the other is valid JSON of no known shape. Neither is named in
    // the message, which speaks only of the archive as a whole.
    std::string emptyZip = testing::makeZip({{"notes.txt", "x"}, {"data.json", "{}"}});
    // A list of names stops after four: with five files the message names a to d and adds "and 1
    // more" (5 - 4). The manifest wording ignores case in the name and is used even when the
    // content is broken, as with "{" in manifest-b.json. It needs every file to be a manifest:
    // manifest.json beside b.json gets the general message instead.
    std::vector<FailureCase> cases = {
        {"two platforms",
         {textFile("a.json", fakeExport("chatgpt", kOneChat)), textFile("b.json", fakeExport("claude_chat", kOneChat))},
         "These files come from different apps. Upload one app's export at a time."},
        {"not JSON", {textFile("data.json", "{nope")}, "data.json isn't valid JSON."},
        {"JSON of no known shape", {textFile("user.json", "{\"name\":\"x\"}")}, "user.json " + kRecognised},
        {"HTML that is no activity page", {textFile("page.html", "<html><body>hi</body></html>")}, "page.html " + kRecognised},
        {"JSON file holding HTML", {textFile("x.json", " \n\t<html>")}, "x.json " + kRecognised},
        {"Markdown without signature",
         {textFile("notes.md", "# Notes\nhello")},
         "notes.md isn't a Claude conversation export. Markdown files must start with \"# Conversation:\"."},
        {"unreadable ZIP", {testing::bytesFile("Export.ZIP", "not a zip")}, "Export.ZIP isn't a readable ZIP file."},
        {"ZIP of Gems",
         {testing::bytesFile("takeout.zip", gemsZip)},
         "takeout.zip is Gemini's Gems export (the separate \"Gemini\" item in Takeout): it holds your Gems, not your "
         "chats. In Takeout choose My Activity, then Gemini Apps."},
        {"ZIP with nothing recognised",
         {testing::bytesFile("export.zip", emptyZip)},
         "export.zip has no conversations we recognize. Upload the ZIP from the app's data export."},
        {"one manifest",
         {textFile("manifest-1.json", "[]")},
         "manifest-1.json looks like the list of files in your download, not your chats. Pick the ZIP you downloaded, or "
         "the other files that came with it."},
        {"several manifests",
         {textFile("Manifest-a.json", "[]"), textFile("manifest-b.json", "{")},
         "Manifest-a.json, manifest-b.json look like lists of the files in your download, not your chats. Pick the ZIP "
         "you downloaded, or the other files that came with it."},
        {"five unrelated files",
         {textFile("a.json", "1"), textFile("b.json", "2"), textFile("c.json", "3"), textFile("d.json", "4"),
          textFile("e.json", "5")},
         "None of these files hold conversations we recognize: a.json, b.json, c.json, d.json and 1 more. Upload the "
         "ZIP from the app's data export, or all the files from the unzipped download."},
        {"two unrelated files, one a manifest",
         {textFile("manifest.json", "1"), textFile("b.json", "2")},
         "None of these files hold conversations we recognize: manifest.json, b.json. Upload the ZIP from the app's "
         "data export, or all the files from the unzipped download."},
    };
    for (const auto& c : cases) {
        ChatRead read = readFiles(c.files);
        EXPECT_FALSE(read.ok) << c.what;
        EXPECT_EQ(read.error, c.error) << c.what;
        EXPECT_FALSE(read.rows) << c.what;
        EXPECT_FALSE(read.note) << c.what;
        // The links are an optional list, and an empty optional would not equal an empty list. A
        // failure without links therefore has to hold a list with nothing in it, unlike the rows
        // and the note, which must be absent.
        EXPECT_EQ(read.links, std::vector<ChatRead::Link>{}) << c.what;
    }
}

// Adds a format whose shape test succeeds and whose parser then throws, to show how the reader
// words an error that no parser worded itself.
TEST(ChatDetection, AnUnexpectedErrorOfOneFileNamesIt) {
    ChatParserSet parsers = fakeParsers();
    // The format goes in front of the fake ones and claims any array, so "[1]" reaches its parser
    // whatever the formats behind it would accept.
    parsers.jsonFormats.insert(parsers.jsonFormats.begin(),
                               ChatJsonFormat{"broken", [](const EcmaValue& v) { return v.isArray(); },
                                              [](const EcmaValue&) -> std::vector<ChatConversation> {
                                                  // The throw happens after the shape test has
                                                  // accepted the value, so the failure can't be taken
                                                  // for JSON of an unknown shape.
                                                  throw ChatTime::RangeError();
                                              }});
    // With no other file to fall back on, the error becomes the result and names the file. It says
    // "couldn't be read", not "isn't valid JSON", since the text did parse.
    ChatRead alone = ChatExportReader(parsers).read({textFile("conversations.json", "[1]")});
    EXPECT_EQ(alone.error, "conversations.json couldn't be read.");

    // Once another file gives conversations, the same error no longer fails the read. It shrinks
    // to a note, in the wording used for a file that simply holds no conversations.
    ChatRead beside = ChatExportReader(parsers).read(
        {textFile("conversations.json", "[1]"), textFile("ok.json", fakeExport("chatgpt", kOneChat))});
    EXPECT_TRUE(beside.ok);
    EXPECT_EQ(beside.note, "Left out conversations.json: it holds no conversations.");
}

TEST(ChatDetection, ClaudeLinkListCarriesItsLinksOnlyWhenAlone) {
    // The name alone would make this a manifest like those in the failure table. The claude.ai
    // link inside gives it a message of its own and hands the address back to the caller.
    ChatRead alone = readFiles({textFile("manifest-x.json", R"({"links":["https://claude.ai/x"]})")});
    // Finding links is still a failure: ok stays false, so a caller has to look at the links
    // separately from the success flag.
    EXPECT_FALSE(alone.ok);
    EXPECT_EQ(alone.error, "This is Claude's list of download links, not your chats.");
    ASSERT_TRUE(alone.links);
    ASSERT_EQ(alone.links->size(), 1u);
    EXPECT_EQ(alone.links->front().url, "https://claude.ai/x");

    // A second file, even one without conversations, takes away the special treatment. The result
    // is the general message for several files, and the list of links is empty.
    ChatRead two = readFiles({textFile("manifest-x.json", R"({"links":["https://claude.ai/x"]})"),
                              textFile("other.json", "{}")});
    EXPECT_EQ(two.links, std::vector<ChatRead::Link>{});
    EXPECT_EQ(two.error, "None of these files hold conversations we recognize: manifest-x.json, other.json. Upload "
                         "the ZIP from the app's data export, or all the files from the unzipped download.");
}

TEST(ChatDetection, RemarksAndTheEmptyResult) {
    // No files at all counts as a successful read with an empty list of rows, yet the error text
    // is set. A caller must test ok, not the presence of an error, to tell failure from an empty
    // result.
    ChatRead empty = readFiles({});
    EXPECT_TRUE(empty.ok);
    EXPECT_EQ(empty.rows, std::vector<ChatRow>{});
    EXPECT_FALSE(empty.note);
    EXPECT_EQ(empty.error, "No conversations with messages found in this export.");

    // Three conversations of which the middle one has only spaces in its message. Blank text
    // doesn't count as a message, so two rows remain and the note counts one left out.
    std::string three = kOneChat + R"(,{"id":"c2","title":"Empty","messages":[{"role":"user","text":"  "}]},)" +
                        R"({"id":"c3","title":"Two","messages":[{"role":"assistant","text":"yo"}]})";
    ChatRead withEmpty = readFiles({textFile("conversations.json", fakeExport("chatgpt", three))});
    EXPECT_TRUE(withEmpty.ok);
    ASSERT_TRUE(withEmpty.rows);
    EXPECT_EQ(withEmpty.rows->size(), 2u);
    EXPECT_EQ(withEmpty.note, "Left out 1 conversation with no messages.");
    EXPECT_FALSE(withEmpty.error);

    // An empty message list and a missing one are both counted as conversations with no messages,
    // which gives the plural "2 conversations" in the notes below.
    std::string twoEmpty = R"({"id":"e1","messages":[]},{"id":"e2"})";
    ChatRead both = readFiles({textFile("conversations.json", fakeExport("chatgpt", kOneChat + "," + twoEmpty)),
                               textFile("user.json", "{}"), textFile("model.json", "[]")});
    // Both kinds of remark fit in one note: files that gave nothing come first, in upload order,
    // then the count of empty conversations. Two files take "they hold", where one file takes "it
    // holds".
    EXPECT_EQ(both.note, "Left out user.json, model.json: they hold no conversations. Left out 2 conversations with no "
                         "messages.");

    // When each conversation is empty the read still succeeds, and here the note and the error are
    // set together: one says what was dropped, the other that nothing is left.
    ChatRead onlyEmpty = readFiles({textFile("conversations.json", fakeExport("chatgpt", twoEmpty))});
    EXPECT_TRUE(onlyEmpty.ok);
    EXPECT_EQ(onlyEmpty.error, "No conversations with messages found in this export.");
    EXPECT_EQ(onlyEmpty.note, "Left out 2 conversations with no messages.");
}

TEST(ChatDetection, MarkdownAndHtmlGoToTheirReaders) {
    // A blank line and a rule stand between the heading and the sender line, and a space and a tab
    // follow "Human". The signature has to tolerate both.
    const std::string signed_ = "# Conversation: Plans\n\n---\n**Sender:** Human \t\nhello\n";
    struct Case {
        std::string name;
        std::string text;
        std::string platform;
        std::string title;
    };
    // The expected titles come from the file name, not the heading: chat.MARKDOWN holds "Plans"
    // but is titled "chat". Only the last extension is cut, so archive.v2.json becomes
    // "archive.v2". The fourth and sixth cases begin with a line break or spaces, which must not
    // hide the content from detection.
    std::vector<Case> cases = {
        {"Plans.md", signed_, "claude_chat", "Plans"},
        {"chat.MARKDOWN", signed_, "claude_chat", "chat"},
        {"x.json", signed_, "claude_chat", "x"},  // a .json holding Claude Markdown is read as Markdown
        {"archive.v2.json", "\r\n# Conversation: A\r\n**Sender:** Assistant", "claude_chat", "archive.v2"},
        {"MyActivity.html", "<div class=\"outer-cell\">", "gemini", "Gemini chat"},
        {"activity.json", "  <div class=\"outer-cell\">", "gemini", "Gemini chat"},
    };
    for (const auto& c : cases) {
        ChatRead read = readFiles({textFile(c.name, c.text)});
        // Stops the test here on failure, because the next lines dereference the rows. The error
        // text is printed, so a wrong route shows its own message.
        ASSERT_TRUE(read.ok) << c.name << ": " << read.error.value_or("");
        ASSERT_EQ(read.rows->size(), 1u) << c.name;
        EXPECT_EQ(read.rows->front().platform, c.platform) << c.name;
        EXPECT_EQ(read.rows->front().title, c.title) << c.name;
    }
}

// Reading a ZIP entry's bytes directly must detect exactly what reading their
// decoded text does: the same conversations, or the same failure.
TEST(ChatDetection, BytesAreDetectedAsTheirDecodedText) {
    const std::string signed_ = "# Conversation: Plans\n**Sender:** Human\nhello\n";
    // With the line break added in the cases, the heading starts at offset 1,991 and its fixed
    // part runs past the first 2,000 units.
    const std::string wide(1990, 'x');
    // This is 5,970 bytes but 1,990 units, so a limit counted in bytes and one counted in units
    // fall at different places in the text.
    const std::string euros = [] {
        std::string s;
        for (int i = 0; i < 1990; ++i) s += "\xE2\x82\xAC";  // three bytes, one unit each
        return s;
    }();
    // The pairs aim at spots where bytes and text could part ways: invalid UTF-8 inside a string,
    // a limit counted in units, and a line separator before HTML. Cutting the euro signs at 2,980
    // bytes leaves 993 whole signs and one stray byte (993 x 3 + 1). The heading then lies under
    // 1,000 units in but almost 3,000 bytes in, so a byte count would miss it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a.json", fakeExport("chatgpt", kOneChat)},
        {"a.json", "\xEF\xBB\xBF" + fakeExport("chatgpt", kOneChat)},  // a byte order mark is no JSON
        {"a.json", "{\"x\":\"\xFF\xC3\"}"},
        {"a.json", "{nope"},
        {"x.json", signed_},
        {"x.json", wide + "\n" + signed_},
        {"x.json", euros + "\n" + signed_},
        {"x.json", euros.substr(0, 2980) + "\n" + signed_},
        {"notes.md", "# Notes\nhello"},
        {"activity.json", "\xE2\x80\xA8 <div class=\"outer-cell\">"},
        {"MyActivity.html", "<div class=\"outer-cell\">"},
        {"page.html", "{}"},
    };
    const ChatFormatDetector detector(fakeParsers());
    // Turns either ending into one string: the number of conversations with platform and title, or
    // the error text. The two routes can then be compared with a single check. Any other type of
    // exception passes through and fails the test.
    auto outcome = [](auto&& detect) {
        try {
            std::vector<ChatConversation> found = detect();
            std::string summary = std::to_string(found.size());
            for (const auto& c : found) summary += " " + c.platform + ":" + EcmaString::toUtf8(c.title);
            return summary;
        } catch (const ChatReadError& e) {
            return "error: " + EcmaString::toUtf8(e.message());
        }
    };
    for (const auto& [name, bytes] : cases) {
        const std::u16string name16 = EcmaString::fromUtf8(name);
        const std::string viaText = outcome([&] { return detector.detect(name16, EcmaString::fromUtf8(bytes)); });
        const std::string viaBytes = outcome([&] { return detector.detectUtf8(name16, bytes); });
        // The text route is the yardstick; the table fixes no outcome of its own. Only 40 bytes of
        // the input are printed, since some run to thousands.
        EXPECT_EQ(viaBytes, viaText) << name << ": " << bytes.substr(0, 40);
    }
}

TEST(ChatDetection, ClaudeMarkdownSignatureFollowsTheLineRules) {
    struct Case {
        const char* text;
        bool signature;
    };
    // The heading and the sender line must each start a line, so even one space before
    // "**Sender:**" breaks the match. Trailing spaces are allowed but further words are not.
    // U+2028 and U+2029 end a line just as a line feed does.
    const Case cases[] = {
        {"# Conversation: a\n**Sender:** Human", true},
        {"# Conversation: a\n**Sender:** Assistant  \nmore", true},
        {"# Conversation: a\u2028**Sender:** Human\u2029", true},
        {"# Conversation: a\n**Sender:** Humans", false},
        {"# Conversation: a\n**Sender:** Human x", false},
        {"# Conversation: a\n **Sender:** Human", false},
        {"x # Conversation: a\n**Sender:** Human", false},
        {"# Conversation:a\n**Sender:** Human", false},
        {"# Conversation: a\n**Sender:** Robot", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChatFormatDetector::hasClaudeMarkdownSignature(EcmaString::fromUtf8(c.text)), c.signature) << c.text;
    }
    // The heading must start within the first 2,000 units.
    std::u16string late = std::u16string(1990, u'x') + u"\n# Conversation: a\n**Sender:** Human";
    // The heading starts at offset 1,991, so "# Conversation:", 15 units long, would end beyond
    // 2,000 and isn't found.
    EXPECT_FALSE(ChatFormatDetector::hasClaudeMarkdownSignature(late));
    // Here the heading starts at offset 1,981 and ends before 2,000, while the sender line runs on
    // past that mark. Only the heading is bound by the limit.
    std::u16string early = std::u16string(1980, u'x') + u"\n# Conversation: a\n**Sender:** Human";
    EXPECT_TRUE(ChatFormatDetector::hasClaudeMarkdownSignature(early));
}

TEST(ChatDetection, ZipEntriesAreFilteredAndReadInArchiveOrder) {
    // Mixes entries that must be skipped (the __MACOSX folder, names starting with "._", a .txt)
    // with a broken one and readable ones. Extensions match in any case, and .htm counts as HTML.
    std::string zipBytes = testing::makeZip({
        {"__MACOSX/", ""},
        {"__MACOSX/._conversations.json", fakeExport("chatgpt", R"({"id":"mac","messages":[{"text":"x"}]})")},
        {"export/._conversations.json", fakeExport("chatgpt", R"({"id":"dot","messages":[{"text":"x"}]})")},
        {"export/conversations.txt", fakeExport("chatgpt", R"({"id":"txt","messages":[{"text":"x"}]})")},
        {"export/broken.json", "{"},
        {"export/b.JSON", fakeExport("chatgpt", R"({"id":"second","messages":[{"text":"x"}]})")},
        {"export/a.json", fakeExport("chatgpt", R"({"id":"first","messages":[{"text":"x"}]})")},
        {"export/MyActivity.htm", "<div class=\"outer-cell\">"},
    });
    ChatRead read = readFiles({testing::bytesFile("Export.Zip", zipBytes)});
    // The Gemini page gives a second platform, which refuses the mix.
    EXPECT_EQ(read.error, "These files come from different apps. Upload one app's export at a time.");

    // The same kind of archive without the Gemini page, so one platform remains and the rows can
    // be checked.
    std::string chatgptOnly = testing::makeZip({
        {"export/._conversations.json", fakeExport("chatgpt", R"({"id":"dot","messages":[{"text":"x"}]})")},
        {"export/broken.json", "{"},
        {"export/b.JSON", fakeExport("chatgpt", R"({"id":"second","messages":[{"text":"x"}]})")},
        {"export/a.json", fakeExport("chatgpt", R"({"id":"first","messages":[{"text":"x"}]})")},
    });
    ChatRead ok = readFiles({testing::bytesFile("Export.Zip", chatgptOnly)});
    ASSERT_TRUE(ok.ok) << ok.error.value_or("");
    ASSERT_EQ(ok.rows->size(), 2u);
    // A key is the row's position, a colon and the conversation id. b.JSON comes before a.json
    // because the archive stores it first; sorting by name would swap the two. The skipped and
    // broken entries ahead of them use up no position.
    EXPECT_EQ((*ok.rows)[0].key, "0:second");
    EXPECT_EQ((*ok.rows)[1].key, "1:first");
    EXPECT_FALSE(ok.note);  // a failing entry leaves no trace
}

// The ZIP with every entry's stated uncompressed size made 100 bytes, in the
// local and the central headers.
std::string understated(std::string zipBytes) {
    // Overwrites four bytes at a fixed distance from each place the signature is found. The search
    // resumes one byte further on, so it moves past every match and ends.
    auto patch = [&](const std::string& signature, size_t sizeOffset) {
        for (size_t at = zipBytes.find(signature); at != std::string::npos; at = zipBytes.find(signature, at + 1)) {
            uint32_t small = 100;
            std::memcpy(&zipBytes[at + sizeOffset], &small, 4);
        }
    };
    // In the ZIP format the uncompressed size lies 22 bytes into a local header and 24 into a
    // central one, which has an extra two-byte field near its start. Both must be changed so that
    // they agree. The compressed size stays true, so the data still inflates to its full length.
    patch(std::string("PK\x03\x04", 4), 22);
    patch(std::string("PK\x01\x02", 4), 24);
    return zipBytes;
}

// An entry that inflates beyond what the archive's directory states is
// damaged: when nothing else was read, the archive is named unreadable, not
// as an export without conversations.
TEST(ChatDetection, ZipEntryBeyondItsStatedSizeMakesAnUnreadableArchive) {
    // The message alone is 5,000 characters, far beyond the 100 bytes the headers will state.
    std::string body = fakeExport("chatgpt", R"({"id":"big","messages":[{"text":")" + std::string(5000, 'a') + "\"}]})");
    ChatRead read = readFiles({testing::bytesFile("export.zip", understated(testing::makeZip({{"conversations.json", body}})))});
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, "export.zip isn't a readable ZIP file.");

    // Beside another file that reads, the archive is only named as left out.
    ChatRead beside = readFiles({testing::bytesFile("export.zip", understated(testing::makeZip({{"conversations.json", body}}))),
                                 textFile("other.json", fakeExport("chatgpt", kOneChat))});
    ASSERT_TRUE(beside.ok) << beside.error.value_or("");
    EXPECT_EQ(beside.rows->size(), 1u);
    // The note doesn't mention damage: beside a file that reads, an unreadable archive gets the
    // same words as one without conversations.
    EXPECT_EQ(beside.note, "Left out export.zip: it holds no conversations.");
}

// A damaged entry beside one that reads leaves no trace; a too-large entry
// beside a damaged one is named for its size.
TEST(ChatDetection, DamagedZipEntryBesideAGoodOneLeavesNoTrace) {
    std::string big = fakeExport("chatgpt", R"({"id":"big","messages":[{"text":")" + std::string(5000, 'a') + "\"}]})");
    std::string lying = understated(testing::makeZip({{"a/conversations.json", big}}));
    // The same archive with a good entry after the lying one: patch only the first entry's headers.
    std::string both = testing::makeZip({{"a/conversations.json", big}, {"b/conversations.json", fakeExport("chatgpt", kOneChat)}});
    for (const auto& [signature, offset] : {std::pair<std::string, size_t>{std::string("PK\x03\x04", 4), 22},
                                            {std::string("PK\x01\x02", 4), 24}}) {
        // Finds only the first header of each kind, which belongs to the first entry. The second
        // entry keeps its true size and stays readable.
        const size_t at = both.find(signature);
        uint32_t small = 100;
        std::memcpy(&both[at + offset], &small, 4);
    }
    ChatRead read = readFiles({testing::bytesFile("export.zip", both)});
    ASSERT_TRUE(read.ok) << read.error.value_or("");
    ASSERT_EQ(read.rows->size(), 1u);
    // Position 0 shows that the damaged entry took no place in the numbering, although it comes
    // first in the archive.
    EXPECT_EQ(read.rows->front().key, "0:c1");
    EXPECT_FALSE(read.note);
}

// JSON nested deeper than the reader goes is valid JSON the reader declines:
// it is named too large to read, never invalid; text that breaks before that
// depth is still invalid, and nesting up to the depth reads.
TEST(ChatDetection, JsonDeeperThanTheReaderGoesIsTooLargeNotInvalid) {
    const size_t limit = EcmaJson::kMaxDepth;
    // Opens and closes the given number of arrays, with the extra text in the innermost one, so
    // the depth is exactly the number passed in.
    const auto nested = [](size_t depth, const std::string& inside = "") {
        return std::string(depth, '[') + inside + std::string(depth, ']');
    };
    struct Case {
        std::string text;
        std::string error;
    };
    // What counts is which comes first, the break or the depth limit. An outer array around
    // nested(limit) makes limit + 1 levels, just one too many. Objects count as levels too. With
    // "tru" at limit - 1 levels the break is reached in time, so the text is invalid; with "x" at
    // limit + 1 it never is.
    const std::vector<Case> cases = {
        {nested(limit + 1), "deep.json is too large to read."},
        {nested(1000000), "deep.json is too large to read."},
        {std::string(1000000, '{'), "deep.json isn't valid JSON."},  // a key is missing at the first level
        {"[" + std::string(limit * 2, '{'), "deep.json isn't valid JSON."},
        {R"([{"a":)" + nested(limit + 5) + "}]", "deep.json is too large to read."},
        {"[1,\"x\\u00e9\",true,null,-0.5e3," + nested(limit) + "]", "deep.json is too large to read."},
        {"[1 2," + nested(limit + 1) + "]", "deep.json isn't valid JSON."},  // broken before the depth
        {"[\"\\q\"," + nested(limit + 1) + "]", "deep.json isn't valid JSON."},
        {nested(limit + 1, "x"), "deep.json is too large to read."},   // the reader stops before the break
        {nested(limit), "deep.json " + kRecognised},                     // the deepest it reads
        {nested(limit - 1, "tru"), "deep.json isn't valid JSON."},
    };
    const ChatFormatDetector detector(fakeParsers());
    for (const auto& c : cases) {
        // Names the failing case by its first 30 characters, because some texts are two million
        // characters long.
        SCOPED_TRACE(c.text.substr(0, 30));
        // As text, as bytes read from a source, and inside a ZIP.
        ChatRead read = readFiles({textFile("deep.json", c.text)});
        EXPECT_EQ(read.error, c.error);
        try {
            detector.detectUtf8(u"deep.json", c.text);
            // Reached only if detection returns normally. No case here may do that, not even the
            // one at the deepest readable level, whose shape is unknown.
            ADD_FAILURE() << "read";
        } catch (const ChatReadError& e) {
            EXPECT_EQ(EcmaString::toUtf8(e.message()), c.error);
        }
    }
    // The message names the archive, not the entry. Unlike a damaged entry, one that is too deep
    // doesn't make the archive unreadable.
    ChatRead zipped = readFiles({testing::bytesFile("export.zip", testing::makeZip({{"deep.json", nested(1000000)}}))});
    EXPECT_EQ(zipped.error, "export.zip is too large to read.");
}

TEST(ChatDetection, ZipEntriesAreListedAndRead) {
    std::string zipBytes = testing::makeZip({{"dir/", ""}, {"dir/a.json", std::string(5000, 'x')}});
    auto archive = ChatZipArchive::open(zipBytes);
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->entries().size(), 2u);
    // The trailing slash in the name marks the folder. It stays in the list, so code that walks
    // the entries has to skip folders itself.
    EXPECT_TRUE(archive->entries()[0].isFolder);
    const auto& entry = archive->entries()[1];
    EXPECT_FALSE(entry.isFolder);
    EXPECT_EQ(entry.rawName, "dir/a.json");
    ChatReadCeiling ceiling;
    // Asks for more than the entry holds: head(6000) returns just the 5,000 bytes there are,
    // without padding or failure.
    EXPECT_EQ(archive->source(entry, ceiling)->head(6000), std::string(5000, 'x'));
    // The right first four bytes are not enough. Without a readable directory, open returns an
    // empty result instead of throwing.
    EXPECT_FALSE(ChatZipArchive::open("PK\x03\x04 broken"));
}

}  // namespace
}  // namespace vt
