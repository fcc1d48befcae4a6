// Start-up and the background loops on a stepped clock, the exchange rate,
// update checks and the install's guards.

#include "app/model/SessionHome.h"
#include "app/support/ModelHarness.h"
#include "app/support/ToastLog.h"

#include "model/BackgroundLoops.h"
#include "service/AppInfo.h"
#include "update/InstallError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vt::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* manifestPath = "/latest.json";
constexpr const char* fxPath = "/api/fx";
// The reply the tests treat as complete: the exchange rate cases below also send a body with the
// currency alone, and that one counts as a failed load.
constexpr const char* euros = R"({"currency": "EUR", "rate": 0.92, "locale": "de_DE"})";

// Puts the version both in its own field and in the archive's name, so "99.0.0" gives a url ending
// in vellumtide-99.0.0.tar.gz. The text goes into the JSON unescaped, so it must hold no quotes or
// backslashes.
std::string manifest(const std::string& version) {
    return R"({"version": ")" + version + R"(", "url": "https://downloads.vellumtide.test/vellumtide-)" + version +
           R"(.tar.gz"})";
}

// A model on the harness's folders and fake service whose update checks go to
// the fake's manifest (the harness's own model never checks for updates).
class LoopsTest : public ::testing::Test {
protected:
    // The setup taken from the harness is changed before the model is built from it. A derived
    // fixture passes its own options to get another starting state.
    explicit LoopsTest(ModelHarness::Options options = {.service = true, .signedIn = true}) : h(std::move(options)) {
        AppModelSetup setup = h.setup();
        setup.updates =
            Updates::Source{h.service().origin("updates.vellumtide.test") + manifestPath, "vellumtide.test"};
        // Links the model opens are collected here, which lets a test check them without a
        // browser. The callback holds the fixture's address, so the model must not outlive the
        // fixture.
        setup.openURL = [this](const std::string& url) { opened.push_back(url); };
        model = std::make_unique<AppModel>(setup);
        toasts = recordToasts(*model);
    }
    // The model goes first, then the clock is released and pending work settles while the harness
    // is still alive. Leaving this to member destruction would drop the model and the harness with
    // no settling in between.
    ~LoopsTest() override {
        model.reset();
        h.clock().release();
        ModelHarness::settle();
    }

    // A standing answer, since the update loop may ask more than once in a test. Tests that need a
    // particular answer for each call queue their replies instead.
    void answerManifest(FakeReply reply) { h.service().replyAlways("GET", manifestPath, std::move(reply)); }

    // Declared first, so it is built before the model that uses its setup and destroyed after it.
    ModelHarness h;
    std::vector<std::string> opened;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<std::vector<Toast>> toasts;
};

TEST_F(LoopsTest, StartRunsOnceAndTheLoopsWaitTenMinutesAndADay) {
    VT_REQUIRE_REAL_FIXTURES();
    SessionHome::codex(h.home(), "a", SessionHome::fixture("codex/agent-sessions/small.jsonl"));
    h.service().replyAlways("GET", fxPath, FakeReply::ok(euros));
    answerManifest(FakeReply::json(404, "{}"));
    int listings = 0;
    QObject::connect(model.get(), &AppModel::rowsChanged, [&] { ++listings; });

    // The second call must add nothing: a second set of loops would show below as two sleeps of
    // the same length and as doubled requests.
    model->start();
    model->start();
    // Two sleepers mean both loops have finished their first round, and a last scan means the
    // listing has ended too. Counting earlier could miss requests still on their way.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return h.clock().waiting() >= 2 && model->lastScan(); }));
    ModelHarness::settle();
    const auto sleeps = h.clock().sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), Clock::Duration(600s)), 1);
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), Clock::Duration(24h)), 1);
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(h.requestsTo(fxPath), 1u);
    EXPECT_EQ(h.requestsTo("/api/extension/summary"), 1u);
    EXPECT_EQ(h.requestsTo("/api/contribute/whoami"), 1u);
    EXPECT_EQ(h.requestsTo(manifestPath), 1u);
    EXPECT_EQ(model->display().code, "EUR");

    // Only the shorter loop is due after ten minutes, so the summary is asked for a second time
    // while the manifest stays at one request.
    h.clock().advance(600s);
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return h.requestsTo("/api/extension/summary") == 2; }));
    // Both loops must be asleep again before the clock moves on. A loop that began its sleep after
    // the next step would count its time from there and wake later than the test expects.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return h.clock().waiting() >= 2; }));
    EXPECT_EQ(h.requestsTo(manifestPath), 1u);

    // Together with the 600 s already passed this makes exactly one day: 85,800 s + 600 s = 86,400
    // s.
    h.clock().advance(24h - 600s);
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return h.requestsTo(manifestPath) == 2; }));
    // Neither loop loads the rate or lists sessions again; both counts still stand at the one made
    // by the start.
    EXPECT_EQ(h.requestsTo(fxPath), 1u);
    EXPECT_EQ(listings, 1);
}

