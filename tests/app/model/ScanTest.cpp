// The session scan: rows from discovery, the identity cache, ledger states,
// cancellation by a newer scan, and estimates in slices.

#include "app/model/SessionHome.h"
#include "app/support/ModelHarness.h"

#include "model/Background.h"
#include "model/ScanRules.h"
#include "model/SessionScan.h"
#include "service/Ledger.h"
#include "text/JsonReader.h"
#include "text/JsonWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vt::test {
namespace {

namespace fs = std::filesystem;
using Kind = SessionRow::State::Kind;
using State = SessionRow::State;

// ---- the pure rules ----

SessionIdentity identityOf(std::optional<std::string> source, int64_t messages, std::vector<std::string> flags = {}) {
    SessionIdentity identity;
    identity.source = std::move(source);
    identity.messageCount = messages;
    identity.contentFlags = std::move(flags);
    // Sixty-four characters, the length of a SHA-256 in hex. The cases of the pure rules never
    // compare it with the ledger's hash, as the ledger's answer is handed in ready-made.
    identity.contentSha256 = std::string(64, 'a');
    identity.byteSize = 100;
    return identity;
}

LedgerEntry entryWith(LedgerEntry::Status status, std::optional<std::string> uploadId) {
    LedgerEntry entry;
    entry.status = status;
    // Hash and size differ from those of identityOf on purpose for no match. A test that records
    // an entry for a real file must first overwrite both with the file's own values.
    entry.contentSha256 = std::string(64, 'b');
    entry.byteSize = 90;
    entry.uploadId = std::move(uploadId);
    return entry;
}

TEST(ScanRules, StateComesFromTheIdentityAndTheLedger) {
    const std::vector<std::string> flags{"possible_sexual_content"};
    struct Case {
        const char* name;
        SessionIdentity identity;
        SendState ledger;
        State expected;
    };
    // A missing source or fewer than two messages makes the row no session. Flags turn a new or
    // grown session into a flagged one, but a recorded submission outranks them: the last case has
    // flags and is still shown as sent.
    const std::vector<Case> cases = {
        {"no source", identityOf(std::nullopt, 5), SendState::fresh(), State::notASession()},
        {"one message", identityOf("codex", 1), SendState::fresh(), State::notASession()},
        {"two messages, new", identityOf("codex", 2), SendState::fresh(), State::ready()},
        {"grown", identityOf("codex", 2), SendState::grown(std::string(64, 'c'), 10), State::grown()},
        {"submitted with id", identityOf("codex", 2),
         SendState::recorded(entryWith(LedgerEntry::Status::submitted, "u-1")), State::sent("u-1")},
        {"submitted without id", identityOf("codex", 2),
         SendState::recorded(entryWith(LedgerEntry::Status::submitted, std::nullopt)), State::sent(std::nullopt)},
        {"duplicate", identityOf("codex", 2),
         SendState::recorded(entryWith(LedgerEntry::Status::duplicate, std::nullopt)), State::duplicate()},
        // Flagged when sent stays flagged until it grows, even with no flag now.
        {"recorded flagged, no flags now", identityOf("codex", 2),
         SendState::recorded(entryWith(LedgerEntry::Status::flagged, std::nullopt)), State::flagged({})},
        {"new with flags", identityOf("claude_code", 3, flags), SendState::fresh(), State::flagged(flags)},
        {"grown with flags", identityOf("claude_code", 3, flags), SendState::grown(std::string(64, 'c'), 10),
         State::flagged(flags)},
        {"submitted with flags", identityOf("claude_code", 3, flags),
         SendState::recorded(entryWith(LedgerEntry::Status::submitted, "u-2")), State::sent("u-2")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScanRules::stateFor(c.identity, c.ledger), c.expected) << c.name;
    }
}

TEST(ScanRules, EstimateKeyFollowsThePathNotTheContent) {
    SessionIdentity identity = identityOf("claude_code", 2);
    // Set against the path argument to show which of the two counts: the key ends in ":0" when the
    // argument is false, although the content says subagent.
    identity.isSubagentByContent = true;
    EXPECT_EQ(ScanRules::estimateKey(identity, false), std::string(64, 'a') + ":0");
    EXPECT_EQ(ScanRules::estimateKey(identity, true), std::string(64, 'a') + ":1");
}

// ---- the scan on a temporary home ----

// Answers estimates like the service, recording each call's keys; the call
// numbered `failOn` (1-based) fails with a server error, and the first call
// waits for `holdFirst` when one is given. Its state is shared with the
// route, which the fake service may still run after the test body ended.
class EstimateRoute {
public:
    // A failOn of 0 means that no call fails, since the number compared with it is at least 1. A
    // default-made holdFirst holds nothing up.
    EstimateRoute(FakeService& service, int failOn = 0, std::shared_future<void> holdFirst = {})
        : state_(std::make_shared<State>()) {
        state_->failOn = failOn;
        state_->holdFirst = std::move(holdFirst);
        // The handler captures the shared state by value and not this object, so a request
        // answered after the route object is gone still finds its data.
        service.route("POST", "/api/desktop/estimate", [state = state_](const RecordedRequest& request, const auto&) {
            return state->answer(request);
        });
    }
    // Returns a copy made under the lock, so a request answered at the same moment cannot change
    // the list while a test reads it.
    std::vector<std::vector<std::string>> calls() const {
        std::lock_guard lock(state_->mutex);
        return state_->calls;
    }
    // Counts a call as soon as it arrives, whereas calls() lists it only once it is about to be
    // answered. A test can therefore see a held call here that is not in the list yet.
    int started() const { return state_->started; }

private:
    struct State {
        int failOn = 0;
        std::shared_future<void> holdFirst;
        std::atomic<int> started{0};
        std::mutex mutex;
        std::vector<std::vector<std::string>> calls;

