// The session upload batch: order, stop rules, the toast, progress that
// arrives late, and the demo batch.

#include "app/model/SessionHome.h"
#include "app/support/ModelHarness.h"
#include "app/support/ToastLog.h"

#include "model/SessionUploadBatch.h"
#include "model/UploadProgressRelay.h"
#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/Ledger.h"
#include "support/FakeUploads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vt::test {
namespace {

namespace fs = std::filesystem;
using Kind = SessionRow::State::Kind;
using State = SessionRow::State;

// Three rows are uploaded and the second prepare is refused. Rate limiting and a lost sign-in stop
// the batch, so the third row stays ready; a 500 fails only its own row, and the third is still
// sent.
TEST(UploadBatch, AFailedMiddleRowStopsTheBatchOnlyForStopErrors) {
    VT_REQUIRE_REAL_FIXTURES();
    struct Case {
        const char* name;
        FakeReply reply;  // the second prepare's answer
        QString middleMessage;
        Kind thirdEnds;
        bool signedInAfter;
    };
    // Named because its body is used twice: as the refusal, and to work out the message the failed
    // row should show.
    const FakeReply server = FakeReply::json(500, R"({"error": "Uploads are down."})");
    const std::vector<Case> cases = {
        {"rate limited", FakeReply::json(429, R"({"error": "Slow down: try again in an hour."})"),
         QStringLiteral("Slow down: try again in an hour."), Kind::ready, true},
        {"signed out", FakeReply::json(401, R"({"error": "Sign in again."})"),
         QString::fromUtf8(APIError::signedOutMessage), Kind::ready, false},
        {"server error goes on", server,
         QString::fromStdString(APIClient::error(500, server.body).errorDescription()), Kind::sent, true},
    };
    const std::string fixture = SessionHome::fixture("codex/agent-sessions/small.jsonl");
    for (const Case& c : cases) {
        ModelHarness h({.service = true, .signedIn = true});
        FakeUploads uploads(h.service());
        std::atomic<int> prepares{0};
        uploads.setFaults([&](const RecordedRequest& request) {
            FakeUploads::Fault fault;
            // The counter goes last so that short-circuiting counts only prepare requests. Placed
            // earlier, other traffic would shift which one is refused.
            if (request.method == "POST" && request.path == "/api/contribute/uploads" && ++prepares == 2) {
                fault.kind = FakeUploads::Fault::Kind::Refuse;
                fault.reply = c.reply;
            }
            return fault;
        });
        // Newest first: first, middle, last.
        std::vector<fs::path> files;
        for (int i = 0; i < 3; ++i) {
            // One, two and three trailing newlines give the files different bytes, so none has the
            // same content hash as another. The ages 10, 20 and 30 then fix the newest-first
            // order.
            files.push_back(SessionHome::codex(h.home(), "s" + std::to_string(i), fixture + std::string(i + 1, '\n')));
            SessionHome::age(files.back(), 10 * (i + 1));
        }
        h->refresh();
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return h->lastScan().has_value(); })) << c.name;
        ModelHarness::settle();
        ASSERT_EQ(h->rows().size(), 3u);
        // The later checks address rows by index, so the order has to be settled before anything
        // is uploaded.
        for (size_t i = 0; i < 3; ++i) ASSERT_EQ(h->rows()[i].session.url, files[i]) << c.name;
        const auto toasts = recordToasts(h.model());
        // Counted beforehand because signing in or refreshing may already have loaded the summary;
        // only the increase matters.
        const size_t summaries = h.requestsTo("/api/extension/summary");

        ModelHarness::run(h->upload({files.begin(), files.end()}, false));

        EXPECT_FALSE(h->uploading()) << c.name;
        const auto state = [&](size_t i) { return h->rows()[i].state; };
        // The refused prepare leaves no upload behind: two are recorded when the third row goes
        // through (first and third), otherwise just the first.
        ASSERT_EQ(uploads.uploads().size(), c.thirdEnds == Kind::sent ? 2u : 1u) << c.name;
        EXPECT_EQ(state(0), State::sent(uploads.uploads()[0].id)) << c.name;
        EXPECT_EQ(state(1), State::failed(c.middleMessage)) << c.name;
        EXPECT_EQ(state(2).kind, c.thirdEnds) << c.name;
        EXPECT_EQ(h->signedIn(), c.signedInAfter) << c.name;
        if (c.signedInAfter) {
            // The dashboard is reloaded before the toast, even after a stop.
            EXPECT_EQ(h.requestsTo("/api/extension/summary"), summaries + 1) << c.name;
        }
        ASSERT_EQ(toasts->size(), 1u) << c.name;
        // The count covers failed rows only. After a stop the third row was not sent either, yet
        // the toast still says 1.
        EXPECT_EQ(toasts->at(0).message, QStringLiteral("1 session not sent. Hover the status to see why.")) << c.name;
        EXPECT_EQ(toasts->at(0).symbol, QStringLiteral("exclamationmark.triangle.fill")) << c.name;
    }
}

