// A read's share of work and its memory grow with what it will read, taken
// once when each file opens: bytes it never reads (an archive's unread
// entries, a stub before it, a hole) buy nothing; a read of many files ends
// within what their bytes buy; what the parse may hold stays within the
// machine's memory; a file read while it grows is read at the size it had.

#include "ChatGptExportText.h"
#include "CraftedZip.h"
#include "chats/ChatConversationSink.h"
#include "chats/ChatExportReader.h"
#include "chats/ChatFile.h"
#include "chats/ChatIntake.h"
#include "chats/ChatOpenedFile.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatReadError.h"
#include "chats/ChatReadStopped.h"
#include "chats/ChatRowBuilder.h"
#include "support/TempDir.h"
#include "text/EcmaString.h"
#include "text/MemoryBudget.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>
#include <vector>

namespace vt {
namespace {

using testing::CraftedEntry;
using testing::CraftedZip;
using testing::chatGptExport;
using testing::craftZip;
using testing::movedOn;
using testing::spanningAfterItsStream;

ChatFile inMemory(const std::string& name, const std::string& bytes) {
    ChatFile file;
    file.name = EcmaString::fromUtf8(name);
    file.bytes = bytes;
    return file;
}

ChatFile onDisk(const std::filesystem::path& path) {
    ChatFile file;
    file.name = EcmaString::fromUtf8(path.filename().string());
    file.path = path;
    return file;
}

// `bytes` written at `at` into a new file, whose first `at` bytes are a hole.
std::filesystem::path writeAfterHole(const std::filesystem::path& path, uint64_t at, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    return path;
}

// The archive with a hole of `hole` bytes after its first entry's data,
// which the entry's headers say its compressed data span: the entry's
// stream ends (or fails) before the hole, and nothing reads it.
std::filesystem::path writeHoleInFirstEntry(const std::filesystem::path& path, const CraftedZip& zip, uint64_t hole) {
    std::filesystem::create_directories(path.parent_path());
    std::string bytes = movedOn(zip, hole, 1);
    const auto spanned = [&](size_t at) {
        std::string size;
        testing::putLe(size, zip.data[0].size + hole, 4);
        bytes.replace(at, 4, size);
    };
    spanned(18);                      // the local header's compressed size
    spanned(zip.directoryStart + 20);  // the central record's
    const size_t end = zip.data[0].start + zip.data[0].size;
    writeAfterHole(path, hole + end, bytes.substr(end));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_EQ(::pwrite(fd, bytes.data(), end, 0), static_cast<ssize_t>(end));
    ::close(fd);
    return path;
}

// What the intake's read of the files pays (their rows too), and the
// ceiling it paid into; failures are what they are.
ChatReadCeiling paidFor(const std::vector<ChatFile>& files, ChatReadCeiling ceiling = ChatReadCeiling()) {
    MemoryBudget budget(ChatExportReader::kBaseBytes, ChatExportReader::kTextAllowance);
    const ChatConversationSink sink{[&](ChatConversation&& c) { ChatRowBuilder::build(c, 0, &ceiling); },
                                    [](size_t) {}};
    try {
        ChatIntake(ChatParserSet::standard()).read(files, sink, budget, ceiling);
    } catch (const ChatReadError&) {
    }
    return ceiling;
}

std::string outcome(const ChatRead& read) {
    return read.rows && !read.rows->empty() ? std::to_string(read.rows->size()) + " rows" : read.error.value_or("");
}

// A read of one file under a share, and what it ends in.
struct ShareCase {
    const char* name;
    ChatFile file;
    ChatReadCeiling::Share share;
    std::string outcome;
};

void expectOutcomes(const std::vector<ShareCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(ChatExportReader(ChatParserSet::standard(), ChatReadCeiling(c.share)).read({c.file})),
                  c.outcome);
    }
}