        FakeReply answer(const RecordedRequest& request) {
            // The increment picks out the first caller even if two arrive together. A default-made
            // future is not valid and must not be waited on, hence the check. The wait ends after
            // 20 seconds, so a test that fails before opening it does not hang the service.
            if (started++ == 0 && holdFirst.valid()) holdFirst.wait_for(std::chrono::seconds(20));
            const auto body = JsonReader::parseOnce(request.body);
            std::vector<std::string> keys;
            JsonMembers answers;
            // Every key asked for gets the same answer, so a high amount of 250 in a row marks an
            // estimate that came from this route.
            for (const JsonValue& record : body->arrayAt("sessions")->asArray()) {
                keys.push_back(*record.stringAt("key"));
                answers.emplace_back(keys.back(), JsonValue::object({
                                                      {"eligible", JsonValue::boolean(true)},
                                                      {"low_cents", JsonValue::integer(100)},
                                                      {"high_cents", JsonValue::integer(250)},
                                                      {"reasons", JsonValue::array({})},
                                                      {"tips", JsonValue::array({})},
                                                  }));
            }
            std::lock_guard lock(mutex);
            // Stored before the check below, so the list's new size is the 1-based number of this
            // call, and a failing call's keys are recorded too. The lock is taken only here, after
            // any wait, so a held call does not block calls().
            calls.push_back(keys);
            if (static_cast<int>(calls.size()) == failOn)
                return FakeReply::json(500, R"({"error": "Estimates are down."})");
            return FakeReply::ok(JsonWriter::write(JsonValue::object({{"estimates", JsonValue::object(answers)}})));
        }
    };
    std::shared_ptr<State> state_;
};

class ScanTest : public ::testing::Test {
protected:
    ModelHarness h{ModelHarness::Options{.service = true, .signedIn = true}};

    fs::path home() const { return h.home(); }