// When a file has grown since it was last sent, the request names the earlier content it replaces.
// A row sent as flagged carries no such reference, even though the ledger holds the same earlier
// entry.
TEST(UploadBatch, AGrownRowSendsWhatItSupersedesAFlaggedOneIsSentAsNew) {
    VT_REQUIRE_REAL_FIXTURES();
    struct Case {
        const char* name;
        bool flagged;  // the user confirmed sending a flagged row
        bool supersedes;
    };
    const std::string fixture = SessionHome::fixture("codex/agent-sessions/small.jsonl");
    for (const Case& c : {Case{"grown", false, true}, Case{"flagged, grown on disk", true, false}}) {
        ModelHarness h({.service = true, .signedIn = true});
        FakeUploads uploads(h.service());
        const fs::path file = SessionHome::codex(h.home(), "grown", fixture);
        LedgerEntry earlier;
        // An earlier upload with another hash and half the present size is what makes the scan
        // report the row as grown.
        earlier.contentSha256 = std::string(64, 'e');
        earlier.byteSize = static_cast<int64_t>(fixture.size() / 2);
        earlier.uploadId = "up-old";
        h->ledger()->record(file, earlier);
        h->refresh();
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return h->lastScan().has_value(); })) << c.name;
        ModelHarness::settle();
        ASSERT_EQ(h->rows().at(0).state, State::grown()) << c.name;
        if (c.flagged) {
            // The scan yields grown in both cases, so the flagged state is put in by hand, on a
            // copy that is then written back through setRow.
            SessionRow row = h->rows()[0];
            row.state = State::flagged({"possible_sexual_content"});
            h->setRow(0, row);
        }

        ModelHarness::run(h->upload({file}, c.flagged));

        const std::vector<FakeUploads::Upload> sent = uploads.uploads();  // a copy: keep it while reading it
        ASSERT_EQ(sent.size(), 1u) << c.name;
        const JsonValue& body = sent[0].prepareBody;
        EXPECT_EQ(body.stringAt("supersedes_content_sha256") != nullptr, c.supersedes) << c.name;
        EXPECT_EQ(h->rows()[0].state.kind, Kind::sent) << c.name;
    }
}

