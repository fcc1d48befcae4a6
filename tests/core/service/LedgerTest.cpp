/*
 * Checks Ledger, which keeps a JSON file of what was sent for each session path, down to its exact
 * bytes, its handling of bad files and its writes from several threads and processes. Most tests
 * call record and then open a second Ledger on the same path or decode the text, which proves the
 * result on disk and not just in memory. The fixture gives each test a folder of its own with no
 * ledger in it yet. Some tests fork; those children end by _exit or SIGKILL and so never run
 * TearDown, which would delete the folder under the parent.
 */
#include "service/Ledger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Reads in binary so that the bytes compare as stored. A file that cannot be opened gives an empty
// string, not an error.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the text is
// written out before a Ledger opens the file.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A UTC time in whole seconds: at(2025, 1, 31, 9, 30, 0) is 2025-01-31T09:30:00Z.
sys_seconds at(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s};
}

// Hash and time are fixed, so two calls with the same arguments give equal entries and a test can
// compare against a fresh call. The 64 characters are the length of a SHA-256 in hex.
LedgerEntry entry(LedgerEntry::Status status, int64_t size, std::optional<std::string> id = std::nullopt) {
    return LedgerEntry{status, std::string(64, 'a'), size, std::move(id), at(2025, 1, 31, 9, 30, 0)};
}

class LedgerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/vt-ledger-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        file = folder / "ledger.json";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Matches by prefix, which finds ledger.json.corrupt as well as longer names made from it. The
    // order is that of the directory and not fixed, so callers count or search.
    std::vector<fs::path> corruptCopies() const {
        std::vector<fs::path> copies;
        for (const auto& item : fs::directory_iterator(folder)) {
            if (item.path().filename().string().starts_with("ledger.json.corrupt")) copies.push_back(item.path());
        }
        return copies;
    }

    fs::path folder;
    // Just the path: SetUp does not create the file.
    fs::path file;
};

TEST_F(LedgerTest, WritesTheExactFileFormAndReadsItBack) {
    Ledger ledger(file);
    const LedgerEntry sent{LedgerEntry::Status::submitted, "ab12", 1234, "up/1", at(2025, 1, 31, 9, 30, 0)};
    const LedgerEntry dup{LedgerEntry::Status::duplicate, "cd34", 5, std::nullopt, at(2026, 12, 1, 23, 59, 59)};
    // Recorded second, yet expected first in the file, because the entries are sorted by path.
    ledger.record("/home/u/.codex/b \"q\".jsonl", dup);
    ledger.record("/home/u/.codex/a\xC3\xA9.jsonl", sent);

    // The form compared here has sorted keys, no spaces, "/" written as "\/", UTF-8 left as it is,
    // and no uploadId key at all for an entry without one.
    EXPECT_EQ(readText(file),
              "{\"\\/home\\/u\\/.codex\\/a\xC3\xA9.jsonl\":{\"at\":\"2025-01-31T09:30:00Z\",\"byteSize\":1234,"
              "\"contentSha256\":\"ab12\",\"status\":\"submitted\",\"uploadId\":\"up\\/1\"},"
              "\"\\/home\\/u\\/.codex\\/b \\\"q\\\".jsonl\":{\"at\":\"2026-12-01T23:59:59Z\",\"byteSize\":5,"
              "\"contentSha256\":\"cd34\",\"status\":\"duplicate\"}}");

    Ledger again(file);
    EXPECT_EQ(again.entry("/home/u/.codex/a\xC3\xA9.jsonl"), sent);
    EXPECT_EQ(again.entry("/home/u/.codex/b \"q\".jsonl"), dup);
    EXPECT_EQ(again.entry("/home/u/.codex/other.jsonl"), std::nullopt);
}