    // Starts a scan and waits until it has read its files and, when it asks
    // for estimates, until every row read has one.
    void scan() {
        // The earlier time is needed because a finished scan is recognised by a changed lastScan;
        // scanning() alone is false before the start as well. Estimates may still be on their way
        // when this returns, and waitForEstimates covers those.
        const auto before = h->lastScan();
        h->refresh();
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return !h->scanning() && h->lastScan() != before; }));
        ModelHarness::settle();
    }
    // Rows without an identity are passed over, because a file that could not be read gets no
    // estimate. A substitute counts as known, so this also ends after a failed call.
    void waitForEstimates() {
        ASSERT_TRUE(ModelHarness::waitUntil([&] {
            for (const SessionRow& row : h->rows())
                if (row.identity && !row.estimate.known) return false;
            return true;
        }));
    }
    const SessionRow& row(const fs::path& file) {
        // An unknown file gives a negative index. The check records the failure, and the clamp
        // below then falls back to row 0, or to the exception from at() when there are no rows.
        // The returned reference points into the model's list, so copy what must outlive the next
        // scan.
        const int index = h->rowIndex(file);
        EXPECT_GE(index, 0) << file;
        return h->rows().at(static_cast<size_t>(std::max(index, 0)));
    }
};

TEST_F(ScanTest, AnUnchangedFileIsNotReadAgainAChangedOneIs) {
    VT_REQUIRE_REAL_FIXTURES();
    const std::string codex = SessionHome::fixture("codex/agent-sessions/small.jsonl");
    const std::string claude = SessionHome::fixture("claude_code/agent-sessions/small.jsonl");
    const fs::path kept = SessionHome::codex(home(), "kept", codex);
    const fs::path grown = SessionHome::claude(home(), "-home-ann-shop", "grown", claude);
    SessionHome::age(kept, 30);
    SessionHome::age(grown, 20);
    scan();
    ASSERT_EQ(h->rows().size(), 2u);
    ASSERT_EQ(row(kept).state.kind, Kind::ready);
    ASSERT_EQ(row(grown).state.kind, Kind::ready);
    // Copies, since the second scan replaces the rows they come from.
    const SessionIdentity keptIdentity = *row(kept).identity;
    const SessionIdentity grownIdentity = *row(grown).identity;

    // Same size and time, other bytes: only a second read could notice.
    const auto keptTime = fs::last_write_time(kept);
    SessionHome::write(kept, std::string(codex.size(), 'x'));
    // Writing the file gave it a new modification time, which would have been enough to cause
    // another read.
    fs::last_write_time(kept, keptTime);
    SessionHome::write(grown, claude + claude);
    // Sent since the last scan: the state comes from the ledger again.
    LedgerEntry sent = entryWith(LedgerEntry::Status::submitted, "up-7");
    // The ledger entry has to carry the file's real hash and size to apply to its content; the
    // values from entryWith belong to no file here.
    sent.contentSha256 = keptIdentity.contentSha256;
    sent.byteSize = keptIdentity.byteSize;
    h->ledger()->record(kept, sent);

    // A single entry means the rows were listed once. In it the unchanged file already has its
    // ledger state, while the grown one is still waiting to be read.
    std::vector<std::pair<Kind, Kind>> listed;  // (kept, grown) as the rows were first listed
    QObject::connect(&h.model(), &AppModel::rowsChanged,
                     [&] { listed.emplace_back(row(kept).state.kind, row(grown).state.kind); });
    scan();

    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], std::make_pair(Kind::sent, Kind::reading));
    EXPECT_EQ(row(kept).identity, keptIdentity);
    EXPECT_EQ(row(kept).state, State::sent("up-7"));
    ASSERT_TRUE(row(grown).identity);
    EXPECT_NE(row(grown).identity->contentSha256, grownIdentity.contentSha256);
    EXPECT_EQ(row(grown).identity->byteSize, 2 * static_cast<int64_t>(claude.size()));
}

