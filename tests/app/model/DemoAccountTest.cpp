/*
 * Runs the model in demo mode, where its content comes from built-in JSON documents instead of the
 * service. The first tests decode those documents at a fixed time and check that they hold enough
 * variety; the scenario tests then build a harness with an optional state text, run the model's
 * coroutines on it and compare summary, payouts, errors and toasts. The harness's clock records
 * the pauses the model asks for, so tests can count them or look at the model while one is
 * pending. A coroutine has to be finished before its results are read, and later steps build on
 * what earlier ones left in the same model.
 */
#include "app/model/DrivenTask.h"
#include "app/support/ModelHarness.h"

#include "model/DemoAccount.h"
#include "model/DemoSamples.h"
#include "model/ModelTexts.h"
#include "money/MoneyText.h"
#include "text/Stamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace vt {
namespace {

using namespace std::chrono_literals;
using test::ModelHarness;

// Expected for both the dashboard and the payouts when the state is "error".
constexpr const char* kOffline = "Can't reach Vellumtide. Check your connection and try again.";

// Without a state the model shows the ordinary sample account.
ModelHarness::Options demo(std::optional<std::string> state = std::nullopt) {
    ModelHarness::Options options;
    options.demo = true;
    options.demoState = std::move(state);
    return options;
}

Instant fixedNow() {
    // 2026-12-16 15:04:00 UTC, the base for the expected times in the stamping test.
    return Instant{std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + 15h + 4min};
}

// An internet date-time as an instant; nothing when it does not read.
std::optional<Instant> instant(const std::string& text) {
    const auto stamp = Stamp::parse(text);
    // 20 is the length of the shortest full form, such as 2026-12-16T15:04:00Z; a bare date has 10
    // characters.
    if (!stamp || text.size() < 20) return std::nullopt;  // a date alone is no date-time
    return Instant{std::chrono::seconds(stamp->seconds) + std::chrono::microseconds(stamp->micros)};
}

// The model must hold a summary, since it is dereferenced unchecked. Ids keep the order of the
// offers, which the callers compare.
std::vector<std::string> offerIds(const AppModel& model) {
    std::vector<std::string> ids;
    for (const auto& offer : model.summary()->offers) ids.push_back(offer.trajectory_id);
    return ids;
}

// ---- the built-in documents ---------------------------------------------------

TEST(DemoSamplesTest, EveryDocumentDecodes) {
    const Instant now = fixedNow();
    EXPECT_TRUE(DemoAccount::decodeSummary(DemoSamples::summaryJSON(now)));
    EXPECT_TRUE(DemoAccount::decodeSummary(DemoSamples::emptySummaryJSON()));
    EXPECT_TRUE(DemoAccount::decodePayouts(DemoSamples::payoutsJSON(now)));
    EXPECT_TRUE(DemoAccount::decodePayouts(DemoSamples::emptyPayoutsJSON()));
    // This decoder returns a list rather than an optional, so the size is what shows that entries
    // came through.
    EXPECT_GE(DemoAccount::decodeSubmissions(DemoSamples::submissionsJSON(now)).size(), 5u);
}

TEST(DemoSamplesTest, TimesAreWrittenRelativeToNow) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The first three are worked from 15:04 on December 16: back 1d2h14m is 12:50 the day before,
    // ahead 6d21h is 12:04 on the 23rd, and 165 days on is May 30. A placeholder with an
    // unreadable amount, an unknown keyword or no closing braces stays in the text exactly as
    // written.
    for (const auto& c : {Case{"{{ago:1d2h14m}}", "2026-12-15T12:50:00Z"}, Case{"{{in:6d21h}}", "2026-12-23T12:04:00Z"},
                          Case{"{{date:165d}}", "2027-05-30"}, Case{"{{ago:soon}}", "{{ago:soon}}"},
                          Case{"{{later:1d}} {{ago:1m", "{{later:1d}} {{ago:1m"}}) {
        EXPECT_EQ(DemoSamples::stamped(c.text, fixedNow()), c.expected) << c.text;
    }
}