class SignedOutLoopsTest : public LoopsTest {
protected:
    SignedOutLoopsTest() : LoopsTest({.service = true}) {}
};

TEST_F(SignedOutLoopsTest, TheRateAndUpdateChecksRunWhileSignedOut) {
    h.service().replyAlways("GET", fxPath, FakeReply::ok(euros));
    answerManifest(FakeReply::ok(manifest("99.0.0")));
    model->start();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return h.clock().waiting() >= 2; }));
    ModelHarness::settle();
    EXPECT_EQ(h.requestsTo(fxPath), 1u);
    EXPECT_EQ(h.requestsTo(manifestPath), 1u);
    // Checked after settling, so a summary request that came late would be counted as well.
    EXPECT_EQ(h.requestsTo("/api/extension/summary"), 0u);
    ASSERT_TRUE(model->availableUpdate());
    EXPECT_EQ(model->availableUpdate()->version, "99.0.0");
    // A newer version found by the loop is held for display without a toast; only a check the user
    // asked for speaks up.
    EXPECT_TRUE(toasts->empty());
}

TEST_F(LoopsTest, AnUpdateTakenBackAfterTheSwapIsToldOnceAtStart) {
    answerManifest(FakeReply::json(404, "{}"));
    const std::filesystem::path report = model->setup().updateFailureReport;
    // Asserted before anything is written, so the test stops rather than create a file outside the
    // harness's own folder.
    ASSERT_EQ(report.parent_path(), h.dataFolder());
    std::filesystem::create_directories(report.parent_path());
    // The temporary stream closes at the end of the statement, so the report is complete on disk
    // before the model starts.
    std::ofstream(report) << "99.0.0\n";
    const QString sentence = QString::fromUtf8(InstallError::didNotStart().what());
    // Counts by message, so other toasts shown at start don't disturb the result.
    const auto told = [&](const std::vector<Toast>& shown) {
        return std::count_if(shown.begin(), shown.end(), [&](const Toast& t) { return t.message == sentence; });
    };

    model->start();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return told(*toasts) == 1; }));
    const auto toast =
        std::find_if(toasts->begin(), toasts->end(), [&](const Toast& t) { return t.message == sentence; });
    EXPECT_EQ(toast->symbol, QStringLiteral("exclamationmark.triangle.fill"));
    // Telling the failure uses the report up, which is why the second model below stays quiet.
    EXPECT_FALSE(std::filesystem::exists(report));

    // The next start of the application has nothing to tell.
    AppModel next(model->setup());
    const auto nextToasts = recordToasts(next);
    next.start();
    // The first model's two loops are still asleep on the same clock, so four sleepers mean the
    // second model's two have got there as well.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return h.clock().waiting() >= 4; }));
    ModelHarness::settle();
    EXPECT_EQ(told(*nextToasts), 0);
    EXPECT_EQ(told(*toasts), 1);
}

TEST_F(LoopsTest, StartWithRowsListedStartsNoScan) {
    SessionRow row;
    row.session.url = h.home() / "listed.jsonl";
    model->setRows({row});
    answerManifest(FakeReply::json(404, "{}"));
    model->start();
    // Once both loops sleep, the start has run far enough for a scan to have shown itself.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return h.clock().waiting() >= 2; }));
    EXPECT_FALSE(model->scanning());
    EXPECT_FALSE(model->lastScan());
}

TEST_F(LoopsTest, ExchangeRateFailuresSayWhetherARateIsStillInUse) {
    struct Case {
        const char* name;
        std::vector<FakeReply> replies;  // one per load, in order
        std::optional<QString> error;
        std::optional<std::string> currency;
    };
    const FakeReply failed = FakeReply::json(500, "{}");
    const std::vector<Case> cases = {
        {"first load fails", {failed}, QString::fromUtf8(BackgroundLoops::noRateMessage), std::nullopt},
        {"a later load fails", {FakeReply::ok(euros), failed}, QString::fromUtf8(BackgroundLoops::rateKeptMessage),
         "EUR"},
        {"not a reply", {FakeReply::ok(R"({"currency": "EUR"})")}, QString::fromUtf8(BackgroundLoops::noRateMessage),
         std::nullopt},
        {"a success clears the error", {failed, FakeReply::ok(euros)}, std::nullopt, "EUR"},
    };
    for (const Case& c : cases) {
        // A new model for each case starts without a rate or an error, so only the case's own
        // replies shape the outcome.
        AppModel fresh(model->setup());
        for (const FakeReply& reply : c.replies) {
            h.service().queueReply("GET", fxPath, reply);
            // Each load runs to its end before the next reply is queued. In the second case the
            // first load stores EUR, and the 500 that follows sets the message but leaves EUR in
            // use.
            ModelHarness::run(fresh.loadCurrency());
            EXPECT_FALSE(fresh.loadingCurrency()) << c.name;
        }
        EXPECT_EQ(fresh.currencyError(), c.error) << c.name;
        EXPECT_EQ(fresh.localCurrency() ? std::optional(fresh.localCurrency()->code) : std::nullopt, c.currency)
            << c.name;
    }
}

