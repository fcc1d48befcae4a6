// ZIP archives that are damaged, overlap or state sizes that lie, read through
// the whole reading road with the real parsers: a damaged entry gives no row,
// whatever it handed over before the damage showed; an unsound archive is
// refused before anything is inflated.

#include "ChatGptExportText.h"
#include "CraftedZip.h"

#include "chats/ChatExportReader.h"
#include "chats/ChatConversationSink.h"
#include "chats/ChatFile.h"
#include "chats/ChatIntake.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatRowBuilder.h"
#include "chats/ChatReadError.h"
#include "chats/ChatZipArchive.h"
#include "text/EcmaString.h"
#include "text/MemoryBudget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vt {
namespace {

using Kind = ChatReadCeiling::Kind;

using testing::CraftedEntry;
using testing::CraftedRecord;
using testing::chatGptExport;
using testing::craftZip;

ChatRead readZip(const std::string& bytes) {
    ChatFile file;
    file.name = u"export.zip";
    file.bytes = bytes;
    return ChatExportReader().read({file});
}

const std::string kUnreadable = "export.zip isn't a readable ZIP file.";

TEST(ChatZipDamage, ADamagedEntryGivesNoRow) {
    const std::string json = chatGptExport(2000);
    enum class Where { Start, Middle, Last };
    struct Case {
        bool deflate;
        bool descriptor;
        Where where;
    };
    std::vector<Case> cases;
    for (bool deflate : {false, true}) {
        for (bool descriptor : {false, true}) {
            for (Where where : {Where::Start, Where::Middle, Where::Last}) cases.push_back({deflate, descriptor, where});
        }
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.deflate ? "deflated" : "stored") + (c.descriptor ? ", descriptor" : "") + ", at " +
                     std::to_string(static_cast<int>(c.where)));
        testing::CraftedZip zip = craftZip({{"conversations.json", json, c.deflate, c.descriptor}});
        ASSERT_EQ(readZip(zip.bytes).rows->size(), 2000u);  // sound, it reads whole
        const auto [start, size] = zip.data[0];
        // The last byte that holds content: a deflate stream's very last byte
        // may hold only its end code, past the last byte the entry states.
        const size_t last = start + size - (c.deflate ? 2 : 1);
        const size_t at = c.where == Where::Start ? start : c.where == Where::Middle ? start + size / 2 : last;
        // One byte changed: deflated data may break, stored text fails its checksum.
        zip.bytes[at] = c.deflate ? static_cast<char>(zip.bytes[at] ^ 0xFF) : 'X';
        const ChatRead read = readZip(zip.bytes);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.error.value_or(""), kUnreadable);
        EXPECT_FALSE(read.rows && !read.rows->empty());
    }
}

TEST(ChatZipDamage, AnEntryShorterThanItsSizesSayGivesNoRow) {
    const std::string json = chatGptExport(2000);
    for (bool descriptor : {false, true}) {
        SCOPED_TRACE(descriptor);
        // The deflated data lose their last 50 bytes; the size and checksum are the whole text's.
        CraftedEntry entry{"conversations.json", json, true, descriptor};
        entry.cut = 50;
        const ChatRead read = readZip(craftZip({entry}).bytes);
        EXPECT_EQ(read.error.value_or(""), kUnreadable);
        EXPECT_FALSE(read.rows && !read.rows->empty());
    }
}