TEST(DemoSamplesTest, SubmissionsLookRecentAndShowEveryStatus) {
    const Instant now = fixedNow();
    const auto submissions = DemoAccount::decodeSubmissions(DemoSamples::submissionsJSON(now));
    ASSERT_GE(submissions.size(), 5u);
    // The first five ids and their order are pinned; entries after them are free to change as long
    // as the checks below hold.
    const std::vector<std::string> fixed = {"s1", "s2", "s3", "s4", "s5"};
    for (size_t i = 0; i < fixed.size(); ++i) EXPECT_EQ(submissions[i].id, fixed[i]);
    EXPECT_EQ(submissions[0].status, "accepted");
    EXPECT_EQ(submissions[0].quote_status, "pending");

    std::set<std::string> statuses, sources, amounts;
    std::optional<Instant> previous;
    for (const auto& submission : submissions) {
        statuses.insert(submission.status);
        sources.insert(submission.source);
        if (submission.offered_cents) amounts.insert(std::to_string(*submission.offered_cents));
        const auto created = instant(submission.created_at);
        // Stops the test here, because the comparisons below dereference the instant.
        ASSERT_TRUE(created) << submission.created_at;
        EXPECT_LT(*created, now);
        EXPECT_GT(*created, now - std::chrono::days(120));
        if (previous) {
            // Compared as instants, with equal times allowed, so two submissions may share a
            // moment.
            EXPECT_LE(*created, *previous) << "newest first";
        }
        previous = created;
    }
    for (const char* status : {"paid", "completed", "payout_queued", "queued", "batched", "accepted", "priced",
                               "rejected", "quarantined", "failed", "cancelled", "expired", "deleted", "denied",
                               "upload_failed", "deletion_pending", "prepared", "received", "accrued", "uploaded"}) {
        // Further statuses do not fail this; a missing one does.
        EXPECT_TRUE(statuses.contains(status)) << status;
    }
    // The first submission is accepted with a pending quote, so this asks for the other variant
    // too, accepted with no quote status at all.
    EXPECT_TRUE(std::any_of(submissions.begin(), submissions.end(), [](const Submission& s) {
        return s.status == "accepted" && !s.quote_status;
    }));
    EXPECT_EQ(sources.size(), 8u) << "every source and chat site";
    // Counts distinct amounts; submissions without an offer added nothing to the set.
    EXPECT_GE(amounts.size(), 8u) << "varied amounts";
}

TEST(DemoSamplesTest, PayoutHistoryShowsEveryKindOfPayout) {
    const Instant now = fixedNow();
    // A document that does not decode makes value() throw, which fails the test before any figure
    // is read.
    const auto overview = DemoAccount::decodePayouts(DemoSamples::payoutsJSON(now)).value();
    EXPECT_EQ(overview.redeemable_cents, 1840);
    EXPECT_EQ(overview.threshold_cents, 2500);
    EXPECT_EQ(overview.recipient_name, "Robin Sample");
    ASSERT_TRUE(overview.nearest_deadline);

    std::set<std::string> colours, currencies;
    std::set<bool> running, delivered;
    std::vector<std::string> ids;
    for (const auto& record : overview.history) {
        ids.push_back(record.id);
        colours.insert(record.color);
        currencies.insert(record.currency);
        running.insert(record.in_progress);
        delivered.insert(record.delivered_at.has_value());
        const auto created = instant(record.created_at);
        ASSERT_TRUE(created);
        EXPECT_LT(*created, now);
        if (record.delivered_at) {
            // Delivery has to come strictly after creation; an unreadable delivery time throws.
            EXPECT_GT(instant(*record.delivered_at).value(), *created);
        }
    }
    for (const char* colour : {"green", "red", "orange", "blue", "purple", "sky", "gold"}) {
        EXPECT_TRUE(colours.contains(colour)) << colour;
    }
    // Both values in the set mean at least one payout is in progress and at least one is not.
    EXPECT_EQ(running, (std::set<bool>{false, true}));
    EXPECT_EQ(delivered, (std::set<bool>{false, true}));
    EXPECT_GE(currencies.size(), 2u) << "one payout outside US dollars";
    const auto p2 = std::find(ids.begin(), ids.end(), "p2");
    const auto p1 = std::find(ids.begin(), ids.end(), "p1");
    ASSERT_NE(p2, ids.end());
    EXPECT_LT(p2, p1);
}

