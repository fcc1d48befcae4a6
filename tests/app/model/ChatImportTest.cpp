/*
 * Follows a chat export through the model: reading the files, choosing conversations, and sending
 * the chosen ones. The injected readChats function returns a ChatRead whose rows become the list;
 * the selection and the send states both refer to rows by their key. sendChats() then uploads the
 * selection one by one, records an outcome per row and sums up in one toast. The reading tests
 * replace the reader with scripted or blocking ones to control when it answers, and the sending
 * tests run against a fake upload service that can refuse requests.
 */
#include "app/model/DrivenTask.h"
#include "app/support/HeldChatReader.h"
#include "app/support/ModelHarness.h"
#include "support/FakeUploads.h"

#include "model/ModelTexts.h"
#include "service/Uploader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace vt {
namespace {

using test::FakeReply;
using test::FakeUploads;
using test::ModelHarness;
using Kind = ChatSendState::Kind;

const QString kSuccess = QString::fromLatin1(ModelTexts::successSymbol);
const QString kError = QString::fromLatin1(ModelTexts::errorSymbol);

// A conversation with content of its own, so that the fake service never
// takes two of them for the same upload.
ChatRow chat(int index, int64_t messages = 6, std::vector<std::string> flags = {}, std::string platform = "chatgpt") {
    ChatRow row;
    // Built from the index alone, so two calls with the same index give the same key and a test
    // can name a row without holding on to it.
    row.key = std::to_string(index) + ":conversation-" + std::to_string(index);
    row.platform = std::move(platform);
    row.title = "Conversation " + std::to_string(index);
    row.stats.messages = messages;
    row.flags = std::move(flags);
    // SendingHarness::refuse looks for this name in the request body to pick the conversation to
    // turn down.
    row.filename = row.platform + "-conversation-" + std::to_string(index) + ".jsonl";
    row.jsonl = "{\"format\":\"vellumtide.chat.v1\",\"conversation\":" + std::to_string(index) + "}\n";
    return row;
}

// Calling this twice gives equal rows, which is why tests compare the model's list with a fresh
// chats(3). Six messages and no flags make these rows ones that select-all accepts.
std::vector<ChatRow> chats(int count) {
    std::vector<ChatRow> rows;
    for (int i = 0; i < count; ++i) rows.push_back(chat(i));
    return rows;
}

// Takes the half-open range from `from` up to but not including `to`, so (rows, 0, 50) is fifty
// keys. `to` must not exceed the number of rows.
std::set<std::string> keysOf(const std::vector<ChatRow>& rows, size_t from, size_t to) {
    std::set<std::string> keys;
    for (size_t i = from; i < to; ++i) keys.insert(rows[i].key);
    return keys;
}

// Empty when the model has no entry for the row, which is how a conversation that was never tried
// looks.
std::optional<ChatSendState> stateOf(AppModel& model, const ChatRow& row) {
    const auto found = model.chatStates().find(row.key);
    if (found == model.chatStates().end()) return std::nullopt;
    return found->second;
}

// ---- choosing conversations --------------------------------------------------

TEST(ChatSelectionTest, SelectAllTakesTheFirstFiftyAndTogglingRespectsTheCap) {
    ModelHarness harness;
    AppModel& model = harness.model();
    const auto rows = chats(60);
    model.setChatRows(rows);

    model.selectAllChats();
    // The first fifty in list order, rows 0 to 49 of 60.
    EXPECT_EQ(model.chatSelection(), keysOf(rows, 0, 50));

    // The selection is full, so the toggle is dropped without pushing another row out.
    model.toggleChat(rows[55]);
    EXPECT_EQ(model.chatSelection().size(), 50u) << "a 51st conversation must not be chosen";

    // Taking a row out works at the cap as well. That leaves 49, so row 55, refused a moment ago,
    // now fits and brings the count back to 50.
    model.toggleChat(rows[3]);
    EXPECT_FALSE(model.chatSelection().contains(rows[3].key));
    model.toggleChat(rows[55]);
    EXPECT_TRUE(model.chatSelection().contains(rows[55].key));
    EXPECT_EQ(model.chatSelection().size(), 50u);
}

// Select-all and a toggle by hand share most rules: at least two messages, and not sent yet. They
// part over flagged rows, which must be chosen by hand. A failed row stays open to both, so that
// it can be tried again.
TEST(ChatSelectionTest, WhichConversationsEachWayOfChoosingTakes) {
    struct Case {
        const char* name;
        int64_t messages;
        std::vector<std::string> flags;
        std::optional<ChatSendState> state;
        bool bySelectAll;
        bool byToggle;
    };
    const std::vector<Case> cases = {
        {"two messages", 2, {}, std::nullopt, true, true},
        {"one message", 1, {}, std::nullopt, false, false},
        {"flagged", 6, {"email_address"}, std::nullopt, false, true},
        {"failed before", 6, {}, ChatSendState::failed("The service had a problem."), true, true},
        {"sending", 6, {}, ChatSendState::sending(0.4), true, true},
        {"sent", 6, {}, ChatSendState::sent(), false, false},
        {"already sent", 6, {}, ChatSendState::alreadySent(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelHarness harness;
        AppModel& model = harness.model();
        const ChatRow row = chat(1, c.messages, c.flags);
        model.setChatRows({row});
        if (c.state) model.setChatState(row.key, *c.state);

        model.selectAllChats();
        EXPECT_EQ(model.chatSelection().contains(row.key), c.bySelectAll);
        // Emptied first, because a toggle on a row that select-all has just chosen would take it
        // out instead of testing whether it may be added.
        model.setChatSelection({});
        model.toggleChat(row);
        EXPECT_EQ(model.chatSelection().contains(row.key), c.byToggle);
    }
}

TEST(ChatSelectionTest, SelectAllReplacesTheChoiceAndSkipsSentAndFlaggedRows) {
    ModelHarness harness;
    AppModel& model = harness.model();
    std::vector<ChatRow> rows = chats(55);
    rows[0].flags = {"phone_number"};
    model.setChatRows(rows);
    model.setChatState(rows[1].key, ChatSendState::sent());
    model.toggleChat(rows[0]);  // flagged rows may be chosen by hand
    ASSERT_TRUE(model.chatSelection().contains(rows[0].key));

    model.selectAllChats();
    // Row 0 is flagged and row 1 is sent, so the fifty start at row 2 and end at row 51: the cap
    // counts chosen rows, not rows looked at. The hand-picked row 0 is gone, since select-all
    // replaces the choice instead of adding to it.
    EXPECT_EQ(model.chatSelection(), keysOf(rows, 2, 52));
}

TEST(ChatSelectionTest, ToggleRefusesARowThatIsNotListed) {
    ModelHarness harness;
    AppModel& model = harness.model();
    model.setChatRows(chats(2));
    // This row meets all the other conditions; it is refused only because its key is not among the
    // two listed.
    model.toggleChat(chat(7));
    EXPECT_TRUE(model.chatSelection().empty());
}

// ---- reading an export -------------------------------------------------------

struct ScriptedReader {
    // Must be filled before the first read. A read beyond the last entry makes at() throw, so a
    // test that reads more often than planned does not go unnoticed.
    std::vector<ChatRead> results;
    // Atomic because the model runs the reader off the test's thread while the test looks at the
    // count.
    std::atomic<int> calls{0};
    ChatRead next() { return results.at(static_cast<size_t>(calls++)); }
};

ModelHarness::Options withReader(const std::shared_ptr<ScriptedReader>& reader) {
    ModelHarness::Options options;
    // Ignores both the paths and the stop request; what comes back depends only on how many reads
    // came before.
    options.readChats = [reader](const std::vector<std::filesystem::path>&, std::stop_token) { return reader->next(); };
    return options;
}

// A successful read may still bring an error sentence, as an export without any conversations
// does. Links are left empty here.
ChatRead success(std::vector<ChatRow> rows, std::optional<std::string> note = std::nullopt,
                 std::optional<std::string> error = std::nullopt) {
    return ChatRead{true, std::move(rows), std::move(note), std::move(error), std::nullopt};
}

TEST(ChatReadTest, ASuccessfulReadListsTheConversationsAndStartsTheChoiceAfresh) {
    auto reader = std::make_shared<ScriptedReader>();
    // One row of each platform with claude_chat first, which is the platform the model is expected
    // to take over.
    std::vector<ChatRow> claude = {chat(0, 4, {}, "claude_chat"), chat(1, 4, {}, "chatgpt")};
    reader->results = {success(claude, "Only the first 500 conversations were read.")};
    ModelHarness harness(withReader(reader));
    AppModel& model = harness.model();
    // "old" belongs to no row of the new export. A choice, a state or a review left from before
    // would refer to conversations that are no longer listed.
    model.setChatSelection({"old"});
    model.setChatState("old", ChatSendState::sent());
    model.setChatReviewed(true);
    model.setChatError(QStringLiteral("An old sentence."));

    ModelHarness::run(model.readChatExport({"/home/ann/Downloads/export.zip", "/home/ann/Downloads/claude/"}));

    EXPECT_EQ(model.chatRows(), claude);
    EXPECT_TRUE(model.chatSelection().empty());
    EXPECT_TRUE(model.chatStates().empty());
    EXPECT_FALSE(model.chatReviewed());
    EXPECT_EQ(model.chatPlatform(), "claude_chat");
    EXPECT_EQ(model.chatNote(), QStringLiteral("Only the first 500 conversations were read."));
    EXPECT_EQ(model.chatError(), std::nullopt);
    // The second path ends in a slash, where a plain filename() would be empty; the folder must
    // still show as "claude".
    EXPECT_EQ(model.chatFileNames(), (std::vector<QString>{QStringLiteral("export.zip"), QStringLiteral("claude")}));
    EXPECT_FALSE(model.chatReading());
}

TEST(ChatReadTest, AFailedReadKeepsTheEarlierConversationsAndShowsWhy) {
    auto reader = std::make_shared<ScriptedReader>();
    const auto rows = chats(3);
    // A failure that carries links along with its sentence; both have to reach the model.
    ChatRead failed{false, std::nullopt, std::nullopt, "This ZIP holds links, not conversations.",
                    std::vector<ChatRead::Link>{{"chat-1.json", "https://claude.ai/download/1"}}};
    // Three reads in order: one that works, one that fails with a reason and links, and one that
    // fails with nothing at all.
    reader->results = {success(rows, "A note."), failed, ChatRead{false, {}, {}, {}, {}}};
    ModelHarness harness(withReader(reader));
    AppModel& model = harness.model();

    ModelHarness::run(model.readChatExport({"/a/export.zip"}));
    model.toggleChat(rows[1]);
    model.setChatState(rows[2].key, ChatSendState::failed("No."));
    model.setChatReviewed(true);
    ModelHarness::run(model.readChatExport({"/a/links.zip"}));

    // A failed read leaves the list with its choice, states and review as it was, and replaces
    // only what speaks about the last read: the note goes, the sentence and the links come.
    EXPECT_EQ(model.chatRows(), rows);
    EXPECT_EQ(model.chatSelection(), std::set<std::string>{rows[1].key});
    EXPECT_EQ(model.chatStates().size(), 1u);
    EXPECT_TRUE(model.chatReviewed());
    EXPECT_EQ(model.chatNote(), std::nullopt);
    EXPECT_EQ(model.chatError(), QStringLiteral("This ZIP holds links, not conversations."));
    EXPECT_EQ(model.chatLinks(), failed.links.value());

    // A failure that gives no sentence still says that something went wrong.
    ModelHarness::run(model.readChatExport({"/a/other.zip"}));
    EXPECT_EQ(model.chatError(), QString::fromLatin1(ModelTexts::somethingWentWrong));
    // The links came with the second read; the third failure brings none, so the old ones must not
    // stay on screen.
    EXPECT_TRUE(model.chatLinks().empty());
}

TEST(ChatReadTest, AnEmptySuccessfulReadEmptiesTheListButKeepsThePlatform) {
    auto reader = std::make_shared<ScriptedReader>();
    // Success with no rows and a sentence. Unlike a failure it empties the list, although the user
    // sees an error in both cases.
    reader->results = {success({}, std::nullopt, "We couldn't find any conversations with messages in this export.")};
    ModelHarness harness(withReader(reader));
    AppModel& model = harness.model();
    model.setChatPlatform("gemini");
    model.setChatRows(chats(2));
    model.setChatSelection({chats(2)[0].key});

    ModelHarness::run(model.readChatExport({}));

    EXPECT_TRUE(model.chatRows().empty());
    EXPECT_TRUE(model.chatSelection().empty());
    // With no row to take a platform from, the one chosen before stays.
    EXPECT_EQ(model.chatPlatform(), "gemini");
    EXPECT_EQ(model.chatError(), QStringLiteral("We couldn't find any conversations with messages in this export."));
    EXPECT_TRUE(model.chatFileNames().empty());
}

TEST(ChatReadTest, AReadInProgressRefusesAnotherAndAClearVoidsItsOutcome) {
    for (const bool clearMeanwhile : {false, true}) {
        SCOPED_TRACE(clearMeanwhile ? "cleared during the read" : "left alone");
        std::promise<void> release;
        // A shared future can be copied into the reader function, which has to be copyable. The
        // reader blocks on it until the test releases it.
        auto gate = release.get_future().share();
        ModelHarness::Options options;
        // Pays no heed to the stop token, so after a clear it still returns two rows, and it is up
        // to the model to drop them.
        options.readChats = [gate](const std::vector<std::filesystem::path>&, std::stop_token) {
            gate.wait();
            return success(chats(2));
        };
        ModelHarness harness(options);
        AppModel& model = harness.model();

        auto first = model.readChatExport({"/a/first.zip"});
        // True already here, before the event loop has run: the call marks the read as begun
        // before it first suspends.
        ASSERT_TRUE(model.chatReading());
        // Ends at once although the first read is still blocked, since a refusal never gets to the
        // reader. The file names stay those of the first read.
        ModelHarness::run(model.readChatExport({"/a/second.zip"}));
        EXPECT_EQ(model.chatError(), QStringLiteral("Wait for this to finish, then add another file."));
        EXPECT_EQ(model.chatFileNames(), std::vector<QString>{QStringLiteral("first.zip")});
        if (clearMeanwhile) model.clearChatExport();

        // Has to come before the first task is run to its end, or the reader would wait forever.
        release.set_value();
        ModelHarness::run(std::move(first));
        EXPECT_FALSE(model.chatReading());
        // The refusal sentence is gone either way, wiped by the successful read or by the clear.
        EXPECT_EQ(model.chatError(), std::nullopt);
        // Two rows when the read was left alone, none when it was cleared, although the reader
        // returned the same two both times.
        EXPECT_EQ(model.chatRows().size(), clearMeanwhile ? 0u : 2u);
    }
}

TEST(ChatReadTest, ASendInProgressRefusesARead) {
    auto reader = std::make_shared<ScriptedReader>();
    ModelHarness harness(withReader(reader));
    AppModel& model = harness.model();
    // Set by hand in place of a real upload run; the refusal looks at this flag alone.
    model.setChatSending(true);

    ModelHarness::run(model.readChatExport({"/a/second.zip"}));

    EXPECT_EQ(model.chatError(), QStringLiteral("Wait for this to finish, then add another file."));
    EXPECT_FALSE(model.chatReading());
    EXPECT_TRUE(model.chatFileNames().empty());
    // The scripted reader has no results, so a read that slipped through would throw as well as be
    // counted here.
    EXPECT_EQ(reader->calls.load(), 0);
}

// Signed in, reading through `reader`.
ModelHarness::Options signedInWith(const std::shared_ptr<test::HeldChatReader>& reader) {
    ModelHarness::Options options;
    options.signedIn = true;
    options.readChats = test::HeldChatReader::function(reader);
    return options;
}

// Every way out of a read in progress: the reader is told to stop, the model
// leaves the reading state at once, the outcome that still comes is dropped,
// and the next read goes ahead as usual.
TEST(ChatReadTest, LeavingAReadStopsItAndDropsItsOutcome) {
    struct WayOut {
        const char* name;
        std::function<void(AppModel&)> leave;
    };
    const std::vector<WayOut> waysOut = {
        {"Start over", [](AppModel& m) { m.clearChatExport(); }},
        {"another page", [](AppModel& m) { m.setSection(SidebarItem::sessions); }},
        {"signing out", [](AppModel& m) { m.setSignedIn(false); }},
        {"quitting", [](AppModel& m) { m.stopChatRead(); }},
    };
    for (const auto& way : waysOut) {
        SCOPED_TRACE(way.name);
        auto reader = std::make_shared<test::HeldChatReader>();
        // `late` is what the held read returns after it was told to stop, `prompt` what other
        // reads get. With seven rows against three, a leaked late outcome is easy to tell.
        reader->late = success(chats(7), "The late read.");
        reader->prompt = success(chats(3));
        ModelHarness harness(signedInWith(reader));
        AppModel& model = harness.model();
        // Leaving for another page is one of the ways out, so the model has to be on the uploads
        // page before it can leave it.
        model.setSection(SidebarItem::uploads);
        ASSERT_TRUE(model.signedIn());

        auto held = model.readChatExport({reader->held});
        // The reader must really be running; leaving earlier could cancel the read before there
        // was anything to stop.
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return reader->heldStarted() == 1; }));
        ASSERT_TRUE(model.chatReading());
        way.leave(model);
        // The screen is usable at once, before the stopped read's task has resumed.
        EXPECT_FALSE(model.chatReading());
        // The task still has to be run to its end, because its outcome is dropped only when it
        // resumes.
        ModelHarness::run(std::move(held));
        EXPECT_EQ(reader->stopsSeen(), 1);
        EXPECT_FALSE(model.chatReading());
        EXPECT_TRUE(model.chatRows().empty());
        EXPECT_EQ(model.chatNote(), std::nullopt);

        // Shows that no leftover of the stopped read blocks a new one, also after signing out and
        // after the stop used at quit.
        ModelHarness::run(model.readChatExport({"/exports/next.zip"}));
        EXPECT_FALSE(model.chatReading());
        EXPECT_EQ(model.chatRows(), chats(3));
        EXPECT_EQ(model.chatError(), std::nullopt);
        EXPECT_EQ(model.chatFileNames(), std::vector<QString>{QStringLiteral("next.zip")});
    }
}

