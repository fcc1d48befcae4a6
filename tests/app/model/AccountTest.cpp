/*
 * Drives the model's account side against a fake HTTP service: finishing a sign-in from a callback
 * address, signing out, and loading the dashboard and the account address. A test sets up state or
 * queued replies on its own ModelHarness, runs a model coroutine to its end, then reads back the
 * model, the token file and the requests the service recorded. The overlap tests put a ReplyGate
 * on one route, wait until a request has arrived there, act while its reply is held, and then open
 * the gate. A coroutine that is held this way stays in a local variable and is run to its end
 * after the gate opens.
 */
#include "app/support/ModelHarness.h"
#include "app/support/ModelSeed.h"
#include "app/support/GatedRoute.h"
#include "app/support/ReplyGate.h"
#include "app/support/SignalLog.h"
#include "model/LedgerLoad.h"
#include "support/FakeEndpoints.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace vt {
namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using test::ModelHarness;
using test::ReplyGate;
using test::gatedRoute;
using test::SignalLog;
namespace seed = test::seed;
namespace endpoints = test::FakeEndpoints;

const char* const kTokenPath = "/api/extension/token";
const char* const kSummaryPath = "/api/extension/summary";
const char* const kSubmissionsPath = "/api/desktop/submissions";
const char* const kRevokePath = "/api/extension/revoke";
const char* const kWhoamiPath = "/api/contribute/whoami";
// Expected where no usable sentence comes from the service: a forged state, a callback without a
// code, a reply that is not JSON. It is compared as a whole, so it must match the model's wording
// to the letter.
const QString genericSentence = "Something went wrong. Try again in a moment.";

// The state here has to equal the one in the callback addresses below. The "mismatchedState" case
// works only because "forged" differs from "state-1".
PKCE attempt() {
    return PKCE("v3rifier-of-this-attempt-0123456789abcdefghij", "state-1");
}

// With signedIn set, the harness starts with the fake service's default token in the token file;
// the sign-out tests rely on finding it there.
ModelHarness::Options withService(bool signedIn) {
    ModelHarness::Options options;
    options.service = true;
    options.signedIn = signedIn;
    return options;
}

// ---- sign-in ---------------------------------------------------------------

TEST(SignIn, SuccessSavesTheTokenThenLoadsDashboardAndAccount) {
    ModelHarness harness(withService(false));
    // Planted so that the empty error checked below proves that a success clears it, not merely
    // that none was ever set.
    harness->setSignInError(QString("An earlier failure."));
    ModelHarness::run(harness->finishSignIn(attempt(), "vellumtide://auth/callback?code=abc&state=state-1"));

    EXPECT_TRUE(harness->signedIn());
    EXPECT_FALSE(harness->signInError());
    EXPECT_EQ(harness.storedToken(), test::FakeService::kDefaultToken);
    // ASSERT, because the next line dereferences the summary. No replies were queued, so the 1250
    // cents and the two submissions are the fake service's standing answers.
    ASSERT_TRUE(harness->summary());
    EXPECT_EQ(harness->summary()->balance_cents, 1250);
    EXPECT_EQ(harness->submissions().size(), 2u);
    EXPECT_FALSE(harness->dashboardLoading());
    EXPECT_EQ(harness->accountEmail(), QString(endpoints::kEmail));

    // The token exchange has to come first, since the loads that follow it need the token it
    // returns.
    const auto requests = harness.service().requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().path, kTokenPath);
    EXPECT_NE(requests.front().body.find("\"device_name\":\"Test Computer\""), std::string::npos)
        << requests.front().body;
    // "abc" is the code from the callback address; the check is only that it reaches the body
    // somewhere.
    EXPECT_NE(requests.front().body.find("abc"), std::string::npos);
}