TEST_F(ScanTest, AnUploadingRowIsKeptOnlyWhileItsFileChanged) {
    VT_REQUIRE_REAL_FIXTURES();
    const std::string codex = SessionHome::fixture("codex/agent-sessions/small.jsonl");
    const fs::path changing = SessionHome::codex(home(), "changing", codex);
    const fs::path steady = SessionHome::codex(home(), "steady", codex + "\n");
    scan();
    ASSERT_EQ(row(changing).state.kind, Kind::ready);
    ASSERT_EQ(row(steady).state.kind, Kind::ready);
    const SessionIdentity sending = *row(changing).identity;
    for (const fs::path& file : {changing, steady}) {
        // Puts the row into the state an upload in progress would give it, on a copy that setRow
        // then stores in the model.
        SessionRow uploading = row(file);
        uploading.state = State::uploading(0.3);
        h->setRow(h->rowIndex(file), uploading);
    }

    SessionHome::write(changing, codex + codex);
    scan();

    // The file has grown on disk, but the row must go on describing the content that is being
    // sent: its progress and its old identity both stay.
    EXPECT_EQ(row(changing).state, State::uploading(0.3));
    EXPECT_EQ(row(changing).identity, sending);
    // Unchanged: rebuilt from the cache with the ledger's state.
    EXPECT_EQ(row(steady).state, State::ready());
}

TEST_F(ScanTest, UnknownEstimatesGoInSlicesOf500AndAFailedSliceLeavesSubstitutes) {
    VT_REQUIRE_REAL_FIXTURES();
    // The third call fails, which is the one with the remainder, so two full slices are answered
    // before it.
    EstimateRoute route(h.service(), 3);
    const std::string base = SessionHome::fixture("codex/agent-sessions/codex_051_usage.jsonl");
    // The appended line gives each file its own bytes, and with them its own hash and estimate
    // key. 1201 keys make slices of 500, 500 and 201.
    for (int i = 0; i < 1201; ++i) {
        SessionHome::codex(home(), "s" + std::to_string(i), base + "{\"n\":" + std::to_string(i) + "}\n");
    }
    // Same bytes as s0 under the same kind of path: one key, asked once.
    SessionHome::codex(home(), "copy-of-s0", base + "{\"n\":0}\n");
    scan();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return h->estimateError().has_value(); }));
    ModelHarness::settle();

    const auto calls = route.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].size(), 500u);
    EXPECT_EQ(calls[1].size(), 500u);
    EXPECT_EQ(calls[2].size(), 201u);
    // The keys of the two answered calls. A size of exactly 1000 also shows that no key was asked
    // twice.
    std::set<std::string> answered(calls[0].begin(), calls[0].end());
    answered.insert(calls[1].begin(), calls[1].end());
    ASSERT_EQ(answered.size(), 1000u);

    EXPECT_EQ(h->estimateError(), QString::fromUtf8(SessionScan::estimateFailedMessage));
    // Only real answers are cached. The 201 substitutes are missing from it, although their rows
    // show an estimate.
    EXPECT_EQ(h->scan().estimateCache().size(), 1000u);
    // 1201 numbered files and the copy. The copy adds a row but no key, which is why keys are
    // gathered in sets below: 1000 answered and 201 substituted make 1201.
    ASSERT_EQ(h->rows().size(), 1202u);
    std::set<std::string> keptKeys;
    std::set<std::string> substitutedKeys;
    for (const SessionRow& r : h->rows()) {
        ASSERT_TRUE(r.identity);
        ASSERT_TRUE(r.estimate.known);
        const std::string key = ScanRules::estimateKey(r);
        if (answered.contains(key)) {
            EXPECT_EQ(r.estimate.highCents, 250);
            keptKeys.insert(key);
        } else {
            EXPECT_EQ(r.estimate, ScanRules::substituteEstimate());
            substitutedKeys.insert(key);
        }
    }
    EXPECT_EQ(keptKeys.size(), 1000u);
    EXPECT_EQ(substitutedKeys.size(), 201u);
}