TEST_F(LedgerTest, FileIsPrivateAndFolderMadePrivate) {
    auto ledger = Ledger::inFolder(folder / "Vellumtide");
    EXPECT_FALSE(fs::exists(ledger->file())) << "no file before the first record";
    ledger->record("/s.jsonl", entry(LedgerEntry::Status::submitted, 10, "id"));
    struct stat info {};
    ASSERT_EQ(::stat(ledger->file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // inFolder makes the missing folder itself, open to its owner only.
    ASSERT_EQ(::stat((folder / "Vellumtide").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(ledger->file(), folder / "Vellumtide" / "ledger.json");
}

TEST_F(LedgerTest, StandardLedgerLivesBesideTheTokenFile) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied because the pointer from getenv may no longer hold once setenv changes the variable.
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    const auto ledger = Ledger::standard();
    // The variable belongs to the whole process, so it is put back before the checks. One that was
    // not set is removed again, not left empty.
    if (saved)
        ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(ledger->file(), folder / "Vellumtide" / "ledger.json");
    EXPECT_TRUE(fs::is_directory(folder / "Vellumtide"));
}

TEST_F(LedgerTest, ReadsOffsetDatesAndNullUploadId) {
    // 11:30 at +02:00 is 09:30 UTC. A null uploadId reads like a missing one, and the unknown key
    // "extra" is passed over.
    writeText(file, R"({"/a":{"at":"2025-01-31T11:30:00+02:00","byteSize":7,"contentSha256":"x","status":"flagged","uploadId":null,"extra":1}})");
    Ledger ledger(file);
    EXPECT_EQ(ledger.entry("/a"), (LedgerEntry{LedgerEntry::Status::flagged, "x", 7, std::nullopt, at(2025, 1, 31, 9, 30, 0)}));
}

TEST_F(LedgerTest, UndecodableFileStartsEmptyAndIsKeptAside) {
    // These fields decode by themselves, so in the texts built from them the fault lies in what is
    // added or cut off.
    const std::string good = R"("at":"2025-01-31T09:30:00Z","byteSize":7,"contentSha256":"x")";
    // One unacceptable field is enough to reject the whole file. Numbers have to be plain
    // integers, so both "7" and 7.0 fail, and an empty file counts as undecodable too.
    const std::vector<std::string> broken = {
        "{\"/a\":{" + good + ",\"status\":\"rejected\"}}",                                      // unknown status
        R"({"/a":{"at":"2025-01-31T09:30:00.5Z","byteSize":7,"contentSha256":"x","status":"submitted"}})",  // fraction
        R"({"/a":{"at":"2025-02-30T09:30:00Z","byteSize":7,"contentSha256":"x","status":"submitted"}})",    // no such day
        R"({"/a":{"at":"2025-01-31 09:30:00Z","byteSize":7,"contentSha256":"x","status":"submitted"}})",
        R"({"/a":{"at":"2025-01-31T09:30:00Z","byteSize":"7","contentSha256":"x","status":"submitted"}})",
        R"({"/a":{"at":"2025-01-31T09:30:00Z","byteSize":7.0,"contentSha256":"x","status":"submitted"}})",
        R"({"/a":{"at":"2025-01-31T09:30:00Z","contentSha256":"x","status":"submitted"}})",
        "{\"/a\":{" + good + ",\"status\":\"submitted\",\"uploadId\":5}}",
        "[]",
        "{\"/a\":{" + good,
        "",
    };
    // Takes the plain name in advance, so each copy made below has to find another one.
    writeText(file.string() + ".corrupt", "older");
    for (size_t i = 0; i < broken.size(); ++i) {
        const std::string& text = broken[i];
        SCOPED_TRACE(text);
        writeText(file, text);
        Ledger ledger(file);
        EXPECT_EQ(ledger.entry("/a"), std::nullopt);
        EXPECT_FALSE(fs::exists(file));
        // Every copy is kept under a name of its own; none replaces another.
        const auto copies = corruptCopies();
        // The older copy plus one for each round so far: 2 in the first round, where i is 0.
        ASSERT_EQ(copies.size(), i + 2);
        EXPECT_EQ(readText(file.string() + ".corrupt"), "older");
        std::vector<std::string> texts;
        for (const auto& copy : copies) texts.push_back(readText(copy));
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end());

        ledger.record("/b", entry(LedgerEntry::Status::submitted, 1));
        EXPECT_EQ(corruptCopies().size(), i + 2) << "a record leaves the kept copies alone";
        fs::remove(file);
    }
}

// A file that cannot be read is no corrupt file: it stays where it is, and
// nothing is written over what could not be read.
TEST_F(LedgerTest, UnreadableFileIsLeftInPlaceAndNeverOverwritten) {
    // make puts something unreadable at the ledger's path, and unchanged tells whether it is still
    // there afterwards.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<bool()> unchanged;
    };
    const Case cases[] = {
        {"a folder", [&] { fs::create_directory(file); }, [&] { return fs::is_directory(file); }},
        // A FIFO would block a plain open for ever.
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, [&] { return fs::is_fifo(file); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        Ledger ledger(file);
        EXPECT_EQ(ledger.entry("/a"), std::nullopt);
        ledger.record("/a", entry(LedgerEntry::Status::submitted, 1));
        // The entry is served from memory, since nothing could be written at that path.
        EXPECT_EQ(ledger.entry("/a"), entry(LedgerEntry::Status::submitted, 1));
        EXPECT_TRUE(c.unchanged());
        EXPECT_TRUE(corruptCopies().empty());
        // remove_all, because the obstacle may be a folder. The path has to be free for the next
        // case.
        fs::remove_all(file);
    }
}

TEST_F(LedgerTest, ReadFailureFromTooManyOpenFilesKeepsTheFile) {
    writeText(file, R"({"\/a":{"at":"2025-01-31T09:30:00Z","byteSize":7,"contentSha256":"x","status":"submitted","uploadId":null}})");
    // The descriptors are used up in a child, which leaves the test process able to open files.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Use up every descriptor, then open the ledger.
        while (::open("/dev/null", O_RDONLY) >= 0) {
        }
        // No descriptor is left, so the ledger cannot read the file and has to start empty without
        // moving it aside. The child reports by exit status: 0 for no entry, 2 for one found.
        Ledger ledger(file);
        ::_exit(ledger.entry("/a") ? 2 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(corruptCopies().empty());
    // With descriptors to spare the same file loads again, so the failed read did it no harm.
    EXPECT_TRUE(Ledger(file).entry("/a").has_value());
}

// Separate programs each record their own sessions at the same moment; the
// file ends up with all of them.
TEST_F(LedgerTest, ProcessesRecordingAtOnceLoseNothing) {
    constexpr int processes = 4;
    constexpr int perProcess = 30;
    // A starting gate: the children block reading this pipe until the parent closes the write end.
    // Each child first closes its own copy of that end, or the end of the pipe would never come.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(start[1]);
            Ledger ledger(file);  // every process loads before any records
            char go;
            // Repeats only when a signal interrupts the read. The end of the pipe gives 0 and
            // opens the gate.
            while (::read(start[0], &go, 1) < 0 && errno == EINTR) {
            }
            for (int i = 0; i < perProcess; ++i) {
                ledger.record("/p/" + std::to_string(p) + "/" + std::to_string(i),
                              entry(LedgerEntry::Status::submitted, i));
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);  // all start together
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto onDisk = Ledger::decode(readText(file));
    ASSERT_TRUE(onDisk.has_value());
    // 4 times 30 is 120. Each child loaded an empty ledger, so all of them can be there only if
    // record takes in what the others have written in the meantime.
    EXPECT_EQ(onDisk->size(), static_cast<size_t>(processes * perProcess));
}

TEST_F(LedgerTest, DatesOffsetPastTheYearRangeDoNotSpoilTheNextWrite) {
    // Valid as written, but in UTC year 10000 or year -1: the rewritten file
    // must still load with the entry recorded after it.
    for (const char* date : {"9999-12-31T23:59:59-01:00", "0000-01-01T00:00:00+01:00"}) {
        SCOPED_TRACE(date);
        writeText(file, std::string(R"({"/a":{"at":")") + date +
                            R"(","byteSize":7,"contentSha256":"x","status":"submitted"}})");
        // The first date is 10000-01-01T00:59:59 in UTC, the second 23:00 on the last day of year
        // -1. Only /b is checked afterwards; what becomes of /a is left open.
        Ledger(file).record("/b", entry(LedgerEntry::Status::submitted, 1));
        EXPECT_EQ(Ledger(file).entry("/b"), entry(LedgerEntry::Status::submitted, 1));
        fs::remove(file);
    }
    EXPECT_EQ(LedgerEntry::parseDate("9999-12-31T23:59:59Z"), at(9999, 12, 31, 23, 59, 59));
    // The offset moves this one forward to 01:00 UTC, still in year 0, so it is accepted.
    EXPECT_EQ(LedgerEntry::parseDate("0000-01-01T00:00:00-01:00"), at(0, 1, 1, 1, 0, 0));
}

TEST_F(LedgerTest, SendStateFollowsSizeGrowthAndStatus) {
    using S = LedgerEntry::Status;
    struct Case {
        const char* name;
        std::optional<S> status;  // nullopt: not in the ledger
        // sent is the size in the recorded entry, now the size of the file at the time of asking.
        int64_t sent;
        int64_t now;
        const char* expected;  // "new", "recorded", "grown"
    };
    // The share of new content is taken from the current size, and a quarter is enough: (1000 -
    // 750) / 1000 is 0.25 and counts as grown. 333 / 1333 is just under 0.25, 334 / 1334 just
    // over. A flagged entry that has grown this much is treated as new, without reference to what
    // was sent before.
    const Case cases[] = {
        {"unknown file", std::nullopt, 0, 500, "new"},
        {"grown by exactly a quarter", S::submitted, 750, 1000, "grown"},
        {"just below a quarter", S::submitted, 1000, 1333, "recorded"},
        {"just above a quarter", S::submitted, 1000, 1334, "grown"},
        {"same size", S::submitted, 1000, 1000, "recorded"},
        {"shrunk", S::duplicate, 1000, 10, "recorded"},
        {"size zero", S::submitted, 1000, 0, "recorded"},
        {"negative size", S::submitted, 1000, -5, "recorded"},
        {"grown duplicate", S::duplicate, 10, 1000, "grown"},
        {"grown flagged", S::flagged, 10, 1000, "new"},
        {"flagged not grown", S::flagged, 1000, 1001, "recorded"},
    };
    Ledger ledger(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A path for each case, so the entries in the shared ledger do not affect one another.
        const fs::path path = fs::path("/sessions") / c.name;
        if (c.status) ledger.record(path, LedgerEntry{*c.status, "hash", c.sent, std::nullopt, at(2025, 1, 1, 0, 0, 0)});
        const SendState state = ledger.sendState(path, c.now);
        // Made a std::string so that == compares the text and not the pointers.
        const std::string expected = c.expected;
        if (expected == "new") {
            EXPECT_TRUE(state.isNew());
        } else if (expected == "recorded") {
            // ASSERT, because the next line follows the pointer.
            ASSERT_NE(state.asRecorded(), nullptr);
            EXPECT_EQ(state.asRecorded()->entry, ledger.entry(path));
        } else {
            // The grown state carries the hash and size of the earlier upload, not the current
            // size.
            EXPECT_EQ(state, SendState::grown("hash", c.sent));
        }
    }
}

TEST_F(LedgerTest, NewContentRatioIsExact) {
    EXPECT_DOUBLE_EQ(Ledger::newContentRatio(750, 1000), 0.25);
    // A size of zero or less gives 0, which also keeps the division away from zero.
    EXPECT_EQ(Ledger::newContentRatio(5, 0), 0.0);
    EXPECT_EQ(Ledger::newContentRatio(5, -3), 0.0);
    // The difference is 2^64 - 1, which int64_t cannot hold; overflow would give a wrong ratio
    // instead of one near 2.
    EXPECT_GT(Ledger::newContentRatio(INT64_MIN, INT64_MAX), 1.0);
    // Exact integer difference before the division: doubles would lose the 1.
    EXPECT_EQ(Ledger::newContentRatio(INT64_MAX - 1, INT64_MAX), 1.0 / static_cast<double>(INT64_MAX));
}

TEST_F(LedgerTest, SecondRecordForAPathReplacesTheFirst) {
    Ledger ledger(file);
    ledger.record("/a", entry(LedgerEntry::Status::submitted, 1, "one"));
    ledger.record("/a", entry(LedgerEntry::Status::duplicate, 2));
    // The second entry has no upload id, and "one" must not survive from the first: the entry is
    // replaced whole, not merged.
    EXPECT_EQ(Ledger(file).entry("/a"), entry(LedgerEntry::Status::duplicate, 2));
    EXPECT_EQ(Ledger::decode(readText(file))->size(), 1u);
}

TEST_F(LedgerTest, FailedWriteKeepsTheEntryInMemory) {
    // Built from a path, the ledger does not create the missing parent folder, unlike inFolder, so
    // the write has to fail.
    Ledger ledger(folder / "missing" / "ledger.json");
    ledger.record("/a", entry(LedgerEntry::Status::submitted, 1));
    EXPECT_EQ(ledger.entry("/a"), entry(LedgerEntry::Status::submitted, 1));
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(LedgerTest, ConcurrentRecordsLoseNothing) {
    Ledger ledger(file);
    constexpr int threads = 8;
    constexpr int perThread = 40;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The threads share one Ledger and take no lock here, so the locking has to be inside it.
        // t is copied because the loop variable changes while the threads run.
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                const fs::path path = "/s/" + std::to_string(t) + "-" + std::to_string(i);
                ledger.record(path, entry(LedgerEntry::Status::submitted, i, "id"));
                // The size equals the one just recorded, so the state is "recorded". A thread must
                // see its own entry at once, whatever the others are writing.
                EXPECT_FALSE(ledger.sendState(path, i).isNew());
            }
        });
    }
    // The workers use locals by reference, and the file is complete only when they have all ended.
    for (auto& worker : workers) worker.join();

    const auto onDisk = Ledger::decode(readText(file));
    ASSERT_TRUE(onDisk.has_value());
    EXPECT_EQ(onDisk->size(), static_cast<size_t>(threads * perThread));
    Ledger reloaded(file);
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < perThread; ++i) {
            // Checks the content as well as the count, so an entry stored under another thread's
            // path would show.
            EXPECT_EQ(reloaded.entry("/s/" + std::to_string(t) + "-" + std::to_string(i)),
                      entry(LedgerEntry::Status::submitted, i, "id"));
        }
    }
}