// An archive reads within the share its read buys whatever lies beside the
// entries it reads: an unread stored entry, a self-extractor's stub before
// it, or a hole (before it, or inside an entry's stated data), each many
// times the archive's size, give it the share of the unpadded archive. A stored entry that is read buys at the rate of a
// file, for it cannot inflate.
TEST(ChatReadShare, APaddedArchiveHasTheShareOfTheUnpaddedOne) {
    const test::TempDir dir;
    const std::string json = chatGptExport(300, "p");
    const std::string zipped = craftZip({{"conversations.json", json}}).bytes;
    const uint64_t work = paidFor({inMemory("export.zip", zipped)}).spent();
    const std::string padding(8 * zipped.size() + (1 << 20), 'z');
    std::vector<CraftedEntry> withUnread = {{"conversations.json", json}, {"padding.bin", padding, false}};
    const std::string stub = "#!/bin/sh\nexit 0\n" + padding;
    const uint64_t hole = uint64_t{3} << 30;  // offsets past it still fit a record's four bytes
    const std::string stored = craftZip({{"conversations.json", json, false}}).bytes;

    // Half the rate the export needs by its compressed bytes, or twice it.
    const uint64_t needed = work / zipped.size() + 1;
    const ChatReadCeiling::Share half{work / 4, needed / 2, needed / 2};
    const ChatReadCeiling::Share twice{work / 4, 2 * needed, 2 * needed};
    const uint64_t neededStored = work / json.size() + 1;
    const std::string tooLarge = "export.zip is too large to read.";
    expectOutcomes({
        {"unpadded, at half the rate", inMemory("export.zip", zipped), half, tooLarge},
        {"beside an unread stored entry", inMemory("export.zip", craftZip(withUnread).bytes), half, tooLarge},
        {"after a self-extractor's stub", inMemory("export.zip", stub + movedOn(craftZip({{"conversations.json", json}}),
                                                                                stub.size())),
         half, tooLarge},
        {"after a 3 GiB hole", onDisk(writeAfterHole(dir / "export.zip", hole, movedOn(craftZip({{"conversations.json", json}}), hole))),
         half, tooLarge},
        {"beside an entry whose data span a 3 GiB hole",
         onDisk(writeHoleInFirstEntry(dir / "spanned" / "export.zip", craftZip({{"pad.json", "x"}, {"conversations.json", json}}),
                                      hole)),
         half, tooLarge},
        {"its entry's stream before a 3 GiB hole that entry spans",
         onDisk(writeHoleInFirstEntry(dir / "trailing" / "export.zip", craftZip({{"conversations.json", json}}), hole)),
         half,
         tooLarge},
        {"its entry's stream before a hole, at twice the rate",
         onDisk(writeHoleInFirstEntry(dir / "trailing" / "export.zip", craftZip({{"conversations.json", json}}), hole)),
         twice,
         "300 rows"},
        {"unpadded, at twice the rate", inMemory("export.zip", zipped), twice, "300 rows"},
        {"beside an unread stored entry, at twice the rate", inMemory("export.zip", craftZip(withUnread).bytes), twice,
         "300 rows"},
        {"stored, at a file's rate below what it needs", inMemory("export.zip", stored),
         {work / 4, neededStored / 2, 4 * neededStored}, tooLarge},
        {"stored, at a file's rate above what it needs", inMemory("export.zip", stored),
         {work / 4, 2 * neededStored, 0}, "300 rows"},
    });
}

// Real bytes that an entry's data span after its stream has ended are never
// read, and buy nothing once its read has found where its stream ends: an
// export whose share of work its bytes would pass at half the rate it
// needs, beside such an entry read before or after it, or its own entry
// spanning them, passes it there too; at twice the rate it reads. Nor does
// an entry have more room to parse in than a file of its text: one that
// needs far more than that fails as too large however many bytes it spans.
TEST(ChatReadShare, BytesAfterAnEntrysStreamBuyNothing) {
    const std::string json = chatGptExport(3000, "t");
    const std::string zipped = craftZip({{"conversations.json", json}}).bytes;
    const uint64_t work = paidFor({inMemory("export.zip", zipped)}).spent();
    const uint64_t needed = work / zipped.size() + 1;
    const ChatReadCeiling::Share half{work / 4, needed / 2, needed / 2};
    const ChatReadCeiling::Share twice{work / 4, 2 * needed, 2 * needed};
    const std::string after(8 * zipped.size() + (1 << 20), 'z');
    const std::string tooLarge = "export.zip is too large to read.";
    const auto spanning = [&](const std::vector<CraftedEntry>& entries, size_t entry, const std::string& bytes) {
        return inMemory("export.zip", spanningAfterItsStream(craftZip(entries), entry, bytes));
    };
    // Many small values, each held as a parsed tree: dozens of times its
    // bytes, and more than the read's base beside four times them; zeros
    // after its stream that would buy room for it.
    std::string values = "[0";
    while (values.size() < (size_t{3} << 20)) values += ",0";
    values += "]";
    const std::string zeros(size_t{16} << 20, '\0');
    expectOutcomes({
        {"its own entry spanning them", spanning({{"conversations.json", json}}, 0, after), half, tooLarge},
        {"before an entry spanning them", spanning({{"conversations.json", json}, {"pad.json", "x"}}, 1, after), half,
         tooLarge},
        {"after an entry spanning them", spanning({{"pad.json", "x"}, {"conversations.json", json}}, 0, after), half,
         tooLarge},
        {"its own entry spanning them, at twice the rate", spanning({{"conversations.json", json}}, 0, after), twice,
         "3000 rows"},
        {"before an entry spanning them, at twice the rate",
         spanning({{"conversations.json", json}, {"pad.json", "x"}}, 1, after), twice, "3000 rows"},
        {"a tree of many values spanning zeros", spanning({{"conversations.json", values}}, 0, zeros),
         ChatReadCeiling::kShare, tooLarge},
    });
}