// A scan asks for whole slices of 500 as soon as it has read that many keys
// (here at the latest when its last file is read, before it reports the end
// of reading); a failure there stops the asking and is reported only once
// reading is done, with the same outcome as a failure after it.
TEST_F(ScanTest, ASliceAskedWhileReadingThatFailsIsReportedAfterReading) {
    VT_REQUIRE_REAL_FIXTURES();
    // The second full slice fails this time, so the error comes up while the scan may still be
    // reading files.
    EstimateRoute route(h.service(), 2);
    const std::string base = SessionHome::fixture("codex/agent-sessions/codex_051_usage.jsonl");
    for (int i = 0; i < 1201; ++i) {
        SessionHome::codex(home(), "s" + std::to_string(i), base + "{\"n\":" + std::to_string(i) + "}\n");
    }
    // Keeps the order of the two signals, as the error must not be reported before the scan has
    // set its time.
    std::vector<std::string> order;
    QObject::connect(&h.model(), &AppModel::lastScanChanged, [&] { order.push_back("read"); });
    QObject::connect(&h.model(), &AppModel::estimateErrorChanged, [&] { order.push_back("error"); });
    scan();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return h->estimateError().has_value(); }));
    ModelHarness::settle();

    const auto calls = route.calls();
    // The last 201 keys are not asked for after the failure, so there is no third call.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].size(), 500u);
    EXPECT_EQ(calls[1].size(), 500u);
    EXPECT_EQ(order, (std::vector<std::string>{"read", "error"}));
    EXPECT_EQ(h->estimateError(), QString::fromUtf8(SessionScan::estimateFailedMessage));
    const std::set<std::string> answered(calls[0].begin(), calls[0].end());
    int kept = 0;
    // The failed slice and the keys never asked end alike: 500 rows keep their answer and the
    // other 701 show the substitute.
    for (const SessionRow& r : h->rows()) {
        ASSERT_TRUE(r.estimate.known);
        if (answered.contains(ScanRules::estimateKey(r))) {
            EXPECT_EQ(r.estimate.highCents, 250);
            ++kept;
        } else {
            EXPECT_EQ(r.estimate, ScanRules::substituteEstimate());
        }
    }
    EXPECT_EQ(kept, 500);
}

TEST_F(ScanTest, ASecondRefreshDuringDiscoveryLeavesNoTraceOfTheFirst) {
    VT_REQUIRE_REAL_FIXTURES();
    EstimateRoute route(h.service());
    const std::string codex = SessionHome::fixture("codex/agent-sessions/small.jsonl");
    const std::string claude = SessionHome::fixture("claude_code/agent-sessions/small.jsonl");
    SessionHome::codex(home(), "a", codex);
    const fs::path second = SessionHome::claude(home(), "-home-ann-shop", "b", claude);
    // Lets pending events run out before the counters are connected, so these count the two
    // refreshes and nothing earlier.
    ModelHarness::settle();

    int listings = 0;
    std::vector<bool> scanning;
    int lastScans = 0;
    QObject::connect(&h.model(), &AppModel::rowsChanged, [&] { ++listings; });
    QObject::connect(&h.model(), &AppModel::scanningChanged, [&] { scanning.push_back(h->scanning()); });
    QObject::connect(&h.model(), &AppModel::lastScanChanged, [&] { ++lastScans; });

    // Hold every worker so that both discoveries are still waiting to run
    // when the second refresh comes.
    std::promise<void> gate;
    // A shared future, because each blocker needs its own copy to wait on the one promise.
    const std::shared_future<void> opened = gate.get_future().share();
    QThreadPool& workers = background::workers();
    // One blocker for each thread the pool may use. With fewer, a free worker could run the first
    // discovery before the second refresh is made.
    for (int i = 0; i < workers.maxThreadCount(); ++i) workers.start([opened] { opened.wait(); });
    // The two refreshes look at different sources, so the one row left at the end tells which scan
    // it came from.
    h->setEnabledSources({SessionSource::codex});
    h->refresh();
    h->setEnabledSources({SessionSource::claudeCode});
    h->refresh();
    gate.set_value();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return lastScans > 0; }));
    waitForEstimates();
    ModelHarness::settle();

    EXPECT_EQ(listings, 1);
    ASSERT_EQ(h->rows().size(), 1u);
    EXPECT_EQ(h->rows()[0].session.url, second);
    // The second refresh comes while the flag is already set, so it turns on once and off once for
    // both scans together.
    EXPECT_EQ(scanning, (std::vector<bool>{true, false}));
    EXPECT_EQ(lastScans, 1);
    const auto calls = route.calls();
    ASSERT_EQ(calls.size(), 1u);
    // The only estimate asked for is the one of the remaining row. A key of the codex file in it
    // would be a trace of the first scan.
    EXPECT_EQ(calls[0], std::vector<std::string>{ScanRules::estimateKey(h->rows()[0])});
}

