// What reading an archive costs, counted rather than timed: how often each
// entry is opened and inflated, and how many JSON values are parsed, for
// hostile archives made to be read again and again, beside a valid export.
// Every pass counts against the read's ceiling, so a read ends within it.

#include "ChatGptExportText.h"
#include "CraftedZip.h"

#include "chats/ChatConversationSink.h"
#include "chats/ChatExportReader.h"
#include "chats/ChatFile.h"
#include "chats/ChatIntake.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatReadError.h"
#include "chats/ChatTooLargeError.h"
#include "text/EcmaString.h"
#include "text/MemoryBudget.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vt {
namespace {

using Kind = ChatReadCeiling::Kind;

using testing::CraftedEntry;
using testing::chatGptExport;
using testing::craftZip;

std::string repeat(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

ChatFile zipFile(const std::string& bytes) {
    ChatFile file;
    file.name = u"export.zip";
    file.bytes = bytes;
    return file;
}

ChatFile textFile(const std::string& name, const std::string& text) {
    ChatFile file;
    file.name = EcmaString::fromUtf8(name);
    file.bytes = text;
    return file;
}

// A read through the intake, as the export reader makes it, under its own
// ceiling: what it found, the message it ended with, and what it counted.
struct CountedRead {
    size_t conversations = 0;
    std::string message;  // empty when it read
    ChatReadCeiling::Tally tally;
    uint64_t spent = 0;
};

CountedRead countedRead(const ChatFile& file, uint64_t cap = ChatReadCeiling::kShare.floor,
                        std::optional<size_t> memory = std::nullopt) {
    CountedRead out;
    ChatReadCeiling ceiling(cap);
    // `memory`, where given, is all the read may hold, whatever room its file buys.
    MemoryBudget budget(memory.value_or(ChatExportReader::kBaseBytes), ChatExportReader::kTextAllowance,
                        memory.value_or(MemoryBudget::kUnlimited));
    const ChatConversationSink sink{[&out](ChatConversation&&) { ++out.conversations; },
                                    [&out](size_t n) { out.conversations -= n; }};
    try {
        const ChatIntake::Result result = ChatIntake(ChatParserSet::standard()).read({file}, sink, budget, ceiling);
        if (!result.tooLarge.empty()) out.message = "too large";
    } catch (const ChatReadError& e) {
        out.message = EcmaString::toUtf8(e.message());
    }
    out.tally = ceiling.tally();
    out.spent = ceiling.spent();
    return out;
}

CountedRead countedRead(const std::string& zipBytes, uint64_t cap = ChatReadCeiling::kShare.floor,
                        std::optional<size_t> memory = std::nullopt) {
    return countedRead(zipFile(zipBytes), cap, memory);
}

constexpr const char* kNoConversations =
    "export.zip has no conversations we recognize. Upload the ZIP from the app's data export.";
constexpr const char* kTooLarge = "export.zip is too large to read.";

constexpr int kEntries = 12;
constexpr size_t kDense = 20000;  // values in a dense entry
constexpr uint64_t kHeadBytes = 6000;  // at least what the detector reads ahead to tell an entry's form

// Each shape's entries are opened and inflated as often as it takes to tell
// what they hold, and no more: once, unless the streamed read stops before it
// can tell (an array of numbers, a change of form), when the whole tree is
// read once more. Stopping at the depth limit or at a break in the grammar
// tells at once; an entry read soundly to its end is not read again to look
// for damage, and one whose text broke early is inflated to its end once more
// (damage shows only there). The whole work counts against the ceiling, so under half of
// it the read ends as too large, having done no more than that half.
TEST(ChatReadWork, EachEntryIsReadAsOftenAsItTakesToTell) {
    const std::string claudeElement = R"({"uuid":"u","name":"n","chat_messages":[]})";
    struct Shape {
        const char* name;
        std::string entry;
        uint64_t passes;  // per entry
        const char* message;
        size_t conversations;
    };
    const Shape shapes[] = {
        {"a valid export", chatGptExport(40), 1, "", kEntries * 40},
        {"dense numbers, then a break", "[" + repeat("1,", kDense) + "x]", 2, kNoConversations, 0},
        {"dense numbers", "[" + repeat("1,", kDense) + "1]", 2, kNoConversations, 0},
        {"dense numbers, nested past the depth limit at the end",
         "[" + repeat("1,", kDense) + repeat("[", 2000) + repeat("]", 2000) + "]", 2, kTooLarge, 0},
        {"conversations, then another form", chatGptExport(40).insert(1, claudeElement + ","), 2, kNoConversations, 0},
        {"records no form follows, then a break", "[" + repeat(R"({"a":1},)", kDense / 4) + "x", 1, kNoConversations,
         0},
        {"conversations, then a break", chatGptExport(40).replace(chatGptExport(40).size() - 1, 1, ",x"), 1,
         kNoConversations, 0},
        {"no JSON at all, told at its first byte", repeat("x ", kDense), 2, kNoConversations, 0},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::vector<CraftedEntry> entries;
        for (int i = 0; i < kEntries; ++i) entries.push_back({"e" + std::to_string(i) + ".json", shape.entry});
        const std::string bytes = craftZip(entries).bytes;
        const CountedRead read = countedRead(bytes);
        EXPECT_EQ(read.message, shape.message);
        EXPECT_EQ(read.conversations, shape.conversations);
        // A pass that stops early may inflate only part of its entry; the last pass reads it all.
        const uint64_t entryBytes = kEntries * shape.entry.size();
        EXPECT_EQ(read.tally[Kind::Opened], shape.passes * kEntries);
        EXPECT_GE(read.tally[Kind::Inflated], entryBytes + (shape.passes - 1) * kHeadBytes * kEntries);
        EXPECT_LE(read.tally[Kind::Inflated], shape.passes * entryBytes);
        EXPECT_LE(read.tally[Kind::Value], shape.passes * kEntries * (shape.entry.size() / 2 + 1));
        EXPECT_EQ(read.spent, read.tally.work());

        // What the read had counted when it passed the ceiling goes past it by
        // at most the piece or the values that passed it.
        const uint64_t cap = read.spent / 2;
        const CountedRead bounded = countedRead(bytes, cap);
        EXPECT_EQ(bounded.message, kTooLarge);
        EXPECT_EQ(bounded.conversations, 0u);
        EXPECT_LT(bounded.tally[Kind::Opened], read.tally[Kind::Opened]);
        EXPECT_LE(bounded.tally.work(),
                  cap + ChatReadCeiling::cost(Kind::Opened) + shape.entry.size() +
                      4096 * (ChatReadCeiling::cost(Kind::Value) + ChatReadCeiling::cost(Kind::Container) +
                              ChatReadCeiling::cost(Kind::Member)));
    }
}

// Opening an archive pays for its directory and its entries as it reads
// them, work and memory both: an archive of many entries whose opening would
// pass the read's ceiling or budget is too large to read, and with room for
// it, it reads (here, to nothing it recognizes).
TEST(ChatReadWork, AnArchiveWhoseOpeningPassesTheCeilingOrBudgetIsTooLarge) {
    constexpr size_t kManyEntries = 20000;
    std::vector<CraftedEntry> entries(kManyEntries, CraftedEntry{"", "", false});
    for (size_t i = 0; i < kManyEntries; ++i) entries[i].name = "notes/" + std::to_string(i) + ".txt";
    const std::string bytes = craftZip(entries).bytes;
    struct Case {
        const char* name;
        uint64_t cap;
        std::optional<size_t> memory;
        const char* message;
    };
    const Case cases[] = {
        {"room for both", ChatReadCeiling::kShare.floor, std::nullopt, kNoConversations},
        {"work for half the directory", kManyEntries * ChatReadCeiling::cost(Kind::DirectoryRecord) / 2, std::nullopt,
         kTooLarge},
        {"work for our passes, not libzip's", 3 * kManyEntries * ChatReadCeiling::cost(Kind::DirectoryRecord), std::nullopt,
         kTooLarge},
        {"memory for less than the entries' records", ChatReadCeiling::kShare.floor, kManyEntries * 64, kTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CountedRead read = countedRead(bytes, c.cap, c.memory);
        EXPECT_EQ(read.message, c.message);
        EXPECT_EQ(read.tally[Kind::Opened], 0u);
    }
}

// An entry of a ZIP is read within the room a file of its text would have,
// however well the archive packs it: text that is no valid JSON, or valid JSON
// whose whole tree must be read, is worded for what it is, as the same text
// in a file is, not as too large.
TEST(ChatReadWork, AnEntryHasTheRoomAFileOfItsTextHas) {
    const std::string conversations = chatGptExport(25000);
    struct Case {
        const char* name;
        std::string text;
        const char* fileMessage;
    };
    const Case cases[] = {
        {"conversations, then a break", conversations + " x", "conversations.json isn't valid JSON."},
        {"a number, then conversations", "[1," + conversations.substr(1),
         "conversations.json isn't a conversations file we recognize. Upload the ZIP from the app's data export, or "
         "the files inside it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string zip = craftZip({{"conversations.json", c.text}}).bytes;
        ASSERT_LT(zip.size() * 10, c.text.size());
        EXPECT_EQ(ChatExportReader().read({textFile("conversations.json", c.text)}).error.value_or(""), c.fileMessage);
        EXPECT_EQ(ChatExportReader().read({zipFile(zip)}).error.value_or(""), kNoConversations);
    }
}

// Every reader pays for what it reads, whatever the format, as it reads it:
// JSON values, containers and members, streamed or parsed whole (also after
// a head that looks like Markdown), each line the Markdown reader looks at,
// each piece of a Gemini page made text, each unit of text the detector
// scans. So each read pays at least once per unit of its input and, the
// readers being linear, at most a few times; and under half its own work
// every read of them ends as too large to read.
TEST(ChatReadWork, EachFormatPaysForWhatItReads) {
    constexpr uint64_t kUnits = 30000;  // numbers, members, messages or line breaks
    const std::string numbers = repeat("1,", kUnits);
    std::string members;
    for (uint64_t i = 0; i < kUnits; ++i) members += "\"k" + std::to_string(i) + "\":1,";
    const std::string breaks = repeat("<br>x", kUnits);
    const std::string gemini =
        "<div class=\"outer-cell\"><p class=\"mdl-typography--title\">Gemini Apps</p>"
        "<div class=\"content-cell mdl-typography--body-1\">Prompted x" + breaks +
        "</div><div class=\"content-cell mdl-typography--text-right\"></div></div>";
    struct Format {
        const char* name;
        ChatFile file;
        ChatReadCeiling::Kind paid;  // what the format pays by
        uint64_t least;                          // at least this much of it
    };
    const Format formats[] = {
        {"JSON streamed, then read whole", zipFile(craftZip({{"n.json", "[" + numbers + "1]"}}).bytes),
         Kind::Value, kUnits + 2},
        {"JSON whole after a head that looks like Markdown",
         textFile("n.json", "[\"\xE2\x80\xA8# Conversation: x\"," + numbers + "1]"), Kind::Value,
         kUnits + 3},
        {"an object's members", textFile("o.json", "{" + members + "\"k\":1}"), Kind::Member,
         kUnits + 1},
        {"objects and arrays", textFile("e.json", "[" + repeat("{},[],", kUnits / 2) + "{}]"),
         Kind::Container, kUnits + 2},
        {"Claude Markdown", textFile("c.md", "# Conversation: x\n" + repeat("---\n**Sender:** Human\nx\n", kUnits)),
         Kind::MarkdownLine, 3 * kUnits + 1},
        {"a Gemini activity page", textFile("MyActivity.html", gemini), Kind::HtmlPiece, kUnits},
        {"HTML of no known kind", textFile("page.html", "<html>" + breaks), Kind::TextUnit,
         breaks.size()},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        const CountedRead read = countedRead(format.file);
        EXPECT_GE(read.tally[format.paid], format.least);
        EXPECT_LE(read.tally[format.paid], 4 * format.least + 4096);
        EXPECT_EQ(read.spent, read.tally.work());

        const CountedRead bounded = countedRead(format.file, read.spent / 2);
        EXPECT_EQ(bounded.conversations, 0u);
        EXPECT_EQ(bounded.message, EcmaString::toUtf8(ChatTooLargeError::sentence(format.file.name)));
        EXPECT_LE(bounded.tally[format.paid], read.tally[format.paid] / 2 + 4096);
    }
}

// A JSON text parsed as one tree grows and frees its values in large
// blocks, several times the cost of the small trees of a streamed export:
// each value of such a tree pays a tree value on top of its value, whether
// the tree is read after the streamed pass or after a head that looks like
// Markdown; the conversations of a streamed export pay none.
TEST(ChatReadWork, ValuesOfATreeParsedWholePayMore) {
    constexpr uint64_t kUnits = 30000;
    const std::string numbers = repeat("1,", kUnits);
    struct Case {
        const char* name;
        ChatFile file;
        uint64_t trees;  // values paid as those of a whole tree, at least
    };
    const Case cases[] = {
        {"numbers read whole after the streamed pass", zipFile(craftZip({{"n.json", "[" + numbers + "1]"}}).bytes),
         kUnits + 2},
        {"numbers after a head that looks like Markdown",
         zipFile(craftZip({{"n.json", "[\"\xE2\x80\xA8# Conversation: x\"," + numbers + "1]"}}).bytes), kUnits + 3},
        {"a streamed export", zipFile(craftZip({{"conversations.json", chatGptExport(200)}}).bytes), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CountedRead read = countedRead(c.file);
        EXPECT_GE(read.tally[Kind::TreeValue], c.trees);
        EXPECT_LE(read.tally[Kind::TreeValue], c.trees + 1);
        EXPECT_GE(read.tally[Kind::Value], std::max<uint64_t>(c.trees, 1));
        EXPECT_EQ(read.spent, read.tally.work());
    }
}

}  // namespace
}  // namespace vt