// A read stopped over conversations already listed leaves them as they were
// told: the drop zone names the files they came from, with their note, never
// the files of the read that was dropped.
TEST(ChatReadTest, AStoppedReadLeavesTheListedExportNamedAsItWas) {
    auto reader = std::make_shared<test::HeldChatReader>();
    reader->late = success(chats(7), "The late read.");
    reader->prompt = success(chats(3), "The first read.");
    ModelHarness harness(signedInWith(reader));
    AppModel& model = harness.model();
    model.setSection(SidebarItem::uploads);
    ModelHarness::run(model.readChatExport({"/exports/first.zip"}));
    // Without a listed export to fall back on, the checks after the stopped read would mean
    // nothing.
    ASSERT_EQ(model.chatRows(), chats(3));

    auto held = model.readChatExport({reader->held});
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return reader->heldStarted() == 1; }));
    model.setSection(SidebarItem::sessions);
    ModelHarness::run(std::move(held));
    EXPECT_EQ(model.chatRows(), chats(3));
    // The names of a new read show while it runs, so stopping it has to bring back those of the
    // export that is still listed.
    EXPECT_EQ(model.chatFileNames(), std::vector<QString>{QStringLiteral("first.zip")});
    EXPECT_EQ(model.chatNote(), QStringLiteral("The first read."));
}