// One way for a sign-in to fail, with the state expected afterwards. An empty signInError or
// updateRequired means the model must hold no such sentence, not that the check is skipped.
struct SignInFailure {
    const char* name;
    const char* callback;
    // Empty when the callback itself is refused, so that no token request may go out at all. The
    // test derives the expected request count from this, 0 or 1.
    std::optional<FakeReply> tokenReply;
    std::optional<QString> signInError;
    std::optional<QString> updateRequired;
    // True just for the 401 answer. In the other seven cases a token file from before must survive
    // the failed attempt.
    bool tokenDeleted;
};

TEST(SignIn, EachFailureHasItsSentence) {
    // The first three cases end at the callback, the others at the token reply. A 401 shows no
    // sentence but removes the token, and a 426 puts its sentence in updateRequired instead of
    // signInError.
    const SignInFailure cases[] = {
        {"denied", "vellumtide://auth/callback?error=access_denied&state=state-1", std::nullopt,
         "Sign-in was cancelled.", std::nullopt, false},
        {"mismatchedState", "vellumtide://auth/callback?code=abc&state=forged", std::nullopt, genericSentence,
         std::nullopt, false},
        {"missingCode", "vellumtide://auth/callback?state=state-1", std::nullopt, genericSentence, std::nullopt,
         false},
        {"serviceError", "vellumtide://auth/callback?code=abc&state=state-1",
         FakeReply::json(500, R"({"error": "Down for maintenance."})"), "Down for maintenance.", std::nullopt, false},
        {"offline", "vellumtide://auth/callback?code=abc&state=state-1", FakeReply::dropped(),
         "Can't reach Vellumtide. Check your connection and try again.", std::nullopt, false},
        {"notJson", "vellumtide://auth/callback?code=abc&state=state-1", FakeReply::ok("<html>"), genericSentence,
         std::nullopt, false},
        {"signedOut", "vellumtide://auth/callback?code=abc&state=state-1",
         FakeReply::json(401, R"({"error": "Expired."})"), std::nullopt, std::nullopt, true},
        {"updateRequired", "vellumtide://auth/callback?code=abc&state=state-1",
         FakeReply::json(426, R"({"error": "Update Vellumtide to sign in."})"), std::nullopt,
         "Update Vellumtide to sign in.", false},
    };
    for (const SignInFailure& c : cases) {
        // A new harness for each case, so that neither a queued reply nor a sentence carries over
        // into the next one.
        ModelHarness harness(withService(false));
        harness.writeToken("left-over");  // a stale file the signed-out answer must remove
        if (c.tokenReply) harness.service().queueReply("POST", kTokenPath, *c.tokenReply);
        // The 401 and 426 cases expect no sign-in error, so for them this also shows that the old
        // sentence is cleared.
        harness->setSignInError(QString("An earlier failure."));
        ModelHarness::run(harness->finishSignIn(attempt(), c.callback));
        EXPECT_EQ(harness->signInError(), c.signInError) << c.name;
        EXPECT_EQ(harness->updateRequired(), c.updateRequired) << c.name;
        EXPECT_FALSE(harness->signedIn()) << c.name;
        EXPECT_EQ(harness.storedToken().has_value(), !c.tokenDeleted) << c.name;
        // Exactly one request where a reply was queued: a 500 or a dropped connection is not tried
        // again.
        EXPECT_EQ(harness.requestsTo(kTokenPath), c.tokenReply ? 1u : 0u) << c.name;
        EXPECT_EQ(harness.requestsTo(kSummaryPath), 0u) << c.name;
    }
}

TEST(SignIn, ATokenThatCannotBeSavedLeavesTheUserSignedOut) {
    ModelHarness harness(withService(false));
    // The first model makes the data folder while loading its ledger; let it
    // finish before the folder is swapped for a file.
    harness->ledgerLoad().get();
    // A file where the data folder should be: the token cannot be written.
    std::filesystem::remove_all(harness.dataFolder());
    // This path has to be the place dataFolder() names, or the token would be saved as usual and
    // the test would not reach its failure.
    harness.dir().write("data/Vellumtide", "not a folder");
    harness.restart();
    // The service grants the token here as it does in the success test; the failure comes from
    // writing it, which is why the sentence speaks of saving.
    ModelHarness::run(harness->finishSignIn(attempt(), "vellumtide://auth/callback?code=abc&state=state-1"));
    EXPECT_EQ(harness->signInError(), QString("Couldn't save your sign-in on this computer. Try again."));
    EXPECT_FALSE(harness->signedIn());
    // A token that could not be stored is not used for the dashboard either.
    EXPECT_EQ(harness.requestsTo(kSummaryPath), 0u);
}

