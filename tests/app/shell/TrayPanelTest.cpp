// The tray panel in each of its states (light and dark screenshots in
// <build>/screens), what its buttons do, the tray icon's menu and tooltip,
// and the rule that decides whether closing the last window quits.
#include "ShellTestSupport.h"

#include "app/screens/ScreenShots.h"
#include "app/support/ModelSeed.h"
#include "shell/KeepRunningPolicy.h"
#include "shell/MenuBarPanel.h"
#include "shell/MenuBarStrings.h"
#include "shell/SettingsWindow.h"
#include "shell/TrayController.h"
#include "shell/UpdateButton.h"
#include "shell/VellumtideApp.h"
#include "theme/Appearance.h"
#include "theme/BrandButton.h"
#include "theme/LinkButton.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace vt::test {
namespace {

using namespace std::chrono_literals;
using MainSection = MenuBarPresenter::MainSection;

// Builds the real tray panel and tray controller over a seeded AppModel, with a CountingCommands
// that counts the window, settings and quit requests the tests check. A test sets state through
// the model's setters, calls presentNow() where a panel already exists, then finds widgets by
// object name, clicks them and reads the result from the model or the counters. The model's
// start-up has to end before any state is seeded. The keep-running tests use a ShellRig of their
// own and close real windows. This time is the shared last scan, which the panels' fixed clock is
// measured from.
const Instant scanned{std::chrono::seconds(1'765'000'000)};

// A fixed release for setAvailableUpdate(). The tests set the later phases by hand with
// setUpdatePhase(), so they need no install to reach them.
ReleaseInfo release() {
    ReleaseInfo info;
    info.version = "1.4.0";
    info.url = "https://download.vellumtide.test/vellumtide-1.4.0.tar.gz";
    return info;
}

// The default balance of 1234 lies below the threshold of 2500. The ids count from "offer-0", and
// tests build on them: the button for the first offer is found as "accept-offer-0".
Summary withOffers(int count, int64_t balance = 1234, int64_t threshold = 2500) {
    Summary summary = seed::summary(balance, 0);
    summary.threshold_cents = threshold;
    summary.in_review_count = 1;
    const char* titles[] = {"Refactor the parser", "Add retries to the uploader", "Port the build to CMake"};
    // With a count of 3 the amounts are 400, 550 and 700 cents, so no two rows look alike. The
    // titles repeat from the fourth offer on.
    for (int i = 0; i < count; ++i)
        summary.offers.push_back(seed::offer("offer-" + std::to_string(i), 400 + 150 * i, titles[i % 3]));
    return summary;
}

std::unique_ptr<MenuBarPanel> makePanel(AppModel& model, AppCommands& commands) {
    auto panel = std::make_unique<MenuBarPanel>(model, commands);
    // The clock stands three minutes after the shared scan time, so the checked line reads the
    // same on every run.
    panel->setNow([] { return scanned + 3min; });
    return panel;
}

// The panel grabbed at its own height in both appearances.
void renderPanel(const QString& name, AppModel& model, AppCommands& commands) {
    // The appearance is shared by the whole process, so a scheme set here outlives the panel.
    auto& appearance = Appearance::instance();
    for (const auto scheme : {Appearance::Scheme::Light, Appearance::Scheme::Dark}) {
        appearance.setScheme(scheme);
        // Built after the scheme is set and destroyed before the next one, so no panel lives
        // through a change of scheme.
        auto panel = makePanel(model, commands);
        panel->adjustSize();
        const QImage image = grabSettled(*panel, QSize(MenuBarPanel::panelWidth, panel->sizeHint().height()));
        EXPECT_EQ(image.width(), MenuBarPanel::panelWidth) << name.toStdString();
        image.save(screensDir() + QLatin1Char('/') + name +
                   (scheme == Appearance::Scheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    }
    // Put back to light, so that a test running later does not inherit the dark scheme.
    appearance.setScheme(Appearance::Scheme::Light);
}

template <class T>
T* find(QWidget& root, const QString& name) {
    // The search goes through all descendants and needs both the name and the type T to match. A
    // miss is recorded as a failure under its name and null is still returned, so use findChild
    // directly where absence is the expected result.
    auto* child = root.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

// The model's start-up (a scan of the empty home, a failed rate load on a
// closed loopback port) runs to its end first, so that it cannot replace the
// seeded state while a panel shows.
void started(ModelHarness& harness) {
    // start() returns before its work is done, so both flags are waited for. A failed ASSERT here
    // leaves only this function, not the test that called it.
    harness.model().start();
    ASSERT_TRUE(ModelHarness::waitUntil(
        [&] { return !harness.model().scanning() && !harness.model().loadingCurrency(); }))
        << "scanning " << harness.model().scanning() << " loading currency " << harness.model().loadingCurrency();
    ModelHarness::settle();
}

// Panels and tray controllers are locals of the test bodies, so they are destroyed before the
// harness and the commands they were built on.
class TrayPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        started(harness);
        // Comes after the start-up scan, so that this time stands and not one left by that scan.
        model().setLastScan(scanned);
    }
    AppModel& model() { return harness.model(); }
    // Sets everything the signed-in panel draws from in one go. A panel built afterwards shows it
    // directly; one built before needs presentNow().
    void signedInWith(Summary summary) {
        model().setSignedIn(true);
        model().setSummary(std::move(summary));
        model().setDashboardLoading(false);
        model().setRows(seed::rowsInEveryState());
        model().setLastScan(scanned);
    }
    ModelHarness harness;
    CountingCommands commands;
};

// One model is led through all the states in turn, and each picture builds on what the last one
// left. A state meant for one picture, such as the error, the scan or the accepting set, is
// therefore undone before the next; a new picture has to do the same.
TEST_F(TrayPanelTest, ScreenshotsOfEveryState) {
    QStringList names;
    const auto shot = [&](const QString& name) {
        renderPanel(name, model(), commands);
        names << name;
    };
    model().setSignedIn(false);
    shot(QStringLiteral("tray-signed-out"));

    // Signed in with neither a summary nor an error is what makes the loading section.
    model().setSignedIn(true);
    shot(QStringLiteral("tray-loading"));

    model().setDashboardError(QStringLiteral("Vellumtide is having trouble right now. Try again in a moment."));
    model().setScanning(true);
    shot(QStringLiteral("tray-error-reading"));
    model().setScanning(false);
    // Cleared before the summary arrives, so the pictures that follow start without a leftover
    // error.
    model().setDashboardError(std::nullopt);

    // The balance equals the threshold exactly, 2500 of 2500; the pictures after this one use 1234
    // and show the state below it.
    signedInWith(withOffers(0, 2500, 2500));
    shot(QStringLiteral("tray-balance-at-threshold"));
    // Three is the first count with a "See all" link; the panel still lists two rows then.
    for (int count = 1; count <= 3; ++count) {
        model().setSummary(withOffers(count));
        shot(QStringLiteral("tray-offers-%1").arg(count));
    }
    // One offer is on hold and the other is being accepted, so a single picture covers both row
    // states. Two offers are as many as the panel lists.
    Summary held = withOffers(2);
    held.offers[1].on_hold = true;
    model().setSummary(held);
    model().setAccepting({"offer-0"});
    shot(QStringLiteral("tray-accepting-and-on-hold"));
    model().setAccepting({});

    // A scan reads as "reading" only while there are no rows and nothing is ready, so the rows are
    // taken away first and put back afterwards.
    model().setRows({});
    model().setScanning(true);
    shot(QStringLiteral("tray-scanning"));
    model().setScanning(false);
    model().setRows(seed::rowsInEveryState());

    model().setAvailableUpdate(release());
    shot(QStringLiteral("tray-update-available"));
    model().setUpdatePhase(UpdateInstaller::Phase::downloading(0.42));
    shot(QStringLiteral("tray-update-downloading"));
    model().setUpdatePhase(UpdateInstaller::Phase::installing());
    shot(QStringLiteral("tray-update-installing"));
    contactSheet(names, QStringLiteral("tray-sheet"));
}

// On its own: the background pools are shared, so a second started model
// would hold this one's ending up.
TEST(TrayPanelDemoTest, ScreenshotShowsTheBadge) {
    CountingCommands commands;
    ModelHarness demo(ModelHarness::Options{.demo = true});
    started(demo);
    seed::signedInWithDashboard(demo.model());
    demo.model().setRows(seed::rowsInEveryState());
    demo.model().setLastScan(scanned);
    renderPanel(QStringLiteral("tray-demo"), demo.model(), commands);
    // The panels that renderPanel made are gone by now, so the search needs one of its own.
    auto panel = makePanel(demo.model(), commands);
    // The badge is looked for by its "text" property, not by class or object name. A widget
    // without such a property yields an empty string and does not match.
    bool badge = false;
    for (auto* widget : panel->findChildren<QWidget*>())
        if (widget->property("text").toString() == MenuBarStrings::demoBadge) badge = true;
    EXPECT_TRUE(badge);
}

// The same panel is kept throughout, so this covers the switch from one section to the next as
// well as the sections themselves. Each model change is followed by presentNow() before the panel
// is read.
TEST_F(TrayPanelTest, MainSectionFollowsTheModel) {
    auto panel = makePanel(model(), commands);
    EXPECT_EQ(panel->mainSection(), MainSection::signedOut);
    model().setSignedIn(true);
    panel->presentNow();
    EXPECT_EQ(panel->mainSection(), MainSection::loading);
    EXPECT_GE(find<QWidget>(*panel, QStringLiteral("loadingBlock"))->minimumHeight(), 60);
    model().setDashboardError(QStringLiteral("No connection."));
    panel->presentNow();
    EXPECT_EQ(panel->mainSection(), MainSection::error);
    // The sessions row stays beside an error, since the sessions do not come from the dashboard.
    EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("sessionsRow")), nullptr);
    // Both a summary and an error: the summary shows.
    model().setSummary(withOffers(0));
    panel->presentNow();
    EXPECT_EQ(panel->mainSection(), MainSection::summary);
    // The error is still set in the model here. findChild also returns hidden widgets, so null
    // means that the block has left the panel's tree, not just that it is out of sight.
    EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("errorBlock")), nullptr);
    EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("offersBlock")), nullptr);
    // Signing out drops everything but the prompt.
    model().setSignedIn(false);
    // The summary and the error both remain in the model; being signed out outranks them.
    panel->presentNow();
    EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("sessionsRow")), nullptr);
    EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("balanceBlock")), nullptr);
}