TEST_F(LoopsTest, EachManualUpdateCheckSaysWhatItFound) {
    const std::string current = AppInfo::version();
    // Held before each check so the version left afterwards tells three outcomes apart: 99.0.0
    // means replaced, none means cleared, and 5.0.0 means the failed check left it alone.
    const ReleaseInfo earlier{.version = "5.0.0", .url = "https://downloads.vellumtide.test/old.tar.gz"};
    struct Case {
        const char* name;
        FakeReply reply;
        bool manual;
        std::optional<std::string> available;  // version held afterwards
        std::optional<QString> toast;
        QString symbol;
    };
    const std::vector<Case> cases = {
        {"newer", FakeReply::ok(manifest("99.0.0")), true, "99.0.0", QStringLiteral("Vellumtide 99.0.0 is available."),
         QStringLiteral("arrow.down.circle.fill")},
        {"same version", FakeReply::ok(manifest(current)), true, std::nullopt,
         QStringLiteral("You're on the latest version (%1).").arg(QString::fromStdString(current)),
         QStringLiteral("checkmark.circle.fill")},
        {"no manifest", FakeReply::json(404, "{}"), true, std::nullopt,
         QStringLiteral("You're on the latest version (%1).").arg(QString::fromStdString(current)),
         QStringLiteral("checkmark.circle.fill")},
        {"not a manifest", FakeReply::ok("[1, 2]"), true, "5.0.0",
         QString::fromUtf8(BackgroundLoops::checkFailedMessage), QStringLiteral("exclamationmark.triangle.fill")},
        {"newer, not asked", FakeReply::ok(manifest("99.0.0")), false, "99.0.0", std::nullopt, {}},
        {"failure, not asked", FakeReply::ok("[1, 2]"), false, "5.0.0", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        model->setAvailableUpdate(earlier);
        toasts->clear();
        h.service().queueReply("GET", manifestPath, c.reply);
        ModelHarness::run(model->checkForUpdates(c.manual));
        EXPECT_EQ(model->availableUpdate() ? std::optional(model->availableUpdate()->version) : std::nullopt,
                  c.available)
            << c.name;
        // Checks nobody asked for stay silent whether they succeed or fail. The rest of the loop
        // reads the first toast, so these cases must leave here.
        if (!c.toast) {
            EXPECT_TRUE(toasts->empty()) << c.name;
            continue;
        }
        ASSERT_EQ(toasts->size(), 1u) << c.name;
        EXPECT_EQ(toasts->at(0).message, *c.toast) << c.name;
        EXPECT_EQ(toasts->at(0).symbol, c.symbol) << c.name;
    }
}

TEST_F(LoopsTest, InstallWaitsWhileSessionsOrChatsAreSending) {
    const ReleaseInfo release{.version = "99.0.0", .url = "https://downloads.vellumtide.test/v.tar.gz"};
    struct Case {
        const char* name;
        // The setter that marks one kind of sending as under way, so both kinds go through the
        // same steps.
        void (AppModel::*sending)(bool);
    };
    for (const Case& c : {Case{"sessions", &AppModel::setUploading}, Case{"chats", &AppModel::setChatSending}}) {
        toasts->clear();
        // With an update on offer, the sending flag is what holds the install back; without one,
        // the install would do nothing anyway.
        model->setAvailableUpdate(release);
        (model.get()->*c.sending)(true);
        ModelHarness::run(model->installUpdate());
        (model.get()->*c.sending)(false);
        EXPECT_FALSE(model->updatePhase()) << c.name;
        EXPECT_TRUE(opened.empty()) << c.name;
        ASSERT_EQ(toasts->size(), 1u) << c.name;
        EXPECT_EQ(toasts->at(0).message, QString::fromUtf8(BackgroundLoops::busySendingMessage)) << c.name;
    }
    // Neither attempt may have begun the download.
    EXPECT_EQ(h.requestsTo("/v.tar.gz"), 0u);
}

TEST_F(LoopsTest, AnInstallThatCannotReplaceInPlaceOpensTheReleasePage) {
    // A test binary is not an installed bundle, so the release page opens.
    const ReleaseInfo release{.version = "99.0.0", .url = "https://downloads.vellumtide.test/v.tar.gz"};
    ModelHarness::run(model->installUpdate());  // nothing available: nothing happens
    EXPECT_TRUE(opened.empty());
    model->setAvailableUpdate(release);
    ModelHarness::run(model->installUpdate());
    ModelHarness::settle();
    EXPECT_EQ(opened, std::vector<std::string>{release.url});
    EXPECT_FALSE(model->updatePhase());
    // Opening the page does not use up the offer: the update stays available and no install phase
    // is left behind.
    EXPECT_EQ(model->availableUpdate(), release);
    EXPECT_TRUE(toasts->empty());
}

}  // namespace
}  // namespace vt::test