// ---- scenarios ----------------------------------------------------------------

TEST(DemoScenarioTest, EachScenarioLeavesTheDashboardAndPayoutsInItsState) {
    struct Case {
        std::optional<std::string> state;
        std::optional<int64_t> balance;       // summary's balance; nothing for no summary
        bool submissions;
        bool dashboardLoading;
        std::optional<QString> dashboardError;
        std::optional<int64_t> redeemable;    // payouts' redeemable amount; nothing for no overview
        std::optional<QString> payoutsError;
    };
    // State names are matched by case, so "Loading" behaves like no state at all. With "loading"
    // the dashboard stays loading even after its task has ended, though payouts do not. An empty
    // account has a balance of 0, which differs from having no summary.
    const std::vector<Case> cases = {
        {std::nullopt, 1840, true, false, std::nullopt, 1840, std::nullopt},
        {"Loading", 1840, true, false, std::nullopt, 1840, std::nullopt},
        {"loading", std::nullopt, false, true, std::nullopt, std::nullopt, std::nullopt},
        {"error", std::nullopt, false, false, QString::fromLatin1(kOffline), std::nullopt, QString::fromLatin1(kOffline)},
        {"empty", 0, false, false, std::nullopt, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state.value_or("unset"));
        ModelHarness harness(demo(c.state));
        AppModel& model = harness.model();
        // Planted so that a load has to clear or replace it; otherwise the rows that expect no
        // error would pass without the load doing anything.
        model.setDashboardError(QStringLiteral("An earlier failure."));

        ASSERT_TRUE(test::finishDriven(harness, model.demoAccount().loadDemoDashboard()));
        ASSERT_TRUE(test::finishDriven(harness, model.loadPayouts()));

        EXPECT_EQ(model.summary() ? std::optional(model.summary()->balance_cents) : std::nullopt, c.balance);
        EXPECT_EQ(!model.submissions().empty(), c.submissions);
        EXPECT_EQ(model.dashboardLoading(), c.dashboardLoading);
        EXPECT_EQ(model.dashboardError(), c.dashboardError);
        EXPECT_EQ(model.payouts() ? std::optional(model.payouts()->redeemable_cents) : std::nullopt, c.redeemable);
        EXPECT_EQ(model.payoutsError(), c.payoutsError);
        EXPECT_FALSE(model.payoutsLoading());
        const auto sleeps = harness.clock().sleeps();
        // Both loads are counted together: one 300 ms pause in every scenario, and one of 400 ms
        // added when the state is "error". An unset state compares unequal to the text.
        EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 400ms), c.state == "error" ? 1 : 0);
        EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 300ms), 1);
    }
}

TEST(DemoScenarioTest, AcceptedOffersMoveIntoTheBalanceAndSurviveAReload) {
    ModelHarness harness(demo());
    AppModel& model = harness.model();
    ASSERT_TRUE(test::finishDriven(harness, model.demoAccount().loadDemoDashboard()));
    // A copy, because accepting takes offers out of the summary. The second step still finds its
    // offer at index 1 here, when the summary has one left.
    const auto offers = model.summary()->offers;
    ASSERT_EQ(offers.size(), 2u);

    struct Step {
        size_t offer;
        int64_t balance;
        std::vector<std::string> left;
        int64_t toastCents;
    };
    // The order matters, as balances add up: 1840 + 320 = 2160, then 2160 + 180 = 2340. The other
    // figures must stay put.
    for (const auto& step : {Step{0, 2160, {"d2"}, 320}, Step{1, 2340, {}, 180}}) {
        ASSERT_TRUE(test::finishDriven(harness, model.accept(offers[step.offer])));
        EXPECT_EQ(model.summary()->balance_cents, step.balance);
        EXPECT_EQ(offerIds(model), step.left);
        EXPECT_EQ(model.summary()->paid_cents, 5200);
        EXPECT_EQ(model.summary()->threshold_cents, 2500);
        EXPECT_EQ(model.summary()->in_review_cents, 960);
        EXPECT_EQ(model.summary()->in_review_count, 4);
        EXPECT_EQ(model.toast()->message, QStringLiteral("Offer accepted. ") +
                                              QString::fromStdString(model.display().format(step.toastCents)) +
                                              QStringLiteral(" added to your balance."));
        EXPECT_TRUE(model.accepting().empty());
    }
    // Emptied so that finding submissions afterwards proves the load filled them in again.
    model.setSubmissions({});
    ASSERT_TRUE(test::finishDriven(harness, model.demoAccount().loadDemoDashboard()));
    // The reload starts from the same sample yet must neither fall back to 1840 nor add the 500
    // cents twice.
    EXPECT_EQ(model.summary()->balance_cents, 2340);
    EXPECT_TRUE(model.summary()->offers.empty());
    ASSERT_FALSE(model.submissions().empty());
    EXPECT_EQ(model.submissions()[0].status, "accepted");
    EXPECT_EQ(model.submissions()[0].quote_status, "pending");
}