// A file's hole reads as zeros but buys nothing: an export followed by a
// 3 GiB hole has the share of the export alone, so its read passes a share
// too small for the export instead of reading on into the hole.
TEST(ChatReadShare, AFilesHoleBuysNothing) {
    const test::TempDir dir;
    const std::string json = chatGptExport(300, "h");
    const ChatFile file = onDisk(dir.write("conversations.json", json));
    const uint64_t work = paidFor({file}).spent();
    const std::filesystem::path sparse = dir / "sparse" / "conversations.json";
    std::filesystem::create_directories(sparse.parent_path());
    writeAfterHole(sparse, 0, json);
    ASSERT_EQ(::truncate(sparse.c_str(), off_t{3} << 30), 0);
    const ChatReadCeiling::Share half{work / 4, (work / json.size() + 1) / 2, 0};
    EXPECT_EQ(outcome(ChatExportReader(ChatParserSet::standard(), ChatReadCeiling(half)).read({onDisk(sparse)})),
              "conversations.json is too large to read.");
}

// A file system's answers to SEEK_DATA and SEEK_HOLE that cannot all be
// true of a file that holds data throughout: each leaves the walk over the
// file's data with nothing it can trust, so the whole file counts.
struct LyingSeeks {
    const char* name;
    ChatOpenedFile::Seek seek;
};

off_t failing(int error) {
    errno = error;
    return -1;
}

std::vector<LyingSeeks> lyingSeeks() {
    const auto truly = [](int fd, off_t at, int whence) { return ::lseek(fd, at, whence); };
    return {
        // As OpenZFS answers for a file with unwritten changes.
        {"both answer the offset asked", [](int, off_t at, int) { return at; }},
        {"no data from the start (ENXIO)",
         [=](int fd, off_t at, int whence) { return whence == SEEK_DATA ? failing(ENXIO) : truly(fd, at, whence); }},
        {"data only past the end",
         [=](int fd, off_t at, int whence) { return whence == SEEK_DATA ? off_t{1} << 40 : truly(fd, at, whence); }},
        {"a hole where data begin",
         [=](int fd, off_t at, int whence) { return whence == SEEK_HOLE ? at : truly(fd, at, whence); }},
        {"data that go back",
         [](int, off_t at, int whence) { return whence == SEEK_HOLE ? at + 1 : at == 0 ? 0 : at - 1; }},
        {"seeks the file system does not know (EINVAL)", [](int, off_t, int) { return failing(EINVAL); }},
    };
}

// Where the file system's seeks lie, a valid export still counts all its
// bytes: at a rate that buys it twice what it needs by them, it reads, and
// the walk over its data ends.
TEST(ChatReadShare, AFileSystemWhoseSeeksLieCountsTheWholeFile) {
    const test::TempDir dir;
    const std::string json = chatGptExport(300, "s");
    const ChatFile file = onDisk(dir.write("conversations.json", json));
    const uint64_t work = paidFor({file}).spent();
    const ChatReadCeiling::Share twice{work / 4, 2 * (work / json.size() + 1), 0};
    for (const LyingSeeks& lie : lyingSeeks()) {
        SCOPED_TRACE(lie.name);
        const ChatOpenedFile::SeekScope scope(lie.seek);
        EXPECT_EQ(ChatOpenedFile::open(file.path)->dataBytes(), json.size());
        EXPECT_EQ(outcome(ChatExportReader(ChatParserSet::standard(), ChatReadCeiling(twice)).read({file})), "300 rows");
    }
}