TEST_F(ScanTest, ReadsOfASupersededScanAreDropped) {
    VT_REQUIRE_REAL_FIXTURES();
    const std::string codex = SessionHome::fixture("codex/agent-sessions/small.jsonl");
    SessionHome::codex(home(), "a", codex);
    SessionHome::codex(home(), "b", codex + "\n");
    std::promise<void> gate;
    const std::shared_future<void> opened = gate.get_future().share();
    QThreadPool& workers = background::workers();
    int listings = 0;
    std::vector<Kind> relisted;
    QObject::connect(&h.model(), &AppModel::rowsChanged, [&] {
        if (++listings == 1) {
            // Queue the first scan's reads behind blockers.
            for (int i = 0; i < workers.maxThreadCount(); ++i) workers.start([opened] { opened.wait(); });
        } else {
            // Keeps the states as the second scan first lists them. A file found in the identity
            // cache would already be past reading at this point.
            for (const SessionRow& r : h->rows()) relisted.push_back(r.state.kind);
        }
    });

    h->refresh();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return listings == 1; }));
    // The first scan's files are read and their results posted, not yet taken.
    gate.set_value();
    // Blocks this thread without running its event loop. The workers finish and post their
    // results, but none is delivered before the refresh below replaces the scan.
    workers.waitForDone();
    h->refresh();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return h->lastScan().has_value(); }));
    ModelHarness::settle();

    // Nothing of the first scan's reads reached the rows or the cache: the newer scan reads both files itself.
    EXPECT_EQ(relisted, (std::vector<Kind>{Kind::reading, Kind::reading}));
    // The second scan does its own reading to the end, so both rows become ready although the
    // first results were thrown away.
    ASSERT_EQ(h->rows().size(), 2u);
    for (const SessionRow& r : h->rows()) EXPECT_EQ(r.state.kind, Kind::ready);
}

TEST_F(ScanTest, ASupersededScansEstimateCallChangesNothing) {
    VT_REQUIRE_REAL_FIXTURES();
    std::promise<void> gate;
    // No call fails by number here; the first one is held until the promise is set.
    EstimateRoute route(h.service(), 0, gate.get_future().share());
    SessionHome::codex(home(), "a", SessionHome::fixture("codex/agent-sessions/small.jsonl"));
    int errors = 0;
    int substitutes = 0;
    QObject::connect(&h.model(), &AppModel::estimateErrorChanged, [&] { ++errors; });
    // Counts the row updates that show a substitute estimate; the comparison adds 1 or 0. The
    // final row alone could not reveal one that was set for a moment and then overwritten.
    QObject::connect(&h.model(), &AppModel::rowUpdated, [&](int index) {
        substitutes += h->rows()[static_cast<size_t>(index)].estimate == ScanRules::substituteEstimate();
    });

    h->refresh();
    // Waits until the call has reached the service, so the refresh below cancels a request that is
    // really under way.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return route.started() == 1; }));
    // The newer scan cancels the first one's call, which then fails as offline.
    h->refresh();
    waitForEstimates();
    // Releases the held call after the newer scan has its estimates, so even an answer this late
    // has the chance to do harm if it were used.
    gate.set_value();
    ModelHarness::settle();

    EXPECT_EQ(errors, 0);
    EXPECT_EQ(substitutes, 0);
    EXPECT_FALSE(h->estimateError());
    ASSERT_EQ(h->rows().size(), 1u);
    EXPECT_EQ(h->rows()[0].estimate.highCents, 250);
    EXPECT_FALSE(h->scanning());
}