TEST(SignIn, ACompletionOvertakenByASignOutChangesNothing) {
    ModelHarness harness(withService(false));
    auto gate = std::make_shared<ReplyGate>();
    gatedRoute(harness, "POST", kTokenPath, gate,
               [](int) { return FakeReply::ok(R"({"access_token": "late-token", "token_type": "Bearer"})"); });
    // The task starts at once and stops at the held reply. Keeping it in a variable lets the test
    // sign out in between and await the same task later.
    QCoro::Task<> signIn = harness->finishSignIn(attempt(), "vellumtide://auth/callback?code=abc&state=state-1");
    // Without this wait the sign-out could come before the request is out, and the late answer
    // this test is about would not exist.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; }));
    ModelHarness::run(harness->signOut());
    // The reply now delivered is a perfectly good token, so nothing but the sign-out in between
    // can keep it from being saved.
    gate->open();
    ModelHarness::run(std::move(signIn));
    EXPECT_FALSE(harness->signedIn());
    EXPECT_FALSE(harness.storedToken());
    // Being overtaken is no failure to the user: the completion ends without a sentence.
    EXPECT_FALSE(harness->signInError());
}

TEST(SignIn, AnOlderCompletionNeverReplacesANewerSignIn) {
    ModelHarness harness(withService(false));
    auto gate = std::make_shared<ReplyGate>();
    // Calls are counted from 1. The first is held at the gate with "first-token", while the second
    // gets "second-token" straight through, which lets the newer sign-in finish first.
    gatedRoute(harness, "POST", kTokenPath, gate, [](int call) {
        const std::string token = call == 1 ? "first-token" : "second-token";
        return FakeReply::ok(R"({"access_token": ")" + token + R"(", "token_type": "Bearer"})");
    });
    QCoro::Task<> first = harness->finishSignIn(attempt(), "vellumtide://auth/callback?code=one&state=state-1");
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; }));
    // The loads after the newer sign-in carry "second-token", so the fake service is told of it
    // beforehand. A 401 on the dashboard would sign the model out again and spoil the check.
    harness.service().setAccessToken("second-token");
    ModelHarness::run(harness->finishSignIn(attempt(), "vellumtide://auth/callback?code=two&state=state-1"));
    gate->open();
    ModelHarness::run(std::move(first));
    EXPECT_TRUE(harness->signedIn());
    // Were the last answer to win, the file would hold "first-token" here, because that reply is
    // delivered after the newer sign-in is complete.
    EXPECT_EQ(harness.storedToken(), "second-token");
}

// ---- demo sign-in and sign-out ----------------------------------------------

TEST(DemoSignIn, OutsideDemoModeChangesNothing) {
    ModelHarness harness;
    harness->demoSignIn();
    // Gives work that might have been started a turn to run; checking right away would pass even
    // if a sign-in were still to come.
    ModelHarness::settle();
    EXPECT_FALSE(harness->signedIn());
    EXPECT_FALSE(harness->accountEmail());
}

