// A chat read whose stop is requested ends soon, whatever it is reading: the
// work it does after the request is counted (bytes inflated, conversations
// handed over, work spent while an archive opens), never timed. A read
// stopped before it starts reads nothing, and a stopped read ends stopped
// whatever its work failed with on the way.

#include "CraftedZip.h"
#include "FakeChatParsers.h"
#include "TestZip.h"
#include "core/FreeingThreadsHeld.h"
#include "support/LibzipCollidingNames.h"

#include "chats/ChatFile.h"
#include "chats/ChatIntake.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatReadError.h"
#include "chats/ChatReadStopped.h"
#include "chats/ChatReader.h"
#include "chats/ChatExportReader.h"
#include "chats/ChatZipArchive.h"
#include "chats/ClaudeLinksError.h"
#include "text/EcmaString.h"
#include "text/MemoryBudget.h"
#include "text/ReleaseElsewhere.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace vt {
namespace {

using Kind = ChatReadCeiling::Kind;

namespace fs = std::filesystem;

constexpr size_t kMiB = size_t{1} << 20;
// The JSON reader pulls at most a window (1 MiB) at a time; one pull may be
// under way when the stop comes, and the next one stops.
constexpr uint64_t kBytesAfterStop = 2 * kMiB;

// One DeepSeek conversation with a message: the first thing a read hands over.
const std::string kConversation =
    R"({"id":"d1","title":"Sorting","mapping":{"root":{"id":"root","parent":null,"children":["1"],"message":null},)"
    R"("1":{"id":"1","parent":"root","children":[],"message":{"model":"deepseek-chat",)"
    R"("inserted_at":"2025-02-01T09:00:00.000+08:00","fragments":[{"type":"REQUEST","content":"How do I sort?"}]}}}})";

// A JSON array of `first`, then `rest` repeated up to about `bytes`.
std::string arrayOf(const std::string& first, const std::string& rest, size_t bytes) {
    std::string out = "[" + first;
    out.reserve(bytes + rest.size() + 2);
    while (out.size() < bytes) out += "," + rest;
    return out + "]";
}

class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "vt-read-stop-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    fs::path write(const std::string& name, const std::string& bytes) const {
        const fs::path file = path_ / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// What a read did after its stop was requested.
struct AfterStop {
    bool stopped = false;       // the read ended in ChatReadStopped
    uint64_t inflated = 0;      // bytes inflated after the request
    size_t conversations = 0;   // conversations handed over after the request
};

// Reads `files`, stopped from another thread while the read hands over its
// first conversation: the read waits there until the request is made, so
// everything it does afterwards happens after the request.
AfterStop readStoppedAtFirstConversation(const std::vector<ChatFile>& files) {
    std::stop_source stop;
    ChatReadCeiling ceiling;
    ceiling.setStop(stop.get_token());
    MemoryBudget budget(size_t{1} << 34, size_t{1} << 30);
    std::atomic<bool> started{false};
    AfterStop after;
    uint64_t inflatedAtStop = 0;
    size_t taken = 0;
    const ChatConversationSink sink{[&](ChatConversation&&) {
                                        if (taken++ > 0) {
                                            ++after.conversations;
                                            return;
                                        }
                                        started = true;
                                        started.notify_all();
                                        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                                        while (!stop.stop_requested() && std::chrono::steady_clock::now() < limit) {
                                            std::this_thread::yield();
                                        }
                                        inflatedAtStop = ceiling.tally()[Kind::Inflated];
                                    },
                                    [&](size_t) {}};
    std::thread requester([&] {
        started.wait(false);
        stop.request_stop();
    });
    try {
        ChatIntake(ChatParserSet::standard()).read(files, sink, budget, ceiling);
    } catch (const ChatReadStopped&) {
        after.stopped = true;
    }
    if (!started) {  // the read never got to a conversation: let the requester go
        started = true;
        started.notify_all();
    }
    requester.join();
    after.inflated = ceiling.tally()[Kind::Inflated] - inflatedAtStop;
    return after;
}

ChatFile fileOnDisk(const fs::path& path) {
    ChatFile file;
    file.name = EcmaString::fromUtf8(path.filename().native());
    file.path = path;
    return file;
}

TEST(ChatReadStop, ALargeReadStopsWithinAPieceOfTheRequest) {
    Folder folder;
    ASSERT_FALSE(folder.path().empty());
    // Legal, and costly to read: each entry's conversation leads, then the
    // numbers send the read through the whole tree again.
    const std::string hostile = arrayOf(kConversation, "1", 4 * kMiB);
    const std::string conversations = arrayOf(kConversation, kConversation, 48 * kMiB);
    std::vector<std::pair<std::string, std::string>> hostileEntries;
    for (int i = 0; i < 16; ++i) hostileEntries.emplace_back("c/" + std::to_string(i) + ".json", hostile);

    struct Case {
        const char* name;
        std::vector<ChatFile> files;
        size_t inputBytes;
    };
    const std::vector<Case> cases = {
        {"a ZIP of many entries of a conversation, then 1s",
         {fileOnDisk(folder.write("hostile.zip", testing::makeZip(hostileEntries)))}, 16 * hostile.size()},
        {"a ZIP entry of very many conversations",
         {fileOnDisk(folder.write("many.zip", testing::makeZip({{"conversations.json", conversations}})))},
         conversations.size()},
        {"a JSON file of very many conversations", {fileOnDisk(folder.write("many.json", conversations))},
         conversations.size()},
        {"the same conversations in memory", {ChatFile{u"many.json", {}, conversations}}, conversations.size()},
    };
    const size_t conversationsPerPull = kBytesAfterStop / kConversation.size() + 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.inputBytes, 16 * kBytesAfterStop);
        const AfterStop after = readStoppedAtFirstConversation(c.files);
        EXPECT_TRUE(after.stopped);
        EXPECT_LE(after.inflated, kBytesAfterStop);
        EXPECT_LE(after.conversations, conversationsPerPull);
    }
}