TEST(DemoScenarioTest, AcceptingWithoutASummaryChangesNothingButStillSaysSo) {
    ModelHarness harness(demo("loading"));
    AppModel& model = harness.model();
    ASSERT_TRUE(test::finishDriven(harness, model.demoAccount().loadDemoDashboard()));

    // Built by hand, since the "loading" state gives no summary to take an offer from.
    Summary::Offer offer;
    offer.trajectory_id = "d1";
    offer.offered_cents = 320;
    ASSERT_TRUE(test::finishDriven(harness, model.accept(offer)));

    EXPECT_FALSE(model.summary());
    // Nothing is remembered as accepted either, though the toast still appears.
    EXPECT_TRUE(model.demoAccepted().empty());
    ASSERT_TRUE(model.toast());
    EXPECT_TRUE(model.toast()->message.startsWith(QStringLiteral("Offer accepted. ")));
}

TEST(DemoScenarioTest, PayoutChangesEditTheSampleAndRecomputeRedeeming) {
    struct Case {
        const char* label;
        std::optional<std::string> state;
        // True calls setPayoutThreshold, false calls savePayoutName; the fields below are the
        // values expected afterwards.
        bool threshold;  // else a name
        std::optional<std::string> name;
        int64_t thresholdCents;
        bool canRedeem;
        size_t history;
    };
    const std::vector<Case> cases = {
        {"normal, new name", std::nullopt, false, "Sam Sample", 2500, false, 7},
        {"normal, threshold", std::nullopt, true, "Robin Sample", 5000, false, 7},
        {"empty, new name", "empty", false, "Sam Sample", 2500, false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ModelHarness harness(demo(c.state));
        AppModel& model = harness.model();
        ASSERT_TRUE(test::finishDriven(harness, model.loadPayouts()));

        if (c.threshold) {
            ASSERT_TRUE(test::finishDriven(harness, model.setPayoutThreshold(5000)));
            EXPECT_EQ(model.toast()->message, QStringLiteral("Payout threshold set to ") +
                                                  QString::fromStdString(MoneyText::dollars(5000)) + QStringLiteral("."));
        } else {
            // waitFor runs the event loop until the coroutine ends and hands back its bool.
            EXPECT_TRUE(QCoro::waitFor(model.savePayoutName(QStringLiteral("Sam Sample"))));
            EXPECT_EQ(model.toast()->message, QStringLiteral("Payout name saved."));
        }
        ASSERT_TRUE(model.payouts());
        EXPECT_EQ(model.payouts()->recipient_name, c.name);
        EXPECT_EQ(model.payouts()->threshold_cents, c.thresholdCents);
        // False in all the rows, as 1840 is below both 2500 and the raised 5000.
        EXPECT_EQ(model.payouts()->can_redeem, c.canRedeem);
        // Holds for the "empty" row as well, whose own overview has 0 to redeem: a change replaces
        // the overview with the edited ordinary sample, including its 7 history records.
        EXPECT_EQ(model.payouts()->redeemable_cents, 1840);
        EXPECT_EQ(model.payouts()->history.size(), c.history);
        EXPECT_FALSE(model.savingPayoutSettings());
    }
}

TEST(DemoScenarioTest, AChangedNameCanRedeemOnceTheBalanceReachesTheThreshold) {
    ModelHarness harness(demo());
    AppModel& model = harness.model();
    PayoutOverview overview = DemoAccount::decodePayouts(DemoSamples::emptyPayoutsJSON()).value();
    // 3000 is above the sample's threshold of 2500 while the sample's own 1840 is below it.
    // Redeeming can therefore come out true only if it is worked out from the overview held before
    // the save, even though the amount shown afterwards is 1840.
    overview.redeemable_cents = 3000;
    model.setPayouts(overview);

    EXPECT_TRUE(QCoro::waitFor(model.savePayoutName(QStringLiteral("Sam Sample"))));
    EXPECT_TRUE(model.payouts()->can_redeem);
    EXPECT_EQ(model.payouts()->redeemable_cents, 1840) << "every other figure is the sample's";
}

TEST(DemoScenarioTest, SavingWithoutAnOverviewOnlySaysSo) {
    ModelHarness harness(demo("error"));
    AppModel& model = harness.model();
    // No overview was loaded, and saving must not create one; it still returns true and shows the
    // toast.
    EXPECT_TRUE(QCoro::waitFor(model.savePayoutName(QStringLiteral("Sam"))));
    EXPECT_FALSE(model.payouts());
    EXPECT_EQ(model.toast()->message, QStringLiteral("Payout name saved."));
}

// A load that is to fail is loading while it waits, as one from the service
// is; a retry after it is loading again.
TEST(DemoScenarioTest, AFailingDashboardLoadIsLoadingWhileItWaits) {
    ModelHarness harness(demo("error"));
    AppModel& model = harness.model();
    // The second round starts with the error of the first in place, so it checks that a retry
    // clears the old message before it waits, not after.
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(load);
        auto task = model.loadDashboard();
        // Once the clock has a waiter the load is in the middle of its pause, the moment at which
        // the loading flag is worth checking.
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return harness.clock().waiting() >= 1; }));
        EXPECT_TRUE(model.dashboardLoading());
        EXPECT_FALSE(model.dashboardError());
        ASSERT_TRUE(test::finishDriven(harness, std::move(task)));
        EXPECT_FALSE(model.dashboardLoading());
        EXPECT_EQ(model.dashboardError(), QString::fromLatin1(kOffline));
    }
}