TEST(SignOut, FlipsAtOnceWhileTheRevokeRunsBehindIt) {
    ModelHarness harness(withService(true));
    // Everything a sign-out touches or must leave alone gets a value other than its empty one, so
    // that both a missed reset and a needless one show up below.
    seed::signedInWithDashboard(harness.model());
    harness->setPayouts(seed::payouts());
    harness->setSubmissionsPage(3);
    harness->setSubmissionsHasMore(true);
    harness->setDashboardError(QString("Old error."));
    harness->setSignInError(QString("Kept."));
    harness->setRows(seed::rowsInEveryState());
    auto gate = std::make_shared<ReplyGate>();
    gatedRoute(harness, "POST", kRevokePath, gate, [](int) { return FakeReply::ok(endpoints::kRevoked); });

    ModelHarness::run(harness->signOut());  // returns although the revoke is held
    EXPECT_FALSE(harness->signedIn());
    EXPECT_FALSE(harness->accountEmail());
    EXPECT_FALSE(harness->payouts());
    EXPECT_FALSE(harness->summary());
    EXPECT_TRUE(harness->submissions().empty());
    EXPECT_FALSE(harness->dashboardError());
    // Back to the loading state, so that the next account does not begin with a dashboard that
    // looks loaded but has no summary.
    EXPECT_TRUE(harness->dashboardLoading());
    // The page number and the has-more flag outlive the sign-out; a successful loadDashboard sets
    // them anew.
    EXPECT_EQ(harness->submissionsPage(), 3);
    EXPECT_TRUE(harness->submissionsHasMore());
    EXPECT_EQ(harness->signInError(), QString("Kept."));
    EXPECT_EQ(harness->rows().size(), seed::rowsInEveryState().size());

    // signOut() returns without waiting for the revoke, so the request may not have arrived yet.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; }));
    EXPECT_TRUE(harness.storedToken()) << "the revoke still needs the token";
    gate->open();
    // The file goes only after the revoke has been answered, and nothing returned to the test
    // marks that moment, so it is polled for.
    EXPECT_TRUE(ModelHarness::waitUntil([&] { return !std::filesystem::exists(harness.tokenFile()); }));
    const auto revoke = harness.service().lastRequest();
    EXPECT_EQ(revoke.path, kRevokePath);
    // The model already counts as signed out when this request is sent, yet it must carry the
    // token of the account that was left.
    EXPECT_EQ(revoke.header("authorization"), "Bearer " + std::string(test::FakeService::kDefaultToken));
}

TEST(SignOut, ANewSignInDuringTheRevokeKeepsItsToken) {
    ModelHarness harness(withService(true));
    auto gate = std::make_shared<ReplyGate>();
    gatedRoute(harness, "POST", kRevokePath, gate, [](int) { return FakeReply::ok(endpoints::kRevoked); });
    ModelHarness::run(harness->signOut());
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; }));
    // Written straight to the file, without a sign-in in the model, so the cleanup after the
    // revoke can learn of the newer token only from the file.
    harness.writeToken("next-account-token");
    gate->open();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return harness.service().requestCount() == 1; }));
    // A deletion that must not happen cannot be waited for. The two rounds give the cleanup time
    // to run before the file is looked at.
    ModelHarness::settle();
    ModelHarness::settle();
    EXPECT_EQ(harness.storedToken(), "next-account-token");
}

TEST(SignOut, QuittingWhileTheRevokeIsOutStillDeletesTheToken) {
    ModelHarness harness(withService(true));
    auto gate = std::make_shared<ReplyGate>();
    gatedRoute(harness, "POST", kRevokePath, gate, [](int) { return FakeReply::ok(endpoints::kRevoked); });
    ModelHarness::run(harness->signOut());
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; }));

    harness->flushSettings();  // what the application does at quit
    // Checked while the reply is still held: quitting does not wait for the service before it
    // removes the token.
    EXPECT_FALSE(std::filesystem::exists(harness.tokenFile()));
    // Opened before the harness goes, so that no reply is still held while the fake service is
    // torn down.
    gate->open();
}

