/*
 * Checks loading the payouts overview, saving the payout name and threshold, and redeeming, all
 * through the app model against a fake service. The simpler tests queue a reply, run one operation
 * to its end and compare toast, flags and the ordered list of requests. The overlap tests hold the
 * first request to a route at a gate, let another operation finish meanwhile, and open the gate
 * last, which fixes the order in which answers arrive. Signal handlers that record a busy flag are
 * connected before the operation starts, so they show whether the flag was still set at the moment
 * of the change.
 */
#include "app/support/ModelHarness.h"
#include "app/support/GatedRoute.h"
#include "app/support/ReplyGate.h"
#include "support/FakeEndpoints.h"

#include "model/ModelTexts.h"
#include "money/MoneyText.h"
#include "service/WireReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vt {
namespace {

using test::FakeEndpoints::kPayouts;
using test::FakeReply;
using test::ModelHarness;
using test::ReplyGate;
using test::gatedRoute;

const QString kError = QString::fromLatin1(ModelTexts::errorSymbol);
const QString kSuccess = QString::fromLatin1(ModelTexts::successSymbol);

ModelHarness::Options service(bool signedIn = true) {
    ModelHarness::Options options;
    options.service = true;
    options.signedIn = signedIn;
    return options;
}

// Decodes the same body the fake service sends for a payouts request with no queued reply, so a
// test can compare the whole overview at once.
PayoutOverview cannedPayouts() {
    return PayoutOverview::decode(WireReader::parse(kPayouts, "PayoutOverview"));
}

// The paths of the requests received, in order.
std::vector<std::string> paths(ModelHarness& harness) {
    // Each entry is the method, one space and the path, as in "GET /api/desktop/payouts". The
    // count function below needs its argument in this same form.
    std::vector<std::string> seen;
    for (const auto& request : harness.service().requests()) seen.push_back(request.method + " " + request.path);
    return seen;
}

size_t count(ModelHarness& harness, const std::string& methodAndPath) {
    const auto seen = paths(harness);
    return static_cast<size_t>(std::count(seen.begin(), seen.end(), methodAndPath));
}

TEST(PayoutLoadTest, SignedOutLoadTouchesNothing) {
    ModelHarness harness(service(false));
    AppModel& model = harness.model();
    // An error text from before shows that a signed-out load leaves even this alone, rather than
    // clearing it at the start.
    model.setPayoutsError(QStringLiteral("Earlier."));

    ModelHarness::run(model.loadPayouts());

    EXPECT_FALSE(model.payouts());
    EXPECT_FALSE(model.payoutsLoading());
    EXPECT_EQ(model.payoutsError(), QStringLiteral("Earlier."));
    EXPECT_EQ(harness.service().requestCount(), 0u);
}

TEST(PayoutLoadTest, AFailedLoadKeepsTheLastOverviewBesideItsSentence) {
    ModelHarness harness(service());
    AppModel& model = harness.model();

    ModelHarness::run(model.loadPayouts());
    EXPECT_EQ(model.payouts(), cannedPayouts());
    EXPECT_FALSE(model.payoutsLoading());

    harness.service().queueReply("GET", "/api/desktop/payouts",
                                 FakeReply::json(503, R"({"error": "Payouts are down for maintenance."})"));
    // This load takes the queued 503. The overview from the first load has to survive, with the
    // service's sentence set next to it.
    ModelHarness::run(model.loadPayouts());
    EXPECT_EQ(model.payouts(), cannedPayouts());
    EXPECT_EQ(model.payoutsError(), QStringLiteral("Payouts are down for maintenance."));

    // The queued failure is used up, so this load gets the canned overview again and its success
    // clears the error text.
    ModelHarness::run(model.loadPayouts());
    EXPECT_EQ(model.payoutsError(), std::nullopt);
}

TEST(PayoutLoadTest, SignedOutReplySignsOutWithoutAnErrorText) {
    ModelHarness harness(service());
    AppModel& model = harness.model();
    // A 401 is treated as the end of the session, not as a payouts problem: the model signs out,
    // the stored token is gone and no error text is left.
    harness.service().queueReply("GET", "/api/desktop/payouts", FakeReply::json(401, R"({"error": "No."})"));

    ModelHarness::run(model.loadPayouts());

    EXPECT_FALSE(model.signedIn());
    EXPECT_EQ(model.payoutsError(), std::nullopt);
    EXPECT_FALSE(harness.storedToken().has_value());
}

TEST(PayoutLoadTest, AReplyThatArrivesAfterSignOutIsDropped) {
    ModelHarness harness(service());
    AppModel& model = harness.model();

    auto load = model.loadPayouts();  // waits for the service
    model.setSignedIn(false);         // the user signs out meanwhile
    ModelHarness::run(std::move(load));

    EXPECT_FALSE(model.payouts()) << "the earlier account's payouts must not reappear";
    EXPECT_FALSE(model.payoutsLoading());
}

TEST(PayoutSaveTest, SavingTheNameReloadsThePayoutsBeforeItsToast) {
    ModelHarness harness(service());
    AppModel& model = harness.model();
    // Holds the saving flag as it was at each payouts change. A single true proves one reload that
    // came in while the save still counted as running.
    std::vector<bool> savingWhenReloaded;
    QObject::connect(&model, &AppModel::payoutsChanged,
                     [&] { savingWhenReloaded.push_back(model.savingPayoutSettings()); });

    const bool saved = ModelHarness::run(model.savePayoutName(QStringLiteral("Ann Example")));

    EXPECT_TRUE(saved);
    EXPECT_EQ(paths(harness),
              (std::vector<std::string>{"POST /api/desktop/payouts/recipient", "GET /api/desktop/payouts"}));
    EXPECT_NE(harness.service().requests().front().body.find(R"("name":"Ann Example")"), std::string::npos);
    EXPECT_EQ(savingWhenReloaded, std::vector<bool>{true}) << "busy until the reload is in";
    EXPECT_FALSE(model.savingPayoutSettings());
    ASSERT_TRUE(model.toast());
    EXPECT_EQ(model.toast()->message, QStringLiteral("Payout name saved."));
    EXPECT_EQ(model.toast()->symbol, kSuccess);
}

TEST(PayoutSaveTest, AFailingReloadAfterASavedNameStillReportsTheSave) {
    ModelHarness harness(service());
    AppModel& model = harness.model();
    // Queued for the GET alone, so the POST succeeds with its canned reply and just the reload
    // afterwards fails. The save must still return true, and the failure shows up as the payouts
    // error, not in the toast.
    harness.service().queueReply("GET", "/api/desktop/payouts", FakeReply::json(500, R"({"error": "Busy."})"));

    EXPECT_TRUE(ModelHarness::run(model.savePayoutName(QStringLiteral("Ann"))));
    EXPECT_EQ(model.toast()->message, QStringLiteral("Payout name saved."));
    EXPECT_EQ(model.payoutsError(), QStringLiteral("Busy."));
}

TEST(PayoutSaveTest, ThresholdReloadsPayoutsThenDashboardThenSaysTheDollars) {
    ModelHarness harness(service());
    AppModel& model = harness.model();
    // A display currency other than dollars is needed here: with it, a toast that converted the
    // amount would differ from the expected dollar text.
    model.setLocalCurrency(DisplayCurrency{"EUR", 0.9, "de_DE"});

    ModelHarness::run(model.setPayoutThreshold(5000));

    const auto seen = paths(harness);
    // Stops the test before the two indexed reads below could go past the end of the list.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], "POST /api/desktop/payouts/threshold");
    EXPECT_EQ(seen[1], "GET /api/desktop/payouts");
    EXPECT_NE(harness.service().requests().front().body.find(R"("threshold_cents":5000)"), std::string::npos);
    EXPECT_EQ(count(harness, "GET /api/extension/summary"), 1u) << "the dashboard follows the overview";
    ASSERT_TRUE(model.toast());
    EXPECT_EQ(model.toast()->message, QStringLiteral("Payout threshold set to ") +
                                          QString::fromStdString(MoneyText::dollars(5000)) + QStringLiteral("."));
    // 5000 cents are 50 dollars; converted at 0.9 the amount would have been 45.
    EXPECT_TRUE(model.toast()->message.contains(QStringLiteral("50"))) << "US dollars, whatever the display currency";
    EXPECT_FALSE(model.savingPayoutSettings());
}

TEST(PayoutSaveTest, FailedSavesReportAndReloadNothing) {
    struct Case {
        const char* name;
        // Chooses the operation: true changes the threshold, false saves the name. The route that
        // gets the queued reply follows from it as well.
        bool threshold;
        FakeReply reply;
        // Empty when no toast may appear, as for the 401 case, where signing out takes the place
        // of a message.
        std::optional<QString> toast;
        bool signedInAfter;
    };
    const std::vector<Case> cases = {
        {"name refused", false, FakeReply::json(400, R"({"error": "Use your full name."})"),
         QStringLiteral("Couldn't save your payout name. Use your full name."), true},
        {"name without saved key", false, FakeReply::ok(R"({"ok": true})"),
         QStringLiteral("Couldn't save your payout name. Something went wrong. Try again in a moment."), true},
        {"name signed out", false, FakeReply::json(401, "{}"), std::nullopt, false},
        {"threshold refused", true, FakeReply::json(400, R"({"error": "Pick one of the listed amounts."})"),
         QStringLiteral("Couldn't change your payout threshold. Pick one of the listed amounts."), true},
        {"threshold rate limited", true, FakeReply::json(429, R"({"error": "Too many changes today."})"),
         QStringLiteral("Couldn't change your payout threshold. Too many changes today."), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelHarness harness(service());
        AppModel& model = harness.model();
        const std::string path = c.threshold ? "/api/desktop/payouts/threshold" : "/api/desktop/payouts/recipient";
        harness.service().queueReply("POST", path, c.reply);

        if (c.threshold) {
            ModelHarness::run(model.setPayoutThreshold(1000));
        } else {
            // Saving the name returns whether it worked, so the result is checked here. The
            // threshold call returns nothing, and its failure shows in the toast alone.
            EXPECT_FALSE(ModelHarness::run(model.savePayoutName(QStringLiteral("Ann"))));
        }

        EXPECT_EQ(harness.service().requestCount(), 1u) << "nothing is reloaded";
        // Turning a missing toast into an empty optional lets one comparison cover both the cases
        // with a message and the one without.
        EXPECT_EQ(model.toast() ? std::optional(model.toast()->message) : std::nullopt, c.toast);
        if (model.toast()) {
            EXPECT_EQ(model.toast()->symbol, kError);
        }
        EXPECT_EQ(model.signedIn(), c.signedInAfter);
        EXPECT_FALSE(model.savingPayoutSettings());
    }
}

TEST(PayoutRedeemTest, RedeemingSaysWhereTheGiftCardGoesThenReloads) {
    // The service's sent value makes no difference to the user: both runs expect the same toast
    // and the same reloads.
    for (const bool sent : {true, false}) {
        SCOPED_TRACE(sent ? "sent" : "not sent yet");
        ModelHarness harness(service());
        AppModel& model = harness.model();
        model.setLocalCurrency(DisplayCurrency{"EUR", 0.9, "de_DE"});
        harness.service().queueReply(
            "POST", "/api/desktop/payouts/redeem",
            FakeReply::ok(std::string(R"({"sent": )") + (sent ? "true" : "false") +
                          R"(, "amount_cents": 1250, "email": "ann@example.com"})"));
        // Records the redeeming flag at each toast change. The first entry is checked below and
        // must be true, so the toast appears before the operation gives up its busy state.
        std::vector<bool> redeemingAtToast;
        QObject::connect(&model, &AppModel::toastChanged, [&] { redeemingAtToast.push_back(model.redeeming()); });

        ModelHarness::run(model.redeem());

        ASSERT_TRUE(model.toast());
        EXPECT_EQ(model.toast()->message, QString::fromStdString(model.display().format(1250)) +
                                              QStringLiteral(" is on its way to ann@example.com. Watch for an "
                                                             "email from Tremendous."));
        // 1250 cents are 12.50 dollars; times 0.9 that is 11.25, which the German locale writes
        // with a comma.
        EXPECT_TRUE(model.toast()->message.startsWith(QStringLiteral("11,25")));  // the local currency
        EXPECT_EQ(model.toast()->symbol, QString::fromLatin1(ModelTexts::giftCardSymbol));
        EXPECT_EQ(count(harness, "GET /api/desktop/payouts"), 1u);
        EXPECT_EQ(count(harness, "GET /api/extension/summary"), 1u);
        EXPECT_EQ(redeemingAtToast.front(), true);
        EXPECT_FALSE(model.redeeming());
    }
}

TEST(PayoutRedeemTest, ASecondRedeemWhileOneRunsSendsNothing) {
    ModelHarness harness(service());
    AppModel& model = harness.model();

    // Both calls are made before either is run to its end. The second finds the first one busy and
    // must finish without a POST, which is why it can be awaited first.
    auto first = model.redeem();
    auto second = model.redeem();
    ModelHarness::run(std::move(second));
    ModelHarness::run(std::move(first));

    EXPECT_EQ(count(harness, "POST /api/desktop/payouts/redeem"), 1u);
}

TEST(PayoutRedeemTest, AFailedRedeemReportsAndReloadsOnlyThePayouts) {
    ModelHarness harness(service());
    AppModel& model = harness.model();
    // After a refusal the payouts are still fetched again, but the dashboard summary is not,
    // unlike after a successful redemption.
    harness.service().queueReply("POST", "/api/desktop/payouts/redeem",
                                 FakeReply::json(429, R"({"error": "One redemption a day."})"));

    ModelHarness::run(model.redeem());

    ASSERT_TRUE(model.toast());
    EXPECT_EQ(model.toast()->message, QStringLiteral("Couldn't redeem. One redemption a day."));
    EXPECT_EQ(model.toast()->symbol, kError);
    EXPECT_EQ(count(harness, "GET /api/desktop/payouts"), 1u);
    EXPECT_EQ(count(harness, "GET /api/extension/summary"), 0u);
    EXPECT_FALSE(model.redeeming());
}


// ---- overlapping operations: the fake answers in the order the test opens it ----

// The payouts overview with another recipient name, to tell two answers apart.
std::string payoutsNamed(const std::string& name) {
    std::string body = kPayouts;
    const std::string canned = "Ada Lovelace";
    // Replaces the first occurrence only. The canned body has to contain the name, because replace
    // throws when find returns npos.
    body.replace(body.find(canned), canned.size(), name);
    return body;
}

TEST(PayoutOverlapTest, AnOlderLoadThatFinishesLastChangesNothing) {
    ModelHarness harness(service());
    AppModel& model = harness.model();
    // Shared ownership lets both the route and the test hold the gate, whichever of them is
    // finished with it last.
    auto gate = std::make_shared<ReplyGate>();
    // The number of the call picks the answer, so the text in the overview tells which request it
    // came from.
    gatedRoute(harness, "GET", "/api/desktop/payouts", gate, [](int call) {
        return call == 1 ? FakeReply::ok(payoutsNamed("Older Answer")) : FakeReply::ok(payoutsNamed("Newer Answer"));
    });

    QCoro::Task<> older = model.loadPayouts();
    // Without this wait the second load could reach the service first and become call 1, which
    // would swap the two answers.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; }));
    EXPECT_TRUE(model.payoutsLoading());
    // Runs to its end while the gate is still closed, since the gate holds back just the first
    // call.
    ModelHarness::run(model.loadPayouts());
    ASSERT_TRUE(model.payouts());
    EXPECT_EQ(model.payouts()->recipient_name, std::optional<std::string>("Newer Answer"));
    EXPECT_FALSE(model.payoutsLoading()) << "the newest load is done";

    // Now the older answer arrives after the newer one. Neither its overview nor its end may show
    // in the model.
    gate->open();
    ModelHarness::run(std::move(older));
    EXPECT_EQ(model.payouts()->recipient_name, std::optional<std::string>("Newer Answer"));
    EXPECT_FALSE(model.payoutsLoading());
    EXPECT_EQ(model.payoutsError(), std::nullopt);
}

TEST(PayoutOverlapTest, AnOlderFailingLoadLeavesTheNewerOverviewAndNoError) {
    ModelHarness harness(service());
    AppModel& model = harness.model();
    auto gate = std::make_shared<ReplyGate>();
    gatedRoute(harness, "GET", "/api/desktop/payouts", gate, [](int call) {
        // The older load fails and the newer one succeeds. An error set by the late failure would
        // stand beside a good overview, so it has to be dropped.
        return call == 1 ? FakeReply::json(503, R"({"error": "Payouts are down."})") : FakeReply::ok(kPayouts);
    });

    QCoro::Task<> older = model.loadPayouts();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; }));
    ModelHarness::run(model.loadPayouts());
    gate->open();
    ModelHarness::run(std::move(older));

    EXPECT_EQ(model.payouts(), cannedPayouts());
    EXPECT_EQ(model.payoutsError(), std::nullopt);
}