// The walk over a file's data sees the read's stop: where a file system
// names its data a byte at a time, the stop ends the read at the next step.
TEST(ChatReadShare, TheWalkOverAFilesDataSeesTheStop) {
    const test::TempDir dir;
    const ChatFile file = onDisk(dir.write("conversations.json", chatGptExport(300, "w")));
    std::stop_source stop;
    size_t seeks = 0;
    size_t afterStop = 0;
    const ChatOpenedFile::SeekScope scope([&](int, off_t at, int whence) {
        afterStop += stop.stop_requested() ? 1 : 0;
        if (++seeks == 1000) stop.request_stop();
        return whence == SEEK_DATA ? at : at + 1;
    });
    EXPECT_THROW(ChatExportReader(ChatParserSet::standard()).read({file}, stop.get_token()), ChatReadStopped);
    EXPECT_LE(afterStop, 1u);
}

// Forty files that each need three times the floor, and a valid export,
// with a share whose bytes buy a tenth of what a hostile file needs and
// twice what the export needs; `bound` is what the read may spend: the
// read's floors beside what all their bytes buy.
struct HostileRead {
    std::vector<ChatFile> files;
    ChatReadCeiling::Share share{0, 0, 0};
    uint64_t bound = 0;
};

HostileRead hostileFilesAndAnExport() {
    // Read as one tree, each value costs many times its two bytes.
    std::string records = "[\"\xE2\x80\xA8# Conversation: x\"";
    while (records.size() < 20000) records += ",1";
    records += "]";
    const ChatFile hostile = inMemory("records.json", records);
    const uint64_t hostileWork = paidFor({hostile}).spent();
    const std::string json = chatGptExport(40, "v");
    const ChatFile valid = inMemory("conversations.json", json);
    const uint64_t validWork = paidFor({valid}).spent();

    const uint64_t perByte = std::max(hostileWork / records.size() / 10, 2 * (validWork / json.size() + 1));
    EXPECT_LT(perByte * records.size(), hostileWork / 3) << "the hostile files must need far more than their bytes buy";
    HostileRead read;
    read.share = {hostileWork / 3, perByte, perByte};
    read.files.assign(40, hostile);
    for (size_t i = 0; i < read.files.size(); ++i) {
        read.files[i].name = EcmaString::fromUtf8("records-" + std::to_string(i) + ".json");
    }
    read.files.push_back(valid);
    const uint64_t bought = perByte * (read.files.size() - 1) * records.size() + perByte * json.size();
    // A payment that would pass a file's share ends the file where the share ends.
    read.bound = read.share.readFloors * read.share.floor + bought + read.files.size();
    return read;
}

// Many files that each pass their share spend, all told, no more than the
// read's floors beside what their bytes buy: the first one past its share
// fails alone and the next still has a floor, and after them a valid export
// reads within what its own bytes buy.
TEST(ChatReadShare, ManyFilesEndWithinWhatTheirBytesBuy) {
    const HostileRead hostile = hostileFilesAndAnExport();
    EXPECT_LE(paidFor(hostile.files, ChatReadCeiling(hostile.share)).spent(), hostile.bound);

    const ChatRead read = ChatExportReader(ChatParserSet::standard(), ChatReadCeiling(hostile.share)).read(hostile.files);
    EXPECT_EQ(outcome(read), "40 rows");
    EXPECT_EQ(read.note.value_or(""), "Left out records-0.json, records-1.json, records-2.json, records-3.json and 36 "
                                      "more: they are too large to read.");
}

// A .zip that fails leaves no share behind it, whatever its size on disk
// (holes or real bytes) bought while it opened: the many files after it
// spend no more than without it, beside what it spent itself, and the
// valid export among them still reads.
TEST(ChatReadShare, AZipThatFailsLeavesNoShare) {
    const test::TempDir dir;
    const HostileRead hostile = hostileFilesAndAnExport();
    ChatFile hiddenZip = onDisk(writeAfterHole(dir / ".zip", (uint64_t{1} << 40) - 4096, std::string(4096, 'z')));
    hiddenZip.asText = true;
    const std::string noConversations = "[" + std::string(1 << 20, ' ') + "]";
    const ChatFile failed[] = {
        onDisk(writeAfterHole(dir / "sparse.zip", (uint64_t{1} << 40) - 4096, std::string(4096, 'z'))),
        inMemory("bytes.zip", std::string(1 << 20, 'z')),
        hiddenZip,
        inMemory("stored.zip", craftZip({{"user.json", noConversations, false}}).bytes),
        inMemory("deflated.zip", craftZip({{"user.json", noConversations}}).bytes),
    };
    for (const ChatFile& zip : failed) {
        SCOPED_TRACE(EcmaString::toUtf8(zip.name));
        const uint64_t alone = paidFor({zip}, ChatReadCeiling(hostile.share)).spent();
        std::vector<ChatFile> files = hostile.files;
        files.insert(files.begin(), zip);
        EXPECT_LE(paidFor(files, ChatReadCeiling(hostile.share)).spent(), hostile.bound + alone + 1);
        EXPECT_EQ(outcome(ChatExportReader(ChatParserSet::standard(), ChatReadCeiling(hostile.share)).read(files)),
                  "40 rows");
    }
}