// Beside a damaged entry, a sound one keeps its rows, before or after it.
TEST(ChatZipDamage, ASoundEntryBesideADamagedOneKeepsItsRows) {
    const std::string damagedJson = chatGptExport(2000);
    const std::string soundJson = chatGptExport(3, "s");
    for (bool soundFirst : {false, true}) {
        SCOPED_TRACE(soundFirst);
        std::vector<CraftedEntry> entries = {{"conversations.json", damagedJson, false},
                                             {"more/conversations.json", soundJson, true}};
        if (soundFirst) std::swap(entries[0], entries[1]);
        testing::CraftedZip zip = craftZip(entries);
        const size_t damaged = soundFirst ? 1 : 0;
        zip.bytes[zip.data[damaged].start + zip.data[damaged].size / 2] = 'X';
        const ChatRead read = readZip(zip.bytes);
        ASSERT_TRUE(read.ok);
        ASSERT_TRUE(read.rows);
        ASSERT_EQ(read.rows->size(), 3u);
        for (const auto& row : *read.rows) EXPECT_EQ(row.title.substr(0, 7), "Title s");
        EXPECT_EQ(read.note, std::nullopt);
    }
}

// A stated size that its data cannot reach, or that differs from what they
// inflate to, is damage; no size is too large to be a lie.
TEST(ChatZipDamage, StatedSizesThatLieAreDamage) {
    const std::string json = chatGptExport(1);
    struct Case {
        const char* name;
        CraftedEntry entry;
    };
    const Case cases[] = {
        {"1 GiB", {"conversations.json", json, true, false, false, uint64_t{1} << 30}},
        {"3 GiB", {"conversations.json", json, true, false, true, uint64_t{3} << 30}},
        {"2^63", {"conversations.json", json, true, false, true, uint64_t{1} << 63}},
        {"2^63 after the data", {"conversations.json", json, true, true, true, uint64_t{1} << 63}},
        {"one byte more", {"conversations.json", json, true, false, false, json.size() + 1}},
        {"one byte less", {"conversations.json", json, true, false, false, json.size() - 1}},
        {"stored, one byte more", {"conversations.json", json, false, false, false, json.size() + 1}},
        {"stored, one byte more after the data", {"conversations.json", json, false, true, false, json.size() + 1}},
        {"nothing stored, 1 GiB said", {"conversations.json", "", true, false, false, uint64_t{1} << 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(readZip(craftZip({{c.entry.name, c.entry.content, c.entry.deflate}}).bytes).rows->size(),
                  c.entry.content.empty() ? 0u : 1u);
        const ChatRead read = readZip(craftZip({c.entry}).bytes);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.error.value_or(""), kUnreadable);
    }
}

// Data descriptors and ZIP64 sizes, as real exports write them, read as before.
TEST(ChatZipDamage, SoundArchivesOfEveryShapeRead) {
    const std::string json = chatGptExport(20);
    for (bool deflate : {false, true}) {
        for (bool descriptor : {false, true}) {
            for (bool zip64 : {false, true}) {
                SCOPED_TRACE(std::to_string(deflate) + std::to_string(descriptor) + std::to_string(zip64));
                const ChatRead read = readZip(craftZip({{"folder/conversations.json", json, deflate, descriptor, zip64},
                                                        {"other.json", "{}", deflate, descriptor, zip64}})
                                                  .bytes);
                ASSERT_TRUE(read.ok) << read.error.value_or("");
                EXPECT_EQ(read.rows->size(), 20u);
            }
        }
    }
    // 65,535 entries fill the count field with what is also ZIP64's marker.
    std::vector<CraftedEntry> entries(65534, CraftedEntry{"", "", false});
    for (size_t i = 0; i < entries.size(); ++i) entries[i].name = "x/" + std::to_string(i);
    entries.push_back({"conversations.json", json});
    const ChatRead full = readZip(craftZip(entries).bytes);
    ASSERT_TRUE(full.ok) << full.error.value_or("");
    EXPECT_EQ(full.rows->size(), 20u);
}

// Records that share or overlap local data, or point outside the archive or
// into its directory: not a readable ZIP, however sound each looks alone.
TEST(ChatZipDamage, RecordsThatOverlapOrPointOutsideAreRefused) {
    const std::string json = chatGptExport(2);
    const std::vector<CraftedEntry> one = {{"conversations.json", json}};
    const std::vector<CraftedEntry> two = {{"a/conversations.json", json}, {"b/conversations.json", json}};
    const testing::CraftedZip sound = craftZip(two);
    const uint64_t second = sound.data[1].start - 30 - two[1].name.size();
    // A stored entry whose data hold a whole local entry, and a record that points at it.
    const std::string inner = craftZip({{"b.json", json, false}}).bytes;
    const std::vector<CraftedEntry> nested = {{"a.bin", inner, false}, {"b.json", json, false}};
    const uint64_t innerAt = craftZip(nested).data[0].start;
    struct Case {
        const char* name;
        std::vector<CraftedEntry> entries;
        std::vector<CraftedRecord> records;
    };
    const Case cases[] = {
        {"two records, one entry", one, {{0, {}, "a.json"}, {0, {}, "b.json"}}},
        {"the second entry's record at the first's data", two, {{0}, {1, sound.data[0].start}}},
        {"the first entry's record inside the second's data", two, {{0, second + 40}, {1}}},
        {"a record inside another entry's data", nested, {{0}, {1, innerAt}}},
        {"a record past the end", one, {{0, sound.bytes.size() + 100}}},
        {"a record at the directory", two, {{0}, {1, sound.directoryStart}}},
        {"a record at 4 GiB", one, {{0, 0xFFFFFFF0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChatRead read = readZip(craftZip(c.entries, c.records).bytes);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.error.value_or(""), kUnreadable);
    }
    EXPECT_EQ(readZip(sound.bytes).rows->size(), 4u);
}

// Directories and headers that lie about themselves.
TEST(ChatZipDamage, LyingStructuresAreRefused) {
    const std::string json = chatGptExport(2);
    const testing::CraftedZip sound = craftZip({{"conversations.json", json}});
    const size_t end = sound.bytes.size() - 22;
    struct Case {
        const char* name;
        size_t at;
        std::string bytes;
    };
    const Case cases[] = {
        {"more records than there are", end + 8, std::string("\x05\x00\x05\x00", 4)},
        {"a directory larger than the archive", end + 12, std::string("\x00\x00\x10\x00", 4)},
        {"a directory past the end", end + 16, std::string("\x00\x00\x10\x00", 4)},
        {"a local name longer than the data", 26, std::string("\xFF\x7F", 2)},
        {"a record's ZIP64 marker without its field", sound.directoryStart + 20, std::string("\xFF\xFF\xFF\xFF", 4)},
        {"the data reaching into the directory", sound.directoryStart + 20, std::string("\xFF\xFF\x00\x00", 4)},
        {"nothing stored for the stated size", sound.directoryStart + 20, std::string(4, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = sound.bytes;
        bytes.replace(c.at, c.bytes.size(), c.bytes);
        const ChatRead read = readZip(bytes);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.error.value_or(""), kUnreadable);
    }

    // The ZIP64 extra field of the central record: sizes, then the compressed size.
    const testing::CraftedZip wide = craftZip({{"conversations.json", json, true, false, true}});
    const size_t extra = wide.directoryStart + 46 + std::string("conversations.json").size() + 4;
    const std::pair<const char*, size_t> fields[] = {{"ZIP64 size", extra}, {"ZIP64 compressed size", extra + 8}};
    for (const auto& [name, at] : fields) {
        SCOPED_TRACE(name);
        std::string bytes = wide.bytes;
        for (size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>(0x7F);
        EXPECT_EQ(readZip(bytes).error.value_or(""), kUnreadable);
    }
    EXPECT_EQ(readZip(wide.bytes).rows->size(), 2u);
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

ChatRead readWithin(const ChatReadCeiling& ceiling, const std::vector<ChatFile>& files) {
    return ChatExportReader(ChatParserSet::standard(), ceiling).read(files);
}

ChatFile zipFile(const std::string& bytes) {
    ChatFile file;
    file.name = u"export.zip";
    file.bytes = bytes;
    return file;
}

// The work of reading the archive, as its read counts it (its rows too),
// whatever it ends in.
uint64_t workOf(const ChatFile& file) {
    ChatReadCeiling ceiling;
    MemoryBudget budget(ChatExportReader::kBaseBytes + 4 * (file.bytes.size() + file.text.size()),
                        ChatExportReader::kTextAllowance);
    const ChatConversationSink sink{[&](ChatConversation&& c) { ChatRowBuilder::build(c, 0, &ceiling); },
                                    [](size_t) {}};
    try {
        ChatIntake(ChatParserSet::standard()).read({file}, sink, budget, ceiling);
    } catch (const ChatReadError&) {  // what it holds does not change what it cost
    }
    return ceiling.spent();
}

uint64_t workOf(const std::string& zipBytes) { return workOf(zipFile(zipBytes)); }

// Every pass over an entry counts against the ceiling, not only its first:
// ten entries of three conversations beside entries of other kinds, one of
// which is read again to tell what it holds (an array whose whole tree must
// tell). The archive reads under a ceiling of exactly the work its read
// takes, more than its bytes, and not under one unit less.
TEST(ChatReadCeiling, EveryPassCountsItsWork) {
    std::vector<CraftedEntry> entries;
    for (int i = 0; i < 10; ++i) {
        entries.push_back({"e" + std::to_string(i) + "/conversations.json", chatGptExport(3, "e" + std::to_string(i) + "-")});
    }
    entries.push_back({"model_comparisons.json", R"([{"id":"m1","input":{}},{"id":"m2","input":{}}])"});
    entries.push_back({"notes.md", std::string(20000, 'n')});
    entries.push_back({"odd.json", "[1," + chatGptExport(2, "o").substr(1)});
    entries.push_back({"broken.json", chatGptExport(2, "b") + ","});
    entries.push_back({"user.json", std::string(10000, ' ') + R"({"id":"u1"})"});
    uint64_t total = 0;
    for (const auto& entry : entries) total += entry.content.size();
    const std::string bytes = craftZip(entries).bytes;
    const uint64_t work = workOf(bytes);
    EXPECT_GT(work, total + entries.size() * ChatReadCeiling::cost(Kind::Opened) + entries[12].content.size());
    struct Case {
        uint64_t cap;
        size_t rows;  // 0: too large
    };
    const Case cases[] = {{work, 30}, {work - 1, 0}, {total, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cap);
        const ChatRead read = readWithin(ChatReadCeiling(c.cap), {zipFile(bytes)});
        EXPECT_EQ(read.rows ? read.rows->size() : 0, c.rows);
        EXPECT_EQ(read.error.value_or(""), c.rows ? "" : "export.zip is too large to read.");
    }
}

// What the rows hold bounds the read's memory, so its cap follows the
// machine: a quarter of its memory, never below 1 GiB.
TEST(ChatReadCeiling, RowsMemoryCapIsAQuarterOfMemoryNeverBelowOneGiB) {
    constexpr uint64_t GiB = uint64_t{1} << 30;
    const std::pair<uint64_t, uint64_t> cases[] = {{0, GiB}, {2 * GiB, GiB}, {4 * GiB, GiB}, {6 * GiB, 3 * GiB / 2},
                                                   {64 * GiB, 16 * GiB}};
    for (const auto& [memory, cap] : cases) EXPECT_EQ(ChatReadCeiling::rowMemoryCapFor(memory), cap) << memory;
    EXPECT_GE(ChatReadCeiling::machineRowMemoryCap(), GiB);
}

// An entry that states more than the ceiling has left passes it when it is
// opened, before anything is inflated: the archive is too large, whatever
// other entries gave.
TEST(ChatReadCeiling, AnEntryStatingMoreThanIsLeftPassesIt) {
    const std::string large = chatGptExport(40, "l");
    const std::string small = chatGptExport(2, "s");
    const ChatReadCeiling ceiling(large.size() - 1);
    for (const auto& entries : {std::vector<CraftedEntry>{{"conversations.json", large}},
                                std::vector<CraftedEntry>{{"b/conversations.json", small}, {"conversations.json", large}}}) {
        SCOPED_TRACE(entries.size());
        const ChatRead read = readWithin(ceiling, {zipFile(craftZip(entries).bytes)});
        EXPECT_EQ(read.error.value_or(""), "export.zip is too large to read.");
        EXPECT_FALSE(read.rows && !read.rows->empty());
    }
}

// Each pass over an entry counts again, its opening and its bytes, against
// the ceiling it is read under: three passes need room for three, and a
// ceiling is a read's own, so another read counts from nothing.
TEST(ChatReadCeiling, EachPassCountsAgainstItsReadsCeiling) {
    const std::string content = chatGptExport(5);
    const std::string bytes = craftZip({{"conversations.json", content}}).bytes;
    const auto drain = [](const ChatByteSource& source) {
        const EcmaJson::Reader reader = source.open();
        std::string out(4096, '\0');
        size_t total = 0;
        for (size_t n; (n = reader(out.data(), out.size())) > 0;) total += n;
        return total;
    };
    const uint64_t pass = ChatReadCeiling::cost(Kind::Opened) + content.size();
    struct Case {
        const char* name;
        uint64_t cap;
        int passesRead;  // of three
    };
    const Case cases[] = {
        {"room for three passes", 3 * pass, 3},
        {"one unit short of three", 3 * pass - 1, 2},
        {"room for one", pass, 1},
        {"ten bytes", 10, 0},
    };
    const std::unique_ptr<ChatZipArchive> archive = ChatZipArchive::open(bytes);
    ASSERT_TRUE(archive);
    const ChatZipArchive::Entry& entry = archive->entries().at(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatReadCeiling ceiling(c.cap);
        int read = 0;
        try {
            for (; read < 3; ++read) EXPECT_EQ(drain(*archive->source(entry, ceiling)), content.size());
        } catch (const ChatReadCeiling::Passed&) {
        }
        EXPECT_EQ(read, c.passesRead);
        EXPECT_EQ(ceiling.passed(), c.passesRead < 3);
    }
}

// Rows past the ceiling on what they hold are not kept: the file whose rows
// pass it is too large, and a file before it keeps its rows.
TEST(ChatReadCeiling, RowsMemoryPastTheCeilingMakesItsFileTooLarge) {
    const auto textFile = [](const std::string& name, const std::string& text) {
        ChatFile file;
        file.name = EcmaString::fromUtf8(name);
        file.text = EcmaString::fromUtf8(text);
        return file;
    };
    const ChatReadCeiling ceiling(ChatReadCeiling::kShare.floor, 20000);
    const ChatFile few = textFile("few.json", chatGptExport(3, "f"));
    const ChatFile many = textFile("many.json", chatGptExport(300, "m"));
    EXPECT_EQ(readWithin(ceiling, {many}).error.value_or(""), "many.json is too large to read.");
    const ChatRead both = readWithin(ceiling, {few, many});
    ASSERT_TRUE(both.rows);
    EXPECT_EQ(both.rows->size(), 3u);
    EXPECT_EQ(both.note.value_or(""), "Left out many.json: it is too large to read.");
    EXPECT_EQ(readWithin(ceiling, {zipFile(craftZip({{"conversations.json", chatGptExport(300, "m")}}).bytes)})
                  .error.value_or(""),
              "export.zip is too large to read.");
}


ChatFile textFile(const std::string& name, const std::string& text) {
    ChatFile file;
    file.name = EcmaString::fromUtf8(name);
    file.text = EcmaString::fromUtf8(text);
    return file;
}

// An archive of empty records, beside a valid export: each file has its own
// share, so the archive that passes its share fails alone, in either order,
// and the export after it reads as it does alone.
TEST(ChatReadCeiling, AFileThatPassesItsShareFailsAlone) {
    const ChatFile valid = textFile("z-conversations.json", chatGptExport(3, "v"));
    std::string empty = "[";
    while (empty.size() < 60000) empty += "{},";
    ChatFile records = zipFile(craftZip({{"records.json", empty + "{}]"}}).bytes);
    records.name = u"a-empty-records.zip";
    const uint64_t share = 2 * workOf(craftZip({{"conversations.json", chatGptExport(3, "v")}}).bytes);
    ASSERT_GT(workOf(records.bytes), share);
    for (const auto& files : {std::vector<ChatFile>{records, valid}, std::vector<ChatFile>{valid, records}}) {
        SCOPED_TRACE(EcmaString::toUtf8(files.front().name));
        const ChatRead read = readWithin(ChatReadCeiling(share), files);
        ASSERT_TRUE(read.rows);
        EXPECT_EQ(read.rows->size(), 3u);
        EXPECT_EQ(read.note.value_or(""), "Left out a-empty-records.zip: it is too large to read.");
    }
}

// A file's share grows with the bytes its read reads from a floor: a valid
// export that needs more than the floor reads where its bytes buy enough,
// and an archive buys by its entries' compressed bytes (at a rate of its
// own), not by what they say they inflate to.
TEST(ChatReadCeiling, AFilesShareGrowsWithItsSizeOnDisk) {
    const std::string json = chatGptExport(300, "g");
    const testing::CraftedZip crafted = craftZip({{"conversations.json", json}});
    const std::string zipped = crafted.bytes;
    const uint64_t compressed = crafted.data[0].size;
    ASSERT_LT(zipped.size() * 4, json.size());
    const ChatFile plain = textFile("conversations.json", json);
    const uint64_t plainWork = workOf(plain);
    const uint64_t zipWork = workOf(zipped);
    struct Case {
        const char* name;
        ChatFile file;
        ChatReadCeiling::Share share;
        bool reads;
    };
    const Case cases[] = {
        {"a file within the floor", plain, {2 * plainWork, 0, 0}, true},
        {"a file past the floor, without growth", plain, {plainWork / 4, 0, 0}, false},
        {"a file past the floor, grown by its bytes", plain, {plainWork / 4, plainWork / json.size() + 2, 0}, true},
        {"a file grown at an archive's rate", plain, {plainWork / 4, 0, plainWork / json.size() + 2}, false},
        {"an archive grown by its bytes at the rate its text needs", zipFile(zipped),
         {zipWork / 4, 0, zipWork / json.size() + 2}, false},
        {"an archive grown enough by its own bytes", zipFile(zipped), {zipWork / 4, 0, zipWork / compressed + 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChatRead read = readWithin(ChatReadCeiling(c.share), {c.file});
        EXPECT_EQ(read.rows ? read.rows->size() : 0u, c.reads ? 300u : 0u);
        EXPECT_EQ(read.error.value_or(""),
                  c.reads ? "" : EcmaString::toUtf8(c.file.name) + " is too large to read.");
    }
}

// When no file gave a conversation, the failure names the files too large to
// read for that, then words the others as it would alone; a lone list of
// download links among them keeps its links, which its sentence points at.
TEST(ChatReadCeiling, ACombinedFailureNamesTheFilesTooLarge) {
    const std::string large = chatGptExport(50, "l");
    const uint64_t share = workOf(craftZip({{"conversations.json", large}}).bytes) / 4;
    const ChatFile user = textFile("user.json", R"({"name":"x"})");
    const ChatFile notes = textFile("notes.md", "# Notes");
    const ChatFile manifest = textFile("manifest-1.json", "[]");
    const ChatFile linkList = textFile(
        "deep-links.json",
        R"({"data_files":[{"category":"conversations","export_url":"https://claude.ai/e/1","filename":"c.zip"}]})");
    const std::string linkSentence =
        "This is Claude's list of download links, not your chats. Open the link below in the browser where you're "
        "signed in to Claude to download your conversations, then drop that ZIP here. Claude's links may work only "
        "once.";
    const std::vector<ChatRead::Link> links = {{"c.zip", "https://claude.ai/e/1"}};
    const std::string notRecognised =
        " isn't a conversations file we recognize. Upload the ZIP from the app's data export, or the files inside it.";
    struct Case {
        std::vector<ChatFile> files;
        std::string error;
        std::vector<ChatRead::Link> links;  // offered exactly where the sentence speaks of them
    };
    const Case cases[] = {
        {{textFile("a.json", large)}, "a.json is too large to read."},
        {{textFile("a.json", large), textFile("b.json", large)}, "a.json, b.json are too large to read."},
        {{textFile("a.json", large), user}, "a.json is too large to read. user.json" + notRecognised},
        {{user, textFile("a.json", large), notes},
         "a.json is too large to read. None of these files hold conversations we recognize: user.json, notes.md. "
         "Upload the ZIP from the app's data export, or all the files from the unzipped download."},
        {{textFile("a.json", large), manifest},
         "a.json is too large to read. manifest-1.json looks like the list of files in your download, not your "
         "chats. Pick the ZIP you downloaded, or the other files that came with it."},
        {{user, notes},
         "None of these files hold conversations we recognize: user.json, notes.md. Upload the ZIP from the app's "
         "data export, or all the files from the unzipped download."},
        {{linkList}, linkSentence, links},
        {{textFile("a.json", large), linkList}, "a.json is too large to read. " + linkSentence, links},
        {{linkList, textFile("a.json", large), textFile("b.json", large)},
         "a.json, b.json are too large to read. " + linkSentence, links},
        {{textFile("a.json", large), linkList, user},
         "a.json is too large to read. None of these files hold conversations we recognize: deep-links.json, "
         "user.json. Upload the ZIP from the app's data export, or all the files from the unzipped download."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const ChatRead read = readWithin(ChatReadCeiling(share), c.files);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.error.value_or(""), c.error);
        EXPECT_EQ(read.links.value_or(std::vector<ChatRead::Link>{}), c.links);
    }
}

// An entry read soundly to its end has had its checksum checked there: the
// check for damage need not read it again. A read that stops short, or one
// that finds damage, says nothing of the kind.
TEST(ChatZipDamage, OnlyAReadThatEndsSoundlyVouchesForAnEntry) {
    const std::string json = chatGptExport(50);
    testing::CraftedZip damaged = craftZip({{"conversations.json", json, false}});
    damaged.bytes[damaged.data[0].start + damaged.data[0].size / 2] = 'X';  // fails its checksum
    struct Case {
        const char* name;
        std::string bytes;
        size_t readAtMost;  // bytes the read takes before it stops
        bool vouched;
    };
    const Case cases[] = {
        {"a sound entry read to its end", craftZip({{"conversations.json", json}}).bytes, SIZE_MAX, true},
        {"a sound entry read in part", craftZip({{"conversations.json", json}}).bytes, json.size() / 2, false},
        {"a sound entry read to its last byte, not past it", craftZip({{"conversations.json", json}}).bytes,
         json.size(), false},
        {"a damaged entry read to its end", damaged.bytes, SIZE_MAX, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ChatZipArchive> archive = ChatZipArchive::open(c.bytes);
        ASSERT_TRUE(archive);
        const ChatZipArchive::Entry& entry = archive->entries().at(0);
        EXPECT_FALSE(archive->readSoundToItsEnd(entry));
        ChatReadCeiling ceiling;
        try {
            const EcmaJson::Reader reader = archive->source(entry, ceiling)->open();
            std::string piece(1000, '\0');
            for (size_t taken = 0; taken < c.readAtMost;) {
                const size_t n = reader(piece.data(), std::min(piece.size(), c.readAtMost - taken));
                if (n == 0) break;
                taken += n;
            }
        } catch (const ChatZipArchive::Damaged&) {
        }
        EXPECT_EQ(archive->readSoundToItsEnd(entry), c.vouched);
    }
}

}  // namespace
}  // namespace vt