TEST(UploadBatch, RowsThatCannotBeSentArePassedOverAndAlreadySentOnesCount) {
    ModelHarness h({.service = true, .signedIn = true});
    SessionIdentity identity;
    identity.source = "codex";
    identity.messageCount = 3;
    identity.contentSha256 = std::string(64, 'a');
    // Without an identity the row keeps an empty one, which is enough to keep even a ready row
    // from being sent.
    const auto rowAt = [&](const char* name, State state, bool withIdentity) {
        SessionRow row;
        row.session.url = h.home() / name;
        if (withIdentity) row.identity = identity;
        row.state = std::move(state);
        return row;
    };
    h->setRows({rowAt("sent", State::sent("u-1"), true), rowAt("reading", State::reading(), false),
                rowAt("flagged", State::flagged({"possible_sexual_content"}), true),
                rowAt("duplicate", State::duplicate(), true), rowAt("no-identity", State::ready(), false)});
    const auto toasts = recordToasts(h.model());
    std::set<fs::path> all;
    for (const SessionRow& row : h->rows()) all.insert(row.session.url);

    // All five rows are selected, but false means that sending flagged ones was not confirmed.
    ModelHarness::run(h->upload(all, false));

    EXPECT_EQ(h->rows()[2].state.kind, Kind::flagged);
    EXPECT_EQ(h->rows()[4].state, State::ready());
    // Nothing is uploaded, yet the toast below reports one session: the count includes a row that
    // was already settled before the batch began.
    EXPECT_EQ(h.requestsTo("/api/contribute/uploads"), 0u);
    ASSERT_EQ(toasts->size(), 1u);
    EXPECT_EQ(toasts->at(0).message, QStringLiteral("Sent 1 session for review."));
    EXPECT_EQ(toasts->at(0).symbol, QStringLiteral("checkmark.circle.fill"));
    EXPECT_FALSE(h->uploading());
}

// Two separate guards are covered. A closed relay drops reports even if the row is uploading
// again, and an open relay leaves a row alone once its state is anything but uploading.
TEST(UploadProgress, AReportAppliesOnlyToARowStillUploadingForAnOpenRelay) {
    struct Case {
        const char* name;
        State before;
        bool closed;
        bool rowGone;
        State after;
    };
    const std::vector<Case> cases = {
        {"uploading", State::uploading(0.1), false, false, State::uploading(0.6)},
        {"late, after the outcome", State::sent("u-1"), true, false, State::sent("u-1")},
        {"late, row sent but relay still open", State::sent("u-1"), false, false, State::sent("u-1")},
        {"relay closed, row uploading again", State::uploading(0.1), true, false, State::uploading(0.1)},
        {"row rebuilt by a scan", State::ready(), false, false, State::ready()},
        {"row gone", State::uploading(0.1), false, true, State::uploading(0.1)},
    };
    for (const Case& c : cases) {
        ModelHarness h;
        SessionRow row;
        row.session.url = h.home() / "a.jsonl";
        row.state = c.before;
        h->setRows({row});
        // The relay finds its row by path. For the missing row it gets a path that no row has, and
        // the unrelated row must then keep its 0.1.
        const auto relay = UploadProgressRelay::make(h.model(), c.rowGone ? h.home() / "other.jsonl" : row.session.url);
        if (c.closed) relay->close();
        // From the uploading thread, as the uploader calls it.
        std::thread([relay] {
            relay->report(0.3);
            relay->report(0.6);
        }).join();
        // Joining the thread only proves that the reports were made; the model applies them on its
        // own thread, so its pending events must run first. The later report wins, leaving 0.6.
        ModelHarness::settle();
        EXPECT_EQ(h->rows()[0].state, c.after) << c.name;
    }
}