// Counts every call into the platform readers.
ChatParserSet countingParsers(std::atomic<size_t>& calls) {
    ChatParserSet set = ChatParserSet::standard();
    const auto count = [&calls](auto& function) {
        if (!function) return;
        function = [&calls, inner = function](auto&&... arguments) {
            ++calls;
            return inner(std::forward<decltype(arguments)>(arguments)...);
        };
    };
    for (auto& format : set.jsonFormats) {
        count(format.recognises);
        count(format.parse);
        count(format.eachElement);
        count(format.someElement);
        count(format.parseElement);
    }
    count(set.claudeMarkdown);
    count(set.isGeminiActivityPage);
    count(set.geminiActivityPage);
    return set;
}

TEST(ChatReadStop, AReadStoppedBeforeItStartsReadsNothing) {
    Folder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string export_ = "[" + kConversation + "]";
    const fs::path zip = folder.write("drop/export.zip", testing::makeZip({{"conversations.json", export_}}));
    const fs::path json = folder.write("drop/conversations.json", export_);
    const fs::path hidden = folder.write("drop/.zip", export_);  // read from disk by the reader itself

    std::atomic<size_t> calls{0};
    const ChatParserSet parsers = countingParsers(calls);
    ASSERT_GT(ChatReader(parsers).read({json}).rows.value_or(std::vector<ChatRow>{}).size(), 0u);
    ASSERT_GT(calls.load(), 0u);

    std::stop_source stop;
    stop.request_stop();
    const std::vector<std::vector<fs::path>> drops = {{zip}, {json}, {hidden}, {folder.path() / "drop"}};
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.front().string());
        calls = 0;
        EXPECT_THROW(ChatReader(parsers).read(drop, stop.get_token()), ChatReadStopped);
        EXPECT_THROW(ChatReader::files(drop, stop.get_token()), ChatReadStopped);
        EXPECT_EQ(calls.load(), 0u);
    }
}