TEST_F(TrayPanelTest, ReviewSelectsTheEligibleRowsAndOpensSessions) {
    signedInWith(withOffers(0));
    // A filter and a selected path that is in none of the rows are set up first. The click has to
    // clear the one and replace the other; adding to the old selection would leave the stale path
    // in it.
    model().setSessionSourceFilter(SessionSource::codex);
    model().setSessionSelection({"/elsewhere/stale.jsonl"});
    auto panel = makePanel(model(), commands);
    find<BrandButton>(*panel, QStringLiteral("reviewButton"))->click();
    EXPECT_FALSE(model().sessionSourceFilter().has_value());
    // The expected set is worked out after the click, when the filter is already gone.
    EXPECT_EQ(model().sessionSelection(), MenuBarPresenter::reviewSelection(model().visibleRows()));
    // A second check that does not rely on reviewSelection(): the number selected must equal the
    // ready count that the sessions line is made from.
    EXPECT_EQ(static_cast<int64_t>(model().sessionSelection().size()), model().ready().count);
    EXPECT_EQ(model().section(), SidebarItem::sessions);
    EXPECT_EQ(commands.mainWindow, 1);
}

TEST_F(TrayPanelTest, ARescanThatChangesNothingShownKeepsTheButtons) {
    signedInWith(withOffers(2));
    auto panel = makePanel(model(), commands);
    // A QPointer turns null when its object is destroyed, which makes it possible to ask later
    // whether this very button survived.
    QPointer<BrandButton> review = find<BrandButton>(*panel, QStringLiteral("reviewButton"));
    model().setRows(seed::rowsInEveryState());  // announced, but the same rows
    panel->presentNow();
    // Delivers pending deleteLater() calls at once. Without this a button already given up would
    // still exist, and the check below would pass for the wrong reason.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(review.isNull());
    // An offer being accepted changes what is shown, and the review button is replaced too
    // although it has nothing to do with that offer. Widget pointers taken before such a
    // presentNow() must not be used after it; the last line looks its button up afresh.
    model().setAccepting({"offer-0"});
    panel->presentNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(review.isNull());
    EXPECT_FALSE(find<BrandButton>(*panel, QStringLiteral("accept-offer-0"))->isEnabled());
}