TEST(SignOut, QuittingAfterSigningInAgainKeepsTheNewToken) {
    ModelHarness harness(withService(true));
    auto gate = std::make_shared<ReplyGate>();
    gatedRoute(harness, "POST", kRevokePath, gate, [](int) { return FakeReply::ok(endpoints::kRevoked); });
    ModelHarness::run(harness->signOut());
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; }));
    // Runs to its end while the revoke is still out, so the deletion owed by the sign-out is
    // pending when a new token is saved.
    ModelHarness::run(harness->finishSignIn(attempt(), "vellumtide://auth/callback?code=abc&state=state-1"));
    ASSERT_TRUE(harness->signedIn());

    harness->flushSettings();
    // The fake service hands out the same token text again, so comparing tokens cannot tell the
    // old sign-in from the new one. Quitting has to know that a sign-in came after the sign-out.
    EXPECT_EQ(harness.storedToken(), test::FakeService::kDefaultToken);
    gate->open();
}

TEST(SignOut, AFailedRevokeStillDeletesTheToken) {
    ModelHarness harness(withService(true));
    // The connection is dropped without an answer. Revoking is an attempt; removing the local
    // token does not depend on its outcome.
    harness.service().queueReply("POST", kRevokePath, FakeReply::dropped());
    ModelHarness::run(harness->signOut());
    EXPECT_TRUE(ModelHarness::waitUntil([&] { return !std::filesystem::exists(harness.tokenFile()); }));
}

TEST(SignOut, DemoModeMakesNoCallKeepsTheTokenFileAndClearsTheSameState) {
    ModelHarness::Options options = withService(true);
    options.demo = true;
    ModelHarness harness(options);
    seed::signedInWithDashboard(harness.model());
    harness->setPayouts(seed::payouts());
    ModelHarness::run(harness->signOut());
    // Lets a revoke that was wrongly started reach the service before the request count is
    // checked.
    ModelHarness::settle();
    EXPECT_FALSE(harness->signedIn());
    EXPECT_FALSE(harness->accountEmail());
    EXPECT_FALSE(harness->payouts());
    EXPECT_FALSE(harness->summary());
    EXPECT_TRUE(harness->submissions().empty());
    EXPECT_TRUE(harness->dashboardLoading());
    EXPECT_EQ(harness.service().requestCount(), 0u);
    // The file belongs to the real account, so leaving the demo must not remove it.
    EXPECT_EQ(harness.storedToken(), test::FakeService::kDefaultToken);
}

// ---- dashboard and account loads --------------------------------------------

TEST(Dashboard, SuccessAssignsInOrderAndKeepsOnlyTheFirstPage) {
    ModelHarness harness(withService(true));
    // Thirty rows on page 3, so that ending with the two rows of page 1 shows that the list is
    // replaced and not added to.
    harness->setSubmissions(seed::submissions(30));
    harness->setSubmissionsPage(3);
    SignalLog log;
    AppModel* model = &harness.model();
    log.watch(model, &AppModel::summaryChanged, "summary")
        .watch(model, &AppModel::submissionsChanged, "submissions")
        .watch(model, &AppModel::submissionsPageChanged, "submissionsPage")
        .watch(model, &AppModel::submissionsHasMoreChanged, "submissionsHasMore")
        .watch(model, &AppModel::dashboardLoadingChanged, "dashboardLoading")
        .watch(model, &AppModel::dashboardErrorChanged, "dashboardError");
    ModelHarness::run(harness->loadDashboard());
    // The order is part of the contract: the data is in place before loading is reported as over.
    // dashboardLoading appears once because it starts out true and only drops to false, and
    // dashboardError is absent because there was none to clear.
    EXPECT_EQ(log.events(), (std::vector<std::string>{"summary", "submissions", "submissionsPage",
                                                      "submissionsHasMore", "dashboardLoading"}));
    EXPECT_EQ(harness->submissions().size(), 2u);
    EXPECT_EQ(harness->submissions().front().id, "s_1");
    EXPECT_EQ(harness->submissionsPage(), 1);
    EXPECT_TRUE(harness->submissionsHasMore());
    EXPECT_EQ(harness.requestsTo(kSummaryPath), 1u);
    // The two requests run side by side, so either may be the last one recorded.
    EXPECT_EQ(harness.service().lastRequest().path == kSubmissionsPath ||
                  harness.service().lastRequest().path == kSummaryPath,
              true);
}