TEST(PayoutOverlapTest, TheSharedSavingFlagClearsOnlyWhenTheLastSaveEnds) {
    // Tried with either save going first, so that neither of them may clear the flag while the
    // other still runs.
    for (const bool nameFirst : {true, false}) {
        ModelHarness harness(service());
        AppModel& model = harness.model();
        auto gate = std::make_shared<ReplyGate>();
        // The save that starts first is held; the other runs to its end meanwhile.
        const std::string held = nameFirst ? "/api/desktop/payouts/recipient" : "/api/desktop/payouts/threshold";
        // The save that is not held goes to its usual route and gets the canned reply.
        gatedRoute(harness, "POST", held, gate, [](int) { return FakeReply::ok(test::FakeEndpoints::kSaved); });

        // The wrapper turns the name save's bool task into a plain task, so both branches of the
        // conditional have the same type. The model is passed as a parameter and not captured,
        // because a coroutine keeps its parameters in its frame, while the lambda object and its
        // captures are gone at the end of this statement.
        QCoro::Task<> first = nameFirst ? [](AppModel& m) -> QCoro::Task<> {
            co_await m.savePayoutName(QStringLiteral("Ann"));
        }(model)
                                        : model.setPayoutThreshold(5000);
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; })) << nameFirst;
        EXPECT_TRUE(model.savingPayoutSettings()) << nameFirst;
        if (nameFirst) {
            ModelHarness::run(model.setPayoutThreshold(5000));
        } else {
            EXPECT_TRUE(ModelHarness::run(model.savePayoutName(QStringLiteral("Ann")))) << nameFirst;
        }
        EXPECT_TRUE(model.savingPayoutSettings()) << "the first save is still running; " << nameFirst;

        gate->open();
        ModelHarness::run(std::move(first));
        EXPECT_FALSE(model.savingPayoutSettings()) << nameFirst;
    }
}

TEST(PayoutOverlapTest, AFailedSaveBesideARunningOneKeepsTheFlag) {
    ModelHarness harness(service());
    AppModel& model = harness.model();
    auto gate = std::make_shared<ReplyGate>();
    gatedRoute(harness, "POST", "/api/desktop/payouts/recipient", gate,
               [](int) { return FakeReply::ok(test::FakeEndpoints::kSaved); });
    // The threshold save fails at once while the name save waits at the gate, so the failure path
    // is the one that must leave the shared flag set.
    harness.service().queueReply("POST", "/api/desktop/payouts/threshold",
                                 FakeReply::json(500, R"({"error": "Try later."})"));

    QCoro::Task<bool> name = model.savePayoutName(QStringLiteral("Ann"));
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return gate->arrived() == 1; }));
    ModelHarness::run(model.setPayoutThreshold(5000));
    EXPECT_TRUE(model.savingPayoutSettings());

    gate->open();
    // The failure of the other save must not affect this one's result. With it the last running
    // save ends, and the flag may clear.
    EXPECT_TRUE(ModelHarness::run(std::move(name)));
    EXPECT_FALSE(model.savingPayoutSettings());
}

}  // namespace
}  // namespace vt