TEST(ScanWithoutEstimates, SignedOutOrDemoReadsFilesButAsksNothing) {
    VT_REQUIRE_REAL_FIXTURES();
    // Both cases have a service to talk to, so the missing estimate request comes from the
    // account's state and not from a lack of a connection.
    struct Case {
        const char* name;
        ModelHarness::Options options;
    };
    const std::vector<Case> cases = {
        {"signed out", {.service = true}},
        {"demo", {.service = true, .demo = true}},
    };
    for (const Case& c : cases) {
        ModelHarness h(c.options);
        SessionHome::codex(h.home(), "a", SessionHome::fixture("codex/agent-sessions/small.jsonl"));
        // An error text from before must still stand afterwards, as a scan that asks for no
        // estimates has no outcome to report and must not clear it.
        h->setEstimateError(QStringLiteral("earlier"));
        h->refresh();
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return h->lastScan().has_value(); })) << c.name;
        ModelHarness::settle();
        ASSERT_EQ(h->rows().size(), 1u) << c.name;
        EXPECT_EQ(h->rows()[0].state.kind, Kind::ready) << c.name;
        EXPECT_FALSE(h->rows()[0].estimate.known) << c.name;
        EXPECT_EQ(h->estimateError(), QStringLiteral("earlier")) << c.name;
        for (const RecordedRequest& request : h.service().requests())
            EXPECT_NE(request.path, "/api/desktop/estimate") << c.name;
    }
}

TEST_F(ScanTest, AnUnreadableFileATooLargeOneAndATooShortOneGetTheirStates) {
    VT_REQUIRE_REAL_FIXTURES();
    const fs::path empty = SessionHome::codex(home(), "empty", "");
    // Valid, but its 6 MB of tiny values would take far more than a read may.
    std::string tiny = R"({"type":"session_meta","message":{"content":[0)";
    while (tiny.size() < 6 * 1024 * 1024) tiny += ",0";
    // The closing brackets make the line complete JSON, so its size in memory and not a syntax
    // error is what stops the read. At two bytes for each ",0", 6 MB come to about 3.1 million
    // values.
    const fs::path tooLarge = SessionHome::codex(home(), "large", tiny + "]}}\n");
    const fs::path shortOne = SessionHome::codex(
        home(), "short", SessionHome::fixture("codex/agent-sessions/codex_051_usage.jsonl"));
    scan();
    EXPECT_EQ(row(empty).state, State::unreadable());
    EXPECT_FALSE(row(empty).identity);
    EXPECT_EQ(row(tooLarge).state, State::tooLarge());
    EXPECT_FALSE(row(tooLarge).identity);
    // Unlike the two files above, this one was read and has an identity. It is turned down by the
    // rules for its content, not for a failed read.
    EXPECT_TRUE(row(shortOne).identity);
    EXPECT_EQ(row(shortOne).state.kind, Kind::notASession);
}


TEST_F(ScanTest, ARowTheBatchMarkedSentStaysSentWhenTheScanReadTheLedgerBefore) {
    VT_REQUIRE_REAL_FIXTURES();
    const std::string codex = SessionHome::fixture("codex/agent-sessions/small.jsonl");
    const fs::path sent = SessionHome::codex(home(), "sent", codex);
    const fs::path copied = SessionHome::codex(home(), "copied", codex + "\n");
    scan();
    ASSERT_EQ(row(sent).state.kind, Kind::ready);
    ASSERT_EQ(row(copied).state.kind, Kind::ready);

    // The scan's worker asks the ledger now, before the upload has recorded
    // anything; the batch then marks its rows on the GUI thread before the
    // scan's listing comes back.
    h->refresh();
    // These changes are made without returning to the event loop, so the scan's listing cannot be
    // delivered before both rows are marked.
    for (const auto& [file, state] : {std::pair{sent, State::sent("up-9")}, std::pair{copied, State::duplicate()}}) {
        SessionRow marked = row(file);
        marked.state = state;
        h->setRow(h->rowIndex(file), marked);
    }
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !h->scanning(); }));
    ModelHarness::settle();

    // Nothing was recorded in the ledger, so a listing that took the scan's own answer would have
    // put both rows back to ready.
    EXPECT_EQ(row(sent).state, State::sent("up-9"));
    EXPECT_EQ(row(copied).state, State::duplicate());
}