TEST(ChatReadTest, AModelGoneStopsItsRead) {
    auto reader = std::make_shared<test::HeldChatReader>();
    ModelHarness harness;
    // The harness keeps its own model for its whole life, so the test builds a second one from the
    // same setup and can destroy it in the middle of a read.
    AppModelSetup setup = harness.setup();
    setup.readChats = test::HeldChatReader::function(reader);
    auto model = std::make_unique<AppModel>(setup);
    auto reading = model->readChatExport({reader->held});
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return reader->heldStarted() == 1; }));
    model.reset();
    // The coroutine outlives its model. It has to finish without touching the model, and finishing
    // must not hang either.
    ModelHarness::run(std::move(reading));
    EXPECT_EQ(reader->stopsSeen(), 1);
}

TEST(ChatReadTest, AModelGoneDuringTheReadLeavesTheReaderWhole) {
    std::promise<void> release;
    auto gate = release.get_future().share();
    // Shared, like the flag below, because the reader function goes on using them after the model
    // that held it is gone.
    auto started = std::make_shared<std::promise<void>>();
    auto begun = started->get_future();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    ModelHarness harness;
    AppModelSetup setup = harness.setup();
    // The reader still uses what it holds once the model that started it is gone.
    setup.readChats = [gate, started, finished, rows = chats(2)](const std::vector<std::filesystem::path>&, std::stop_token) {
        started->set_value();
        gate.wait();
        ChatRead read = success(rows);
        finished->store(true);
        return read;
    };
    auto model = std::make_unique<AppModel>(setup);
    auto reading = model->readChatExport({"/a/export.zip"});
    // Blocks the test's thread, which works only because the reader runs on another one.
    begun.wait();
    // Destroyed while the reader is still blocked and before it is released. A destructor that
    // waited for the reader would hang here, as this reader does not look at the stop token.
    model.reset();
    release.set_value();
    ModelHarness::run(std::move(reading));
    // Set as the reader's last act, so it shows that the function ran through after its model was
    // gone.
    EXPECT_TRUE(finished->load());
}