// Opening an archive reads its directory in our passes, then in libzip's
// open, then lists the entries. A stop requested from another thread at any
// read of the archive, in any of them, ends the opening in ChatReadStopped
// with no more work spent: the read that saw it, or the next record or entry.
// So it does where many names share libzip's hash: what libzip's table of
// them costs is counted and paid after our passes' last read and before
// libzip's first.
TEST(ChatReadStop, AStopWhileAnArchiveOpensEndsItWithinARecord) {
    struct Shape {
        const char* name;
        std::vector<std::string> names;
        uint64_t chainSteps;  // of libzip's table, at least
    };
    std::vector<std::string> ordinary;
    for (size_t i = 0; i < 10000; ++i) ordinary.push_back("x/" + std::to_string(i));
    Shape shapes[] = {
        {"ordinary names", ordinary, 0},
        {"ordinary names and 600 of one libzip hash", ordinary, 600 * 599 / 2},
    };
    const std::vector<std::string> colliding = test::LibzipCollidingNames::make(600, "y/");
    shapes[1].names.insert(shapes[1].names.end(), colliding.begin(), colliding.end());
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::vector<testing::CraftedEntry> entries;
        for (const std::string& name : shape.names) entries.push_back({name, "", false});
        entries.push_back({"conversations.json", "[" + kConversation + "]"});
        const std::string bytes = testing::craftZip(entries).bytes;

        // Reads the archive, asking for the stop at read `stopAt` (none when 0).
        struct Opening {
            size_t reads = 0;
            bool stopped = false;
            bool opened = false;
            uint64_t spentAtStop = 0;
            uint64_t spent = 0;
            uint64_t chainSteps = 0;
        };
        const auto open = [&bytes](size_t stopAt) {
            Opening o;
            std::stop_source stop;
            ChatReadCeiling ceiling;
            ceiling.setStop(stop.get_token());
            MemoryBudget budget;
            const auto readAt = [&](uint64_t offset, size_t length) {
                if (++o.reads == stopAt) {
                    std::thread([&stop] { stop.request_stop(); }).join();
                    o.spentAtStop = ceiling.spent();
                }
                return offset < bytes.size() ? bytes.substr(static_cast<size_t>(offset), length) : std::string();
            };
            try {
                o.opened = ChatZipArchive::openAt(readAt, bytes.size(), ceiling, budget) != nullptr;
            } catch (const ChatReadStopped&) {
                o.stopped = true;
            }
            o.spent = ceiling.spent();
            o.chainSteps = ceiling.tally()[Kind::NameChainStep];
            return o;
        };
        const Opening whole = open(0);
        ASSERT_TRUE(whole.opened);
        EXPECT_GE(whole.chainSteps, shape.chainSteps);
        // Our passes read the tail, the directory and the local headers in a few
        // dozen reads; libzip reads the tail and the directory again, 64 KiB at a time.
        ASSERT_GT(whole.reads, 10u);
        for (size_t stopAt = 1; stopAt <= whole.reads; ++stopAt) {
            SCOPED_TRACE("stopped at read " + std::to_string(stopAt) + " of " + std::to_string(whole.reads));
            const Opening o = open(stopAt);
            EXPECT_TRUE(o.stopped);
            EXPECT_FALSE(o.opened);
            EXPECT_LE(o.spent - o.spentAtStop, ChatReadCeiling::cost(Kind::ListedEntry));
        }
    }
}