TEST(Dashboard, BothRequestsAreInFlightTogether) {
    ModelHarness harness(withService(true));
    auto gate = std::make_shared<ReplyGate>();
    // Only the summary is held. A load that asked for the page after the summary had come would
    // never send the second request, and the wait below would fail.
    gatedRoute(harness, "GET", kSummaryPath, gate, [](int) { return FakeReply::ok(endpoints::kSummary); });
    QCoro::Task<> load = harness->loadDashboard();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; }));
    // The page is asked for while the summary is still held back.
    EXPECT_TRUE(ModelHarness::waitUntil([&] { return harness.requestsTo(kSubmissionsPath) == 1; }));
    gate->open();
    ModelHarness::run(std::move(load));
    EXPECT_TRUE(harness->summary());
}

// The reply goes to the request named by path, while the other one gets the fake service's normal
// answer. Both halves of the load are tested as the failing one.
struct DashboardFailure {
    const char* name;
    const char* path;
    FakeReply reply;
    std::optional<QString> dashboardError;
    std::optional<QString> updateRequired;
    bool signedOut;
};

TEST(Dashboard, FailuresKeepThePreviousDataAndSayWhy) {
    const DashboardFailure cases[] = {
        {"summaryServerError", kSummaryPath, FakeReply::json(503, R"({"error": "Busy, try later."})"),
         "Busy, try later.", std::nullopt, false},
        {"pageServerError", kSubmissionsPath, FakeReply::json(500, R"({"error": "Page broke."})"), "Page broke.",
         std::nullopt, false},
        {"summaryNotJson", kSummaryPath, FakeReply::ok("not json"), genericSentence, std::nullopt, false},
        {"summaryOffline", kSummaryPath, FakeReply::dropped(),
         "Can't reach Vellumtide. Check your connection and try again.", std::nullopt, false},
        {"summarySignedOut", kSummaryPath, FakeReply::json(401, "{}"), std::nullopt, std::nullopt, true},
        {"pageUpdateRequired", kSubmissionsPath, FakeReply::json(426, R"({"error": "Please update."})"),
         std::nullopt, "Please update.", false},
    };
    for (const DashboardFailure& c : cases) {
        ModelHarness harness(withService(true));
        // 777 cents and three rows differ from the 1250 and two that the service sends, so old and
        // new data cannot be confused.
        harness->setSummary(seed::summary(777));
        harness->setSubmissions(seed::submissions(3));
        harness->setDashboardLoading(false);
        harness.service().queueReply("GET", c.path, c.reply);
        ModelHarness::run(harness->loadDashboard());
        EXPECT_EQ(harness->dashboardError(), c.dashboardError) << c.name;
        EXPECT_EQ(harness->updateRequired(), c.updateRequired) << c.name;
        EXPECT_EQ(harness->signedIn(), !c.signedOut) << c.name;
        // Holds for the 401 case too: losing the sign-in during a load ends with loading off,
        // whereas signOut() turns it on.
        EXPECT_FALSE(harness->dashboardLoading()) << c.name;
        if (!c.signedOut) {
            ASSERT_TRUE(harness->summary()) << c.name;
            // In the two page cases the summary request succeeded with 1250, and still 777 stays:
            // the halves are taken over together or not at all.
            EXPECT_EQ(harness->summary()->balance_cents, 777) << c.name;
            EXPECT_EQ(harness->submissions().size(), 3u) << c.name;
        }
    }
}

TEST(Dashboard, FirstLoadShowsLoadingAndAFailureEndsIt) {
    ModelHarness harness(withService(true));
    // Loading starts out true, so it is lowered first; otherwise raising it would send no signal
    // to count.
    harness->setDashboardLoading(false);
    SignalLog log;
    log.watch(&harness.model(), &AppModel::dashboardLoadingChanged, "dashboardLoading");
    harness.service().queueReply("GET", kSummaryPath, FakeReply::json(500, R"({"error": "No."})"));
    ModelHarness::run(harness->loadDashboard());
    // Once up when the load begins without a summary, once down when it fails.
    EXPECT_EQ(log.count("dashboardLoading"), 2);
    EXPECT_FALSE(harness->dashboardLoading());
    EXPECT_FALSE(harness->summary());
}