TEST(ChatReadTest, GuidesLoadOnceAndAgainOnlyWhenNoneCame) {
    auto calls = std::make_shared<int>(0);
    ModelHarness::Options options;
    options.chatGuides = [calls] {
        // The first call returns nothing, later ones the full list. An empty result does not count
        // as loaded, so the second load asks again, and the third finds the guides there: two
        // calls for three loads.
        return ++*calls == 1 ? std::vector<ExportGuide>{} : ExportGuide::all();
    };
    ModelHarness harness(options);
    AppModel& model = harness.model();

    model.loadChatGuides();
    EXPECT_TRUE(model.chatGuides().empty());
    model.loadChatGuides();
    model.loadChatGuides();
    EXPECT_EQ(model.chatGuides(), ExportGuide::all());
    EXPECT_EQ(*calls, 2);
}

TEST(ChatReadTest, ClearKeepsPlatformAndGuidesAndDoesNothingDuringASend) {
    ModelHarness harness;
    AppModel& model = harness.model();
    model.setChatGuides(ExportGuide::all());
    model.setChatPlatform("grok");
    model.setChatRows(chats(2));
    model.setChatSelection({chats(2)[0].key});
    model.setChatFileNames({QStringLiteral("export.zip")});
    model.setChatReviewed(true);

    // A clear during a send would take away the rows the run still reports on, so it is ignored
    // and both rows stay.
    model.setChatSending(true);
    model.clearChatExport();
    EXPECT_EQ(model.chatRows().size(), 2u);
    model.setChatSending(false);

    model.clearChatExport();
    EXPECT_TRUE(model.chatRows().empty());
    EXPECT_TRUE(model.chatSelection().empty());
    EXPECT_TRUE(model.chatFileNames().empty());
    EXPECT_FALSE(model.chatReviewed());
    // The platform and the guides do not come from the export, so clearing it leaves them as they
    // are.
    EXPECT_EQ(model.chatPlatform(), "grok");
    EXPECT_EQ(model.chatGuides(), ExportGuide::all());
}