// Another process (a second copy of the application recording an upload)
// holds the ledger's lock file.
class LedgerLockHolder {
public:
    explicit LedgerLockHolder(const fs::path& lockFile) {
        fs::create_directories(lockFile.parent_path());
        // An flock lock belongs to the open file description. This separate open therefore
        // conflicts with the ledger's own, just as one in another process would.
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) held_ = ::flock(fd_, LOCK_EX) == 0;
    }
    ~LedgerLockHolder() { release(); }
    bool held() const { return held_; }
    // Closing the descriptor gives up the lock. Resetting it to -1 makes a second call harmless,
    // which the destructor relies on after an explicit release.
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        held_ = false;
    }

private:
    int fd_ = -1;
    bool held_ = false;
};

TEST(LedgerAtStart, TheModelIsMadeWhileTheLedgerIsLockedAndTheScanWaitsForIt) {
    VT_REQUIRE_REAL_FIXTURES();
    ModelHarness h{ModelHarness::Options{.service = true, .signedIn = true}};
    const fs::path file = SessionHome::codex(h.home(), "recorded", SessionHome::fixture("codex/agent-sessions/small.jsonl"));
    // This first scan is there to get the file's hash and size, which the ledger entry below must
    // carry to match the file.
    h->refresh();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !h->scanning() && h->lastScan(); }));
    ModelHarness::settle();
    const SessionIdentity identity = *h->rows().at(0).identity;
    LedgerEntry recorded = entryWith(LedgerEntry::Status::submitted, "up-1");
    recorded.contentSha256 = identity.contentSha256;
    recorded.byteSize = identity.byteSize;
    // Recorded before the lock is taken, so the restarted model has an entry to find once the lock
    // is free.
    h->ledger()->record(file, recorded);

    LedgerLockHolder other(h.dataFolder() / (std::string(Ledger::fileName) + Ledger::lockSuffix));
    ASSERT_TRUE(other.held());
    // Should the model wait for the lock after all, the holder lets go in a
    // while, so the test fails instead of hanging.
    std::atomic<bool> madeWhileHeld{false};
    // Looks every 50 ms, up to 600 times, which gives the restart about 30 seconds before the lock
    // is let go.
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !madeWhileHeld; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!madeWhileHeld) other.release();
    });
    h.restart();
    // Still held means the restart came back without needing the lock. Setting the flag also ends
    // the watchdog at its next look.
    madeWhileHeld = other.held();
    // Must come before the assertion: a failed ASSERT returns from the test, and destroying a
    // thread that was not joined ends the whole process.
    watchdog.join();
    ASSERT_TRUE(madeWhileHeld) << "making the model waited for the ledger's lock";

    h->refresh();
    // Gives the scan ten rounds of events, each of at most 20 ms, in which it could finish if it
    // did not wait for the ledger. That events are handled here at all shows that this thread is
    // not the one waiting.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(h->scanning()) << "the scan needs the ledger and waits for it off the GUI thread";
    other.release();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !h->scanning(); }));
    ModelHarness::settle();
    ASSERT_EQ(h->rows().size(), 1u);
    // The state comes from the entry written before the restart, so the scan did read the ledger
    // after the wait instead of going on without it.
    EXPECT_EQ(h->rows()[0].state, State::sent("up-1"));
}

}  // namespace
}  // namespace vt::test