// One ChatGPT conversation of `messages` short messages, in a chain.
std::string longConversation(int messages) {
    std::string mapping;
    for (int m = 0; m < messages; ++m) {
        const std::string node = "n" + std::to_string(m);
        mapping += (m ? "," : "") + ("\"" + node + R"(":{"id":")" + node + R"(","message":{"author":{"role":")") +
                   (m % 2 ? "assistant" : "user") + R"("},"content":{"content_type":"text","parts":["message )" + node +
                   R"("]}},"parent":)" + (m ? "\"n" + std::to_string(m - 1) + "\"" : std::string("null")) +
                   R"(,"children":[)" + (m + 1 < messages ? "\"n" + std::to_string(m + 1) + "\"" : std::string()) + "]}";
    }
    return R"([{"title":"Long","create_time":1700000000,"update_time":1700000001,"conversation_id":"long",)"
           R"("current_node":"n)" + std::to_string(messages - 1) + R"(","mapping":{)" + mapping + "}}]";
}

// What the parse may hold grows with the file it reads, but never past half
// the machine's memory: a conversation held whole while it is read, which
// its file's size gives room for, reads on a machine with memory for it and
// is too large on one without.
TEST(ChatReadShare, TheParsesMemoryStaysWithinTheMachines) {
    const test::TempDir dir;
    const ChatFile file = onDisk(dir.write("conversations.json", longConversation(100000)));
    const ChatReadCeiling ceiling(ChatReadCeiling::Share{uint64_t{1} << 40, 0, 0});
    EXPECT_EQ(outcome(ChatExportReader(ChatParserSet::standard(), ceiling, uint64_t{64} << 30).read({file})), "1 rows");
    EXPECT_EQ(outcome(ChatExportReader(ChatParserSet::standard(), ceiling, uint64_t{64} << 20).read({file})),
              "conversations.json is too large to read.");
}

// The budget's limit grows with the room given it and comes back down as the
// room is taken back, but never passes the most it may hold.
TEST(ChatReadShare, TheBudgetsLimitNeverPassesItsMost) {
    MemoryBudget budget(100, 0, 1000);
    budget.raise(600);
    EXPECT_EQ(budget.limit(), 700u);
    budget.raise(600);
    EXPECT_EQ(budget.limit(), 1000u);
    EXPECT_FALSE(budget.take(1001));
    budget.lower(600);
    EXPECT_EQ(budget.limit(), 700u);
    budget.lower(600);
    EXPECT_EQ(budget.limit(), 100u);
}

// A file that grows while it is read is read at the size it had when it
// opened, the size its share and room came from: what is written after it
// opened is not read.
TEST(ChatReadShare, AGrowingFileIsReadAtItsSizeWhenItOpened) {
    const test::TempDir dir;
    const std::string json = chatGptExport(8000, "g");
    ASSERT_GT(json.size(), size_t{2} << 20);  // more than the pieces the read takes at once
    const std::filesystem::path path = dir.write("conversations.json", json);
    size_t taken = 0;
    const ChatConversationSink sink{[&](ChatConversation&&) {
                                        if (taken++ == 0) std::ofstream(path, std::ios::app) << std::string(1 << 20, 'x');
                                    },
                                    [&](size_t n) { taken -= n; }};
    ChatReadCeiling ceiling;
    MemoryBudget budget(ChatExportReader::kBaseBytes, ChatExportReader::kTextAllowance);
    const ChatIntake::Result result = ChatIntake(ChatParserSet::standard()).read({onDisk(path)}, sink, budget, ceiling);
    EXPECT_TRUE(result.skipped.empty());
    EXPECT_EQ(taken, 8000u);
    EXPECT_EQ(ceiling.tally()[ChatReadCeiling::Kind::Inflated] % json.size(), 0u);
}

}  // namespace
}  // namespace vt