// ---- sending -----------------------------------------------------------------

struct SendingHarness {
    ModelHarness harness{[] {
        ModelHarness::Options options;
        options.service = true;
        options.signedIn = true;
        return options;
    }()};
    FakeUploads uploads{harness.service()};
    AppModel& model = harness.model();

    // Refuses the preparation of the conversations at these indexes with this reply.
    void refuse(std::set<int> indexes, FakeReply reply) {
        uploads.setFaults([indexes, reply](const test::RecordedRequest& request) {
            FakeUploads::Fault fault;
            // Only the preparation call is refused. The PUT that carries the content and the other
            // requests pass untouched.
            if (request.path != "/api/contribute/uploads") return fault;
            for (int index : indexes) {
                // The extension is part of the search, so index 1 does not also match
                // "conversation-10.jsonl".
                if (request.body.find("conversation-" + std::to_string(index) + ".jsonl") == std::string::npos) continue;
                fault.kind = FakeUploads::Fault::Kind::Refuse;
                fault.reply = reply;
            }
            return fault;
        });
    }
    // Reviewing and choosing are the two things sendChats() asks for. The rows must be ones a
    // toggle accepts, and no more than fifty, or some would quietly stay unchosen.
    void choose(const std::vector<ChatRow>& rows) {
        model.setChatRows(rows);
        model.setChatReviewed(true);
        for (const auto& row : rows) model.toggleChat(row);
    }
    // Method and path must both match exactly; a query string in the recorded path would count as
    // another path.
    size_t requests(const std::string& method, const std::string& path) {
        size_t count = 0;
        for (const auto& request : harness.service().requests()) {
            if (request.method == method && request.path == path) ++count;
        }
        return count;
    }
};