TEST_F(TrayPanelTest, FooterAndSeeAllLeadOnward) {
    // Three offers, because with fewer there is no "See all" link to click.
    signedInWith(withOffers(3));
    // Starts on another section, so that arriving at the dashboard can only come from the click.
    // The same is done again before the second button.
    model().setSection(SidebarItem::payouts);
    auto panel = makePanel(model(), commands);
    find<LinkButton>(*panel, QStringLiteral("seeAllLink"))->click();
    EXPECT_EQ(model().section(), SidebarItem::dashboard);
    model().setSection(SidebarItem::payouts);
    find<BrandButton>(*panel, QStringLiteral("openButton"))->click();
    EXPECT_EQ(model().section(), SidebarItem::dashboard);
    EXPECT_EQ(commands.mainWindow, 2);

    int dismissed = 0;
    // Connected after the first two clicks, so the count below is that of the settings link alone.
    QObject::connect(panel.get(), &MenuBarPanel::dismissRequested, [&] { ++dismissed; });
    find<LinkButton>(*panel, QStringLiteral("settingsLink"))->click();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(commands.settings, 1);
    find<LinkButton>(*panel, QStringLiteral("quitLink"))->click();
    EXPECT_EQ(commands.quits, 1);
}

TEST_F(TrayPanelTest, AcceptingDisablesOnlyThatOffer) {
    signedInWith(withOffers(2));
    // The set holds offer ids, so only the row whose id is in it changes: "offer-1" is disabled
    // with the accepting text, while "offer-0" keeps its normal button.
    model().setAccepting({"offer-1"});
    auto panel = makePanel(model(), commands);
    auto* first = find<BrandButton>(*panel, QStringLiteral("accept-offer-0"));
    auto* second = find<BrandButton>(*panel, QStringLiteral("accept-offer-1"));
    EXPECT_TRUE(first->isEnabled());
    EXPECT_EQ(first->text(), MenuBarStrings::accept);
    EXPECT_FALSE(second->isEnabled());
    EXPECT_EQ(second->text(), MenuBarStrings::accepting);
}