// A process killed at any moment of a record leaves a ledger that parses.
TEST_F(LedgerTest, KilledWriterNeverLeavesATornFile) {
    // The fixed seed gives the same series of delays on each run, though where a kill lands still
    // depends on timing.
    std::mt19937 random(7);
    for (int run = 0; run < 25; ++run) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Ledger ledger(file);
            // Runs until it is killed. The modulo keeps a run to 200 paths, so later records
            // replace earlier ones, and the long id makes for more bytes to write each time.
            for (int i = 0;; ++i) {
                ledger.record("/s/" + std::to_string(run) + "/" + std::to_string(i % 200),
                              entry(LedgerEntry::Status::submitted, i, std::string(200, 'x')));
            }
        }
        // Between 0.5 and 20 ms, so kills can fall during startup as well as in the middle of a
        // record.
        std::this_thread::sleep_for(microseconds(std::uniform_int_distribution<int>(500, 20000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Makes sure that the kill ended the child and that it had not stopped by itself before.
        ASSERT_TRUE(WIFSIGNALED(status));
        // Killed before the first record was in place, so there is nothing to check yet.
        if (!fs::exists(file)) continue;
        const auto text = readText(file);
        ASSERT_TRUE(Ledger::decode(text).has_value()) << "run " << run << ": " << text.substr(0, 200);
        // The file stays from run to run and each child loads what the last one left. A torn file
        // would have been set aside under this name.
        EXPECT_FALSE(fs::exists(file.string() + ".corrupt"));
    }
}

}  // namespace
}  // namespace vt