TEST(ChatSendTest, EveryChosenConversationIsSentAndOneToastSumsUp) {
    struct Case {
        int count;
        const char* toast;
    };
    for (const Case c : {Case{1, "Sent 1 conversation. They show under Submissions."},
                         Case{3, "Sent 3 conversations. They show under Submissions."}}) {
        SCOPED_TRACE(c.count);
        SendingHarness h;
        const auto rows = chats(c.count);
        h.choose(rows);

        ModelHarness::run(h.model.sendChats());
        ModelHarness::settle();  // late progress reports must not undo an outcome

        for (const auto& row : rows) EXPECT_EQ(stateOf(h.model, row), ChatSendState::sent());
        // The choice is used up by the run, while the review stays valid for the rest of the list.
        EXPECT_TRUE(h.model.chatSelection().empty());
        EXPECT_TRUE(h.model.chatReviewed());
        EXPECT_FALSE(h.model.chatSending());
        EXPECT_EQ(h.model.chatError(), std::nullopt);
        ASSERT_TRUE(h.model.toast());
        EXPECT_EQ(h.model.toast()->message, QString::fromLatin1(c.toast));
        EXPECT_EQ(h.model.toast()->symbol, kSuccess);
        EXPECT_EQ(h.uploads.uploads().size(), static_cast<size_t>(c.count));
        // At least one, since the number of reloads is not what this test fixes.
        EXPECT_GE(h.requests("GET", "/api/extension/summary"), 1u) << "the dashboard is reloaded";
    }
}

TEST(ChatSendTest, AConversationTheServiceHasCountsAsSent) {
    SendingHarness h;
    std::vector<ChatRow> rows = chats(2);
    rows[1].jsonl = rows[0].jsonl;  // the same conversation exported twice
    h.choose(rows);

    ModelHarness::run(h.model.sendChats());

    EXPECT_EQ(stateOf(h.model, rows[0]), ChatSendState::sent());
    // The first row uploads this content, so the service knows it when the second row comes. The
    // row says so, but the toast counts both as sent, because both are with the service.
    EXPECT_EQ(stateOf(h.model, rows[1]), ChatSendState::alreadySent());
    EXPECT_EQ(h.model.toast()->message, QStringLiteral("Sent 2 conversations. They show under Submissions."));
}

// A refused PUT leaves the conversation's upload prepared on the service; sent
// again, that upload is finished and the conversation shows as sent, not as
// one the service already had.
TEST(ChatSendTest, AConversationLeftHalfSentIsSentOnTheNextTry) {
    SendingHarness h;
    const auto rows = chats(1);
    h.choose(rows);
    h.uploads.setFaults([](const test::RecordedRequest& request) {
        FakeUploads::Fault fault;
        // Preparation succeeds and only the content is refused, which leaves an upload on the
        // service that has an id but no bytes.
        if (request.method != "PUT") return fault;
        fault.kind = FakeUploads::Fault::Kind::Refuse;
        fault.reply = FakeReply::json(403, "{}");
        return fault;
    });
    ModelHarness::run(h.model.sendChats());
    // The reply body holds no sentence, so the text is made from the status code.
    ASSERT_EQ(stateOf(h.model, rows[0]), ChatSendState::failed("The upload was refused (403). Try again."));
    EXPECT_EQ(h.model.toast()->message, QStringLiteral("Sent 0, 1 didn't go through."));

    h.uploads.setFaults({});
    // The failed run emptied the selection, so the row has to be chosen again. The review still
    // holds.
    h.model.toggleChat(rows[0]);
    ModelHarness::run(h.model.sendChats());
    ModelHarness::settle();

    EXPECT_EQ(stateOf(h.model, rows[0]), ChatSendState::sent());
    ASSERT_TRUE(h.model.toast());
    EXPECT_EQ(h.model.toast()->message, QStringLiteral("Sent 1 conversation. They show under Submissions."));
    EXPECT_EQ(h.model.toast()->symbol, kSuccess);
    // Still a single upload: the second try picked up the prepared one instead of making another.
    ASSERT_EQ(h.uploads.uploads().size(), 1u);
    EXPECT_EQ(h.uploads.uploads()[0].status, "uploaded");
    EXPECT_EQ(h.uploads.uploads()[0].receivedSha256, FakeUploads::sha256Hex(rows[0].jsonl));
    // Both PUTs went to the same id, the refused one and the one that got through.
    EXPECT_EQ(h.requests("PUT", "/put/" + h.uploads.uploads()[0].id), 2u);
}