// The flagged row goes out because the call confirms it with true. The second row keeps its
// default state, reading, and is passed over without adding to the toast's count.
TEST(UploadBatch, DemoSendsAFlaggedRowThroughTwentyOneSteps) {
    ModelHarness h({.demo = true});
    SessionRow row;
    row.session.url = h.home() / "flagged.jsonl";
    row.state = State::flagged({"possible_minor_personal_content"});
    SessionRow skipped;
    skipped.session.url = h.home() / "reading.jsonl";
    h->setRows({row, skipped});
    std::vector<double> progress;
    QObject::connect(&h.model(), &AppModel::rowUpdated, [&](int index) {
        const State& state = h->rows()[static_cast<size_t>(index)].state;
        if (index == 0 && state.kind == Kind::uploading) progress.push_back(state.progress);
    });
    const auto toasts = recordToasts(h.model());

    // The batch is held rather than run to its end here, because it sleeps on the harness clock
    // and moves on only as the loop advances it step by step.
    auto batch = h->upload({row.session.url, skipped.session.url}, true);
    while (h->uploading()) ASSERT_TRUE(h.advanceWhenWaiting(SessionUploadBatch::demoStep));
    ModelHarness::run(std::move(batch));

    ASSERT_EQ(progress.size(), 21u);
    // Progress runs from 0 to 1 inclusive in twentieths, hence 21 values: step 0 gives 0.0, step 7
    // gives 0.35 and step 20 gives 1.0.
    for (size_t step = 0; step < progress.size(); ++step) EXPECT_DOUBLE_EQ(progress[step], step / 20.0);
    // A demo upload has no id to keep, so the sent state carries none.
    EXPECT_EQ(h->rows()[0].state, State::sent(std::nullopt));
    EXPECT_EQ(h->rows()[1].state, State::reading());
    ASSERT_EQ(toasts->size(), 1u);
    EXPECT_EQ(toasts->at(0).message, QStringLiteral("Sent 1 session for review."));
}

TEST(UploadBatch, ASecondCallWhileABatchRunsIsIgnored) {
    ModelHarness h({.demo = true});
    SessionRow row;
    row.session.url = h.home() / "a.jsonl";
    row.identity = SessionIdentity{};
    row.state = State::ready();
    h->setRows({row});
    // The returned batch must be kept while the second call is made, and uploading is already true
    // when this call returns.
    auto first = h->upload({row.session.url}, false);
    ASSERT_TRUE(h->uploading());
    ModelHarness::run(h->upload({row.session.url}, false));  // returns at once
    while (h->uploading()) ASSERT_TRUE(h.advanceWhenWaiting(SessionUploadBatch::demoStep));
    ModelHarness::run(std::move(first));
    EXPECT_EQ(h->rows()[0].state, State::sent(std::nullopt));
    // One row's 21 steps (and the toast's own wait), not two batches' worth.
    int steps = 0;
    // Sleeps are told apart by length, which leaves out the toast's wait. A second batch that had
    // run as well would bring the total to 42.
    for (const auto& sleep : h.clock().sleeps()) steps += sleep == SessionUploadBatch::demoStep;
    EXPECT_EQ(steps, 21);
}


TEST(UploadBatch, AFileMovedOrDeletedSinceTheScanSaysSoByName) {
    VT_REQUIRE_REAL_FIXTURES();
    const std::string fixture = SessionHome::fixture("codex/agent-sessions/small.jsonl");
    for (const char* change : {"deleted", "moved"}) {
        ModelHarness h({.service = true, .signedIn = true});
        FakeUploads uploads(h.service());
        const fs::path file = SessionHome::codex(h.home(), "rollout-gone", fixture);
        h->refresh();
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return h->lastScan().has_value(); })) << change;
        ModelHarness::settle();
        // The row has to be ready first, so that the failure below comes from the upload finding
        // the file gone and not from the scan.
        ASSERT_EQ(h->rows().at(0).state.kind, Kind::ready) << change;
        // Compared as a std::string, since == on two const char pointers would compare addresses
        // rather than text.
        if (std::string(change) == "deleted") {
            fs::remove(file);
        } else {
            fs::rename(file, h.home() / "elsewhere.jsonl");
        }

        ModelHarness::run(h->upload({file}, false));

        // Both changes give the same message, because the upload sees only that the old path
        // cannot be read. It names the file without its folder.
        EXPECT_EQ(h->rows().at(0).state,
                  State::failed(QStringLiteral("rollout-gone.jsonl can no longer be read. It may have been moved or "
                                               "deleted.")))
            << change;
        EXPECT_TRUE(uploads.uploads().empty()) << change;
    }
}

}  // namespace
}  // namespace vt::test