// A read asked to stop while its work was about to fail ends stopped, not
// with that failure: the stop comes (from another thread) while the one
// file's format is being told, and the file then fails as no conversations
// file, as an unexpected error or as a Claude list of links.
TEST(ChatReadStop, AStoppedReadEndsStoppedWhateverItsWorkFailedWith) {
    struct Case {
        const char* name;
        std::function<void()> fail;  // after the stop is requested
        const char* unstopped;       // the error of the same read not stopped
    };
    const Case cases[] = {
        {"no form recognized", [] {}, "x.json isn't a conversations file we recognize. Upload the ZIP from the app's data export, or the files inside it."},
        {"an unexpected error", [] { throw std::runtime_error("broken"); }, "x.json couldn't be read."},
        {"a list of links", [] { throw ClaudeLinksError(u"Links.", {}); }, "Links."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::stop_source stop;
        bool stopping = true;
        ChatParserSet parsers = ChatParserSet::standard();
        parsers.raiseIfClaudeLinkList = [&](const EcmaValue&) {
            if (stopping) std::thread([&stop] { stop.request_stop(); }).join();
            c.fail();
        };
        const std::vector<ChatFile> files = {ChatFile{u"x.json", {}, R"({"a":1})"}};
        stopping = false;
        EXPECT_EQ(ChatExportReader(parsers).read(files).error.value_or(""), c.unstopped);
        stopping = true;
        EXPECT_THROW(ChatExportReader(parsers).read(files, stop.get_token()), ChatReadStopped);
        EXPECT_TRUE(stop.stop_requested());
    }
}

// A stop requested while a Gemini page or a Markdown text is read ends the
// read with ChatReadStopped at the next piece or line its reader pays for,
// where the reader had tens of thousands more to go (and, finding no
// conversation, would have ended the read as if never stopped).
TEST(ChatReadStop, AStopInsideAPageOrAMarkdownTextEndsTheReadAtItsNextPiece) {
    std::string breaks;
    for (int i = 0; i < 50000; ++i) breaks += "<br>x";
    const std::string page =
        "<div class=\"outer-cell\"><p class=\"mdl-typography--title\">Gemini Apps</p>"
        "<div class=\"content-cell mdl-typography--body-1\">Prompted x" + breaks +
        "</div><div class=\"content-cell mdl-typography--text-right\"></div></div>";
    std::string markdown = "# Conversation: x\n";
    for (int i = 0; i < 50000; ++i) markdown += "---\n**Sender:** Human\n";
    struct Case {
        const char* name;
        ChatFile file;
        ChatReadCeiling::Kind paid;
    };
    const Case cases[] = {
        {"a Gemini page", ChatFile{u"MyActivity.html", {}, page}, Kind::HtmlPiece},
        {"a Gemini page in a ZIP",
         ChatFile{u"takeout.zip", {}, testing::makeZip({{"Takeout/My Activity/Gemini Apps/MyActivity.html", page}})},
         Kind::HtmlPiece},
        {"a Markdown text", ChatFile{u"chat.md", {}, markdown}, Kind::MarkdownLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatParserSet parsers = ChatParserSet::standard();
        std::stop_source stop;
        uint64_t paidAtStop = 0;
        // The stop is requested as the reader starts: all it pays from there on comes after it.
        parsers.geminiActivityPage = [&, inner = parsers.geminiActivityPage](std::u16string_view text,
                                                                              ChatReadCeiling& ceiling) {
            stop.request_stop();
            paidAtStop = ceiling.tally()[c.paid];
            return inner(text, ceiling);
        };
        parsers.claudeMarkdown = [&, inner = parsers.claudeMarkdown](std::u16string_view text, std::u16string_view title,
                                                                      MemoryBudget& budget,
                                                                      const ChatConversationSink& sink,
                                                                      ChatReadCeiling& ceiling) {
            stop.request_stop();
            paidAtStop = ceiling.tally()[c.paid];
            inner(text, title, budget, sink, ceiling);
        };
        const ChatConversationSink ignore{[](ChatConversation&&) {}, [](size_t) {}};
        MemoryBudget budget(size_t{1} << 32, size_t{1} << 30);

        ChatReadCeiling unstopped;
        try {
            ChatIntake(ChatParserSet::standard()).read({c.file}, ignore, budget, unstopped);
        } catch (const ChatReadError&) {  // a page of no prompt holds no conversation
        }
        EXPECT_GT(unstopped.tally()[c.paid], 50000u);

        ChatReadCeiling ceiling;
        ceiling.setStop(stop.get_token());
        EXPECT_THROW(ChatIntake(parsers).read({c.file}, ignore, budget, ceiling), ChatReadStopped);
        EXPECT_TRUE(stop.stop_requested());
        EXPECT_LE(ceiling.tally()[c.paid], paidAtStop + 1);
    }
}

// A read stopped with many rows built hands them to the freeing threads and
// ends without freeing them: here every one of those threads is held busy,
// so the rows are still waiting there after the read has ended. The stop is
// requested while the second file is read, after the first gave its rows.
TEST(ChatReadStop, AStoppedReadLeavesItsRowsToTheFreeingThread) {
    std::stop_source stop;
    ChatParserSet parsers = testing::fakeParsers();
    parsers.jsonFormats.insert(parsers.jsonFormats.begin(),
                               {"stopper", [](const EcmaValue& v) { return v.find(u"stopper") != nullptr; },
                                [&stop](const EcmaValue& v) {
                                    stop.request_stop();
                                    return testing::parseFake(v);
                                }});
    std::string conversations;
    for (int i = 0; i < 20000; ++i) {
        conversations += (i ? "," : "") + std::string(R"({"id":"c)") + std::to_string(i) +
                         R"(","title":"T","messages":[{"role":"user","text":"hello"}]})";
    }
    const std::vector<ChatFile> files = {
        testing::textFile("many.json", testing::fakeExport("chatgpt", conversations)),
        testing::textFile("last.json", R"({"stopper":1,"fake":"chatgpt","conversations":[{"id":"z","messages":[{"text":"x"}]}]})")};
    ASSERT_EQ(ChatExportReader(parsers).read({files[0]}).rows.value_or(std::vector<ChatRow>{}).size(), 20000u);

    testing::FreeingThreadsHeld busy;
    ASSERT_TRUE(busy.held());
    const size_t waitingBefore = ReleaseElsewhere::pending();
    EXPECT_THROW(ChatExportReader(parsers).read(files, stop.get_token()), ChatReadStopped);
    EXPECT_GT(ReleaseElsewhere::pending(), waitingBefore) << "the rows were freed by the read itself";
    busy.letGo(ReleaseElsewhere::kThreads);
    for (auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
         ReleaseElsewhere::pending() > 0 && std::chrono::steady_clock::now() < until;) {
        std::this_thread::yield();
    }
    EXPECT_EQ(ReleaseElsewhere::pending(), 0u);
}

}  // namespace
}  // namespace vt