TEST(DemoScenarioTest, RedeemingSaysWhatWouldBeSentAndChangesNothing) {
    ModelHarness harness(demo());
    AppModel& model = harness.model();
    ASSERT_TRUE(test::finishDriven(harness, model.loadPayouts()));
    // A copy of the whole overview, so the comparison below catches a change to any field it
    // compares.
    const auto before = model.payouts();

    ASSERT_TRUE(test::finishDriven(harness, model.redeem()));

    ASSERT_TRUE(model.toast());
    EXPECT_EQ(model.toast()->message, QStringLiteral("Demo: ") + QString::fromStdString(model.display().format(1840)) +
                                          QStringLiteral(" would be sent as a gift card to your email."));
    EXPECT_EQ(model.toast()->symbol, QString::fromLatin1(ModelTexts::giftCardSymbol));
    EXPECT_EQ(model.payouts(), before);
    EXPECT_FALSE(model.redeeming());
    const auto sleeps = harness.clock().sleeps();
    // Redeeming pauses for one second exactly once; the payouts load before it used no pause of
    // that length.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 1000ms), 1);
}

TEST(DemoScenarioTest, PausesThatOutliveTheModelTouchNothing) {
    ModelHarness harness(demo("error"));
    auto load = harness.model().demoAccount().loadDemoDashboard();
    auto redeem = harness.model().redeem();
    // Both coroutines must be suspended before the restart, or one could finish on the old model
    // and the test would show nothing.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return harness.clock().waiting() >= 2; }));

    harness.restart();  // the model goes away while both wait
    // Gives anything left of the two pauses a chance to run before the checks.
    ModelHarness::settle();

    // The model is fetched from the harness again because the restart replaced it; a reference
    // taken earlier would dangle. An error or toast here would come from a coroutine that carried
    // on after its model was gone.
    EXPECT_FALSE(harness.model().dashboardError());
    EXPECT_FALSE(harness.model().toast());
}

}  // namespace
}  // namespace vt