// An earlier upload that failed on the service is no conversation sent: the
// row says why and the toast counts it as not gone through.
TEST(ChatSendTest, AConversationWhoseEarlierUploadFailedIsNotCountedAsSent) {
    SendingHarness h;
    const auto rows = chats(2);
    FakeUploads::Upload earlier;
    earlier.id = "up_failed";
    // The service finds the earlier upload by its content, so hash and size are taken from the
    // very text that row 0 is about to send.
    earlier.contentSha256 = FakeUploads::sha256Hex(rows[0].jsonl);
    earlier.byteSize = static_cast<int64_t>(rows[0].jsonl.size());
    earlier.status = "upload_failed";
    h.uploads.seed(earlier);
    h.choose(rows);

    ModelHarness::run(h.model.sendChats());

    EXPECT_EQ(stateOf(h.model, rows[0]), ChatSendState::failed(QString::fromLatin1(Uploader::earlierFailedMessage)));
    EXPECT_EQ(stateOf(h.model, rows[1]), ChatSendState::sent()) << "the run goes on";
    ASSERT_TRUE(h.model.toast());
    // One conversation went through and one did not, although no request was refused in this run.
    // That alone turns the symbol into the error one.
    EXPECT_EQ(h.model.toast()->message, QStringLiteral("Sent 1, 1 didn't go through."));
    EXPECT_EQ(h.model.toast()->symbol, kError);
}

TEST(ChatSendTest, AnOrdinaryFailureIsRecordedAndTheRunGoesOn) {
    SendingHarness h;
    const auto rows = chats(3);
    h.choose(rows);
    // The middle row of three, so that the rows before and after it show the run carrying on past
    // a failure.
    h.refuse({1}, FakeReply::json(500, R"({"error": "The service had a problem. Try again."})"));

    ModelHarness::run(h.model.sendChats());

    EXPECT_EQ(stateOf(h.model, rows[0]), ChatSendState::sent());
    EXPECT_EQ(stateOf(h.model, rows[1]), ChatSendState::failed("The service had a problem. Try again."));
    EXPECT_EQ(stateOf(h.model, rows[2]), ChatSendState::sent());
    ASSERT_TRUE(h.model.toast());
    EXPECT_EQ(h.model.toast()->message, QStringLiteral("Sent 2, 1 didn't go through."));
    EXPECT_EQ(h.model.toast()->symbol, kError);
    // A failed conversation is told by its row and the toast; chatError is left for the screen's
    // own messages.
    EXPECT_EQ(h.model.chatError(), std::nullopt);
    EXPECT_TRUE(h.model.chatSelection().empty());
}