TEST_F(TrayPanelTest, CheckedLineIsRecomputedAgainstTheClock) {
    // SetUp has already given the model a scan time, so it is removed to get the state before the
    // first scan.
    model().setLastScan(std::nullopt);
    auto panel = makePanel(model(), commands);
    EXPECT_TRUE(panel->checkedText().isEmpty());  // no scan yet
    model().setLastScan(scanned);
    panel->presentNow();
    EXPECT_EQ(panel->checkedText(), QStringLiteral("Checked 3 minutes ago"));
    // No presentNow() follows: the text has to come from the clock at the moment it is asked for.
    // The scan time is unchanged and only the distance to it grows, from three minutes to two
    // hours.
    panel->setNow([] { return scanned + 2h; });
    EXPECT_EQ(panel->checkedText(), QStringLiteral("Checked 2 hours ago"));
}

TEST_F(TrayPanelTest, UpdateBannerSwapsItsButtonDuringAnInstall) {
    // The model is still signed out here, so this also shows that the banner does not depend on an
    // account.
    model().setAvailableUpdate(release());
    auto panel = makePanel(model(), commands);
    EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("updateNowButton")), nullptr);
    model().setUpdatePhase(UpdateInstaller::Phase::downloading(0.1));
    panel->presentNow();
    EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("updateNowButton")), nullptr);
    // Found by type alone, since no object name is given.
    EXPECT_NE(panel->findChild<UpdateButton*>(), nullptr);
}