TEST(Dashboard, AReloadWithASummaryHeldStaysOnScreenAndClearsTheError) {
    ModelHarness harness(withService(true));
    harness->setSummary(seed::summary(5));
    harness->setDashboardLoading(false);
    harness->setDashboardError(QString("Old error."));
    SignalLog log;
    log.watch(&harness.model(), &AppModel::dashboardLoadingChanged, "dashboardLoading");
    ModelHarness::run(harness->loadDashboard());
    // With a summary at hand the old figures stay visible during a reload, so loading is never
    // raised. The balance goes from 5 to 1250 in one step.
    EXPECT_EQ(log.count("dashboardLoading"), 0);
    EXPECT_FALSE(harness->dashboardError());
    EXPECT_EQ(harness->summary()->balance_cents, 1250);
}

TEST(Dashboard, AnOlderLoadFinishingLastChangesNothing) {
    ModelHarness harness(withService(true));
    auto gate = std::make_shared<ReplyGate>();
    gatedRoute(harness, "GET", kSummaryPath, gate, [](int call) {
        // The older load is answered with 111 and the newer one with 1250, so the balance tells
        // which of them was taken over.
        return FakeReply::ok(call == 1 ? R"({"balance_cents": 111})" : endpoints::kSummary);
    });
    QCoro::Task<> older = harness->loadDashboard();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; }));
    ModelHarness::run(harness->loadDashboard());
    ASSERT_TRUE(harness->summary());
    EXPECT_EQ(harness->summary()->balance_cents, 1250);
    gate->open();
    ModelHarness::run(std::move(older));
    // The load started last wins, not the one that finishes last; otherwise this would now be 111.
    EXPECT_EQ(harness->summary()->balance_cents, 1250);
}

TEST(Dashboard, ALoadFinishingAfterSignOutChangesNothing) {
    ModelHarness harness(withService(true));
    auto gate = std::make_shared<ReplyGate>();
    gatedRoute(harness, "GET", kSummaryPath, gate, [](int) { return FakeReply::ok(endpoints::kSummary); });
    QCoro::Task<> load = harness->loadDashboard();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; }));
    ModelHarness::run(harness->signOut());
    gate->open();
    ModelHarness::run(std::move(load));
    EXPECT_FALSE(harness->summary());
    EXPECT_TRUE(harness->submissions().empty());
    // True is what the sign-out set. The late load must not even lower this flag, or the next
    // account would start without the loading state.
    EXPECT_TRUE(harness->dashboardLoading());
}

TEST(Dashboard, SignedOutLoadsMakeNoRequest) {
    ModelHarness harness(withService(false));
    ModelHarness::run(harness->loadDashboard());
    ModelHarness::run(harness->loadAccount());
    // Both calls return before the network, and loading keeps its starting value of true.
    EXPECT_EQ(harness.service().requestCount(), 0u);
    EXPECT_TRUE(harness->dashboardLoading());
    EXPECT_FALSE(harness->summary());
    EXPECT_FALSE(harness->accountEmail());
}

TEST(Account, AddressLoadsAndAFailureIsNotRouted) {
    ModelHarness harness(withService(true));
    ModelHarness::run(harness->loadAccount());
    EXPECT_EQ(harness->accountEmail(), QString(endpoints::kEmail));

    // The same 401 that signs the user out on a dashboard load only empties the address here: the
    // model stays signed in and the token file stays in place.
    harness.service().queueReply("GET", kWhoamiPath, FakeReply::json(401, "{}"));
    ModelHarness::run(harness->loadAccount());
    EXPECT_FALSE(harness->accountEmail());
    EXPECT_TRUE(harness->signedIn());
    EXPECT_TRUE(harness.storedToken());
}

}  // namespace
}  // namespace vt