TEST(ChatSendTest, StoppingErrorsLeaveTheRestUntriedAndRouteTheError) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* sentence;
        bool signedInAfter;
        std::optional<QString> updateRequired;
    };
    // All three statuses end the run, as they would hit the next conversation just the same. They
    // differ in what follows: 429 changes nothing else, 401 signs out and replaces the service's
    // sentence with the model's own, 426 also fills updateRequired.
    const std::vector<Case> cases = {
        {"rate limited", 429, R"({"error": "Slow down: try again in an hour."})", "Slow down: try again in an hour.",
         true, std::nullopt},
        {"signed out", 401, R"({"error": "Sign in again."})", "You're signed out. Sign in again.", false,
         std::nullopt},
        {"update required", 426, R"({"error": "Update Vellumtide to keep sending."})",
         "Update Vellumtide to keep sending.", true, QStringLiteral("Update Vellumtide to keep sending.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SendingHarness h;
        const auto rows = chats(3);
        h.choose(rows);
        h.refuse({1}, FakeReply::json(c.status, c.body));

        ModelHarness::run(h.model.sendChats());

        EXPECT_EQ(stateOf(h.model, rows[0]), ChatSendState::sent());
        EXPECT_EQ(stateOf(h.model, rows[1]), ChatSendState::failed(QString::fromLatin1(c.sentence)));
        EXPECT_EQ(stateOf(h.model, rows[2]), std::nullopt) << "never tried";
        EXPECT_EQ(h.uploads.uploads().size(), 1u);
        // Emptied even though row 2 was never tried; it has no state, so it can simply be chosen
        // again.
        EXPECT_TRUE(h.model.chatSelection().empty());
        EXPECT_EQ(h.model.signedIn(), c.signedInAfter);
        EXPECT_EQ(h.model.updateRequired(), c.updateRequired);
        EXPECT_EQ(h.model.chatError(), std::nullopt);
        ASSERT_TRUE(h.model.toast());
        // Two of three are counted. The untried conversation is neither sent nor failed and does
        // not appear in the sum.
        EXPECT_EQ(h.model.toast()->message, QStringLiteral("Sent 1, 1 didn't go through."));
        EXPECT_FALSE(h.model.chatSending());
    }
}

TEST(ChatSendTest, SigningOutDuringARunLeavesTheRestUntriedAndNothingHalfway) {
    SendingHarness h;
    const auto rows = chats(3);
    h.choose(rows);

    auto run = h.model.sendChats();  // the first upload is under way
    // The call runs up to its first wait before it returns, so the state is already there without
    // the event loop having turned.
    ASSERT_EQ(stateOf(h.model, rows[0]), ChatSendState::sending(0));
    // Lands between the start of the first upload and its answer. The run looks at the sign-in
    // again before the next conversation but does not break off the one under way.
    h.model.setSignedIn(false);
    ModelHarness::run(std::move(run));

    EXPECT_EQ(stateOf(h.model, rows[0]), ChatSendState::sent()) << "it did reach the service";
    EXPECT_EQ(stateOf(h.model, rows[1]), std::nullopt);
    EXPECT_EQ(stateOf(h.model, rows[2]), std::nullopt);
    EXPECT_EQ(h.uploads.uploads().size(), 1u);
    // No failure is reported: the two rows that were left out do not count, so the toast reads
    // like a full success with one conversation.
    EXPECT_EQ(h.model.toast()->message, QStringLiteral("Sent 1 conversation. They show under Submissions."));
    EXPECT_FALSE(h.model.chatSending());
}

TEST(ChatSendTest, RefusalsBeforeAnythingIsSent) {
    SendingHarness h;
    const auto rows = chats(2);
    h.model.setChatRows(rows);

    ModelHarness::run(h.model.sendChats());  // nothing chosen: not even the review is asked for
    EXPECT_EQ(h.model.chatError(), std::nullopt);

    h.model.toggleChat(rows[0]);
    // Chosen but not reviewed: this is the one refusal here that tells the user what is missing.
    ModelHarness::run(h.model.sendChats());
    EXPECT_EQ(h.model.chatError(),
              QStringLiteral("Review the conversations and reaffirm your rights before uploading."));
    EXPECT_FALSE(h.model.chatSending());

    // While an export is being read the listed rows may be replaced: no send starts.
    h.model.setChatReviewed(true);
    // Set by hand, with the choice and the review both in order, so that the running read is the
    // only thing left to stop the send.
    h.model.setChatReading(true);
    ModelHarness::run(h.model.sendChats());
    EXPECT_TRUE(h.model.chatStates().empty());
    EXPECT_EQ(h.uploads.uploads().size(), 0u);
}

TEST(ChatSendTest, DemoModeSimulatesEachConversationInTenSteps) {
    ModelHarness::Options options;
    options.demo = true;
    ModelHarness harness(options);
    AppModel& model = harness.model();
    const auto rows = chats(2);
    model.setChatRows(rows);
    model.setChatReviewed(true);
    model.selectAllChats();

    std::vector<double> progress;
    QObject::connect(&model, &AppModel::chatStatesChanged, [&] {
        const auto state = stateOf(model, rows[0]);
        // The signal also fires for the second conversation, but by then the first is sent, so
        // nothing more is added to the list.
        if (state && state->kind == Kind::sending) progress.push_back(state->progress);
    });
    ASSERT_TRUE(test::finishDriven(harness, model.sendChats()));

    EXPECT_EQ(stateOf(model, rows[0]), ChatSendState::sent());
    EXPECT_EQ(stateOf(model, rows[1]), ChatSendState::sent());
    // Eleven values for ten steps, because the starting 0.0 is reported before the first step; the
    // last step reaches 1.0.
    ASSERT_EQ(progress.size(), 11u);
    EXPECT_DOUBLE_EQ(progress.front(), 0.0);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    ASSERT_TRUE(model.toast());
    EXPECT_EQ(model.toast()->message, QStringLiteral("Sent 2 conversations. They show under Submissions."));
    int steps = 0;
    for (const auto sleep : harness.clock().sleeps()) steps += sleep == std::chrono::milliseconds(40) ? 1 : 0;
    // Ten pauses of 40 ms for each of the two conversations. Pauses of another length on the same
    // clock, which the toast may cause, are left out of the count.
    EXPECT_EQ(steps, 20);
}

}  // namespace
}  // namespace vt