// ---- the tray icon ----------------------------------------------------------

TEST_F(TrayPanelTest, TrayMenuCarriesTheBalanceOnlyWhileAskedFor) {
    TrayController tray(model(), commands);
    const auto actions = tray.menu()->actions();
    ASSERT_FALSE(actions.isEmpty());
    // The balance entry is in the menu from the start and only its visibility changes, so its
    // place at the top is fixed.
    EXPECT_EQ(actions.first(), tray.balanceAction());
    EXPECT_FALSE(tray.balanceAction()->isVisible());
    EXPECT_EQ(tray.icon().toolTip(), QStringLiteral("Vellumtide"));

    model().setShowBalanceInMenuBar(true);
    EXPECT_FALSE(tray.balanceAction()->isVisible());  // no summary yet
    // A balance of zero, to show that zero counts as a balance and is not taken for a missing one.
    // The tray is read straight after each setter, with no call in between.
    model().setSummary(withOffers(0, 0));
    const QString zero = QString::fromStdString(model().display().format(0));
    EXPECT_TRUE(tray.balanceAction()->isVisible());
    // Disabled because the entry only informs; there is nothing to trigger.
    EXPECT_FALSE(tray.balanceAction()->isEnabled());
    EXPECT_EQ(tray.balanceAction()->text(), zero);
    EXPECT_EQ(tray.icon().toolTip(), QStringLiteral("Vellumtide · ") + zero);

    model().setShowBalanceInMenuBar(false);
    EXPECT_FALSE(tray.balanceAction()->isVisible());
}

TEST_F(TrayPanelTest, TrayMenuCommands) {
    TrayController tray(model(), commands);
    QStringList texts;
    // actions() lists hidden entries as well, so the balance action has to be left out by hand.
    for (auto* action : tray.menu()->actions())
        if (!action->isSeparator() && action != tray.balanceAction()) texts << action->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Open Vellumtide"), QStringLiteral("Refresh"),
                                  QStringLiteral("Settings…"), QStringLiteral("Quit")}));
    model().setSection(SidebarItem::sources);
    tray.openAction()->trigger();
    EXPECT_EQ(model().section(), SidebarItem::dashboard);
    EXPECT_EQ(commands.mainWindow, 1);
    tray.settingsAction()->trigger();
    EXPECT_EQ(commands.settings, 1);
    // Refresh, from the menu and from the panel, starts a new scan (which on
    // an empty home may end before the call returns: count the starts).
    int scansStarted = 0;
    // The connection's context. It is declared after the counter and so destroyed before it, which
    // cuts the connection while the counter still exists; the model itself lives on past the test
    // body.
    QObject scope;
    // The signal comes for a start and for an end. Adding the flag counts 1 for a start and 0 for
    // an end, so one full scan adds exactly one.
    QObject::connect(&model(), &AppModel::scanningChanged, &scope, [&] { scansStarted += model().scanning(); });
    tray.refreshAction()->trigger();
    // The first scan must be over before the panel's button is pressed, so that the second refresh
    // begins from an idle model.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !model().scanning(); }));
    EXPECT_EQ(scansStarted, 1);
    auto panel = makePanel(model(), commands);
    find<BrandButton>(*panel, QStringLiteral("refreshButton"))->click();
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !model().scanning(); }));
    EXPECT_EQ(scansStarted, 2);
    tray.quitAction()->trigger();
    EXPECT_EQ(commands.quits, 1);
}

TEST_F(TrayPanelTest, IconFollowsItsSettingAndThePanelComesAndGoes) {
    TrayController tray(model(), commands);
    EXPECT_TRUE(tray.icon().isVisible());
    tray.togglePanel();
    ASSERT_NE(tray.panel(), nullptr);
    EXPECT_EQ(tray.panel()->width(), MenuBarPanel::panelWidth);
    // Turning the icon off takes its panel with it.
    model().setShowMenuBarIcon(false);
    EXPECT_FALSE(tray.icon().isVisible());
    // Both calls are needed: processEvents() handles the ordinary events but leaves deferred
    // deletions waiting, and the next line delivers those. Only then can the tray's pointer to its
    // panel be expected to be null.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tray.panel(), nullptr);
}

// ---- keep running -------------------------------------------------------------

TEST(KeepRunningPolicyTest, ClosingTheWindowQuitsUnlessTheTrayIconShows) {
    struct Case {
        const char* name;
        bool tray, keep, icon;
        int quits;
    };
    const Case cases[] = {
        {"no tray available: the setting counts as off", false, true, true, 1},
        {"tray shown and kept running", true, true, true, 0},
        {"icon off", true, true, false, 1},
        {"keep running off", true, false, true, 1},
    };
    // Each case gets a new rig, so neither settings nor the quit count carry over.
    for (const auto& c : cases) {
        ShellRig rig;
        rig.harness.model().setKeepRunningInMenuBar(c.keep);
        rig.harness.model().setShowMenuBarIcon(c.icon);
        // Whether a tray is available comes in through a callback, so both answers can be tested
        // on any machine.
        KeepRunningPolicy policy(rig.harness.model(), rig.commands, [&c] { return c.tray; });
        std::unique_ptr<MainWindow> window(rig.makeWindow());
        policy.watch(window.get());
        window->show();
        QApplication::processEvents();
        // Nothing may have quit before the close, so the count checked afterwards belongs to the
        // close alone.
        EXPECT_EQ(rig.commands.quits, 0) << c.name;
        window->close();
        QApplication::processEvents();
        EXPECT_EQ(rig.commands.quits, c.quits) << c.name;
    }
}

TEST(KeepRunningPolicyTest, AnOpenSettingsWindowHoldsTheQuitUntilItCloses) {
    ShellRig rig;
    // No tray is available, so nothing keeps the program running and only the open settings window
    // can hold the quit back.
    KeepRunningPolicy policy(rig.harness.model(), rig.commands, [] { return false; });
    std::unique_ptr<MainWindow> window(rig.makeWindow());
    rig.harness.model().setLocalCurrency(DisplayCurrency::usd());  // opening loads no rate
    SettingsWindow settings(rig.harness.model(), rig.commands, [] { return false; });
    // Both windows have to be watched. The main window closes first without a quit, and closing
    // the settings window, now the last one, brings exactly one.
    policy.watch(window.get());
    policy.watch(&settings);
    window->show();
    settings.show();
    window->close();
    QApplication::processEvents();
    EXPECT_EQ(rig.commands.quits, 0);
    settings.close();
    QApplication::processEvents();
    EXPECT_EQ(rig.commands.quits, 1);
}

TEST(TrayWiringTest, TheApplicationShowsTheTrayIconAndWatchesItsWindows) {
    ModelHarness harness;
    harness.model().setLocalCurrency(DisplayCurrency::usd());
    // The path lies in the harness's own directory, so the test does not touch the settings of
    // whoever runs it.
    VellumtideApp app(harness.model(), nullptr,
                      QString::fromStdString((harness.dir() / "config/Vellumtide/shell.json").string()));
    EXPECT_TRUE(app.tray().icon().isVisible());
    harness.model().setShowMenuBarIcon(false);
    EXPECT_FALSE(app.tray().icon().isVisible());
    // Offscreen there is no tray, so nothing keeps the process alive.
    EXPECT_FALSE(app.keepRunning().keepsRunning());
    // Qt's own rule of quitting with the last window has to be off, or it would end the program
    // before the policy had a say.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}

}  // namespace
}  // namespace vt::test
