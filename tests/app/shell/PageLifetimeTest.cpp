// Screens that go away while an operation they started is still running are
// never touched afterwards (run under the sanitizer build to catch a
// use-after-free).
#include "ShellTestSupport.h"

#include "app/support/ModelSeed.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "shell/SignInView.h"
#include "shell/UpdateButton.h"
#include "theme/Announcer.h"
#include "theme/BrandButton.h"
#include "model/Background.h"

#include <QAccessible>
#include <QUrl>

#include <gtest/gtest.h>

namespace vt::test {
namespace {

// Work is started through a widget or the model, the screen that wanted the answer is taken away,
// and the event loop is then run so that the late answer arrives with nobody left to receive it.
// ShellRig holds the model, the sign-in session and the window. A page change or setSignedIn
// removes screens inside a window, while standalone widgets are deleted directly. Some checks are
// plain expectations, but others rest on the run ending without a crash or sanitizer report. The
// last test looks at the reverse case: announcers that outlive their page on purpose, moved
// directly under the window.
TEST(PageLifetimeTest, SignInScreenDismissedWhileTheBrowserIsOpen) {
    RecordingDesktop desktop;
    ShellRig rig{ModelHarness::Options{.service = true}};
    std::unique_ptr<MainWindow> window(rig.makeWindow());
    window->show();
    settle();
    // QPointer turns null when the view is destroyed, which lets the test prove further down that
    // the screen is really gone before the callback is delivered.
    QPointer<SignInView> view = window->rootView()->signInView();
    ASSERT_TRUE(view);
    view->signInButton()->click();
    ASSERT_TRUE(view->working());
    ASSERT_EQ(desktop.opened.size(), 1u);
    // The late callback has to carry the state of this very attempt. It is read from the query of
    // the page the browser was sent to, put behind a placeholder address because stateOf takes a
    // whole URL.
    const std::string state = SignInSession::stateOf(
        "vellumtide://x?" + QUrl(desktop.opened[0]).query(QUrl::FullyEncoded));
    // The screen goes (another way of signing in finished first).
    rig.harness.model().setSignedIn(true);
    settle();
    ASSERT_TRUE(view.isNull());
    // The browser answers afterwards: the attempt ends without the view.
    rig.session.deliver(QString::fromStdString("vellumtide://auth/callback?code=late&state=" + state));
    ModelHarness::settle();
    settle();
    EXPECT_FALSE(rig.session.waiting());
}

TEST(PageLifetimeTest, SignInScreenDismissedThenCancelled) {
    RecordingDesktop desktop;
    ShellRig rig{};
    auto* view = new SignInView(rig.harness.model(), rig.session);
    view->signInButton()->click();
    ASSERT_TRUE(rig.session.waiting());
    delete view;
    // Cancelling after the delete is the point: whatever the session does to end the attempt now
    // runs with its view already freed.
    rig.session.cancel();
    settle();
    EXPECT_FALSE(rig.session.waiting());
}

TEST(PageLifetimeTest, UpdateButtonGoneBeforeItsFileCheckAnswers) {
    ShellRig rig{};
    ReleaseInfo release;
    release.version = "9.9.9";
    release.url = "https://download.vellumtide.test/v.tar.gz";
    // Each button dies in the statement that builds it, before the event loop turns, so anything
    // its constructor left pending finds it gone. There is no expectation here; a crash or
    // sanitizer report is the failure.
    for (int i = 0; i < 20; ++i) delete new UpdateButton(rig.harness.model(), release);
    ModelHarness::settle();
    settle();
}

TEST(PageLifetimeTest, SwitchingPagesWhileTheDashboardLoads) {
    ShellRig rig{ModelHarness::Options{.service = true, .signedIn = true}};
    // The 50 ms delay keeps the summary on its way while pages change; an immediate answer could
    // land before the first switch.
    rig.harness.service().replyAlways("GET", "/api/extension/summary", FakeReply::delayed(std::chrono::milliseconds(50)));
    std::unique_ptr<MainWindow> window(rig.makeWindow());
    rig.harness.model().setSignedIn(true);
    window->show();
    settle();
    PageArea* area = window->rootView()->mainView()->pageArea();
    for (int round = 0; round < 3; ++round) {
        vt::launch(rig.harness.model().loadDashboard());
        for (SidebarItem item : allSidebarItems) {
            rig.harness.model().setSection(item);
            settle();
        }
    }
    ModelHarness::settle();
    settle();
    EXPECT_NE(area->page(), nullptr);
}

// Each page left just after it spoke keeps what it said under the window a
// while, for a screen reader behind with its events; only the newest of
// each kind stays, so two hundred switches leave no pile for a screen
// reader walking the window to meet.
TEST(PageLifetimeTest, PagesLeftAfterSpeakingKeepOneAnnouncerOfEachKind) {
    ShellRig rig{ModelHarness::Options{.signedIn = true}};
    rig.harness.model().setSignedIn(true);
    std::unique_ptr<MainWindow> window(rig.makeActiveWindow());
    ASSERT_NE(window, nullptr);
    PageArea* area = window->rootView()->mainView()->pageArea();
    QAccessibleInterface* walked = QAccessible::queryAccessibleInterface(window.get());
    ASSERT_NE(walked, nullptr);
    // Direct children only: announcers still inside the current page are not counted, just those
    // handed over to the window.
    const auto kept = [&] { return window->findChildren<Announcer*>(Qt::FindDirectChildrenOnly); };

    QString sessionsLast;
    int switches = 0;
    int walkedAfterOneRound = -1;
    // The limit is tested between rounds, so a round is always finished. With six items, for
    // example, it would stop after 34 rounds and 204 switches.
    for (int round = 0; switches < 200; ++round) {
        for (SidebarItem item : allSidebarItems) {
            rig.harness.model().setSection(item);
            settle();
            ++switches;
            const QString said = QStringLiteral("Said on visit %1.").arg(switches);
            for (Announcer* voice : area->page()->findChildren<Announcer*>()) voice->say(said);
            if (item == SidebarItem::sessions) sessionsLast = said;
        }
        // The second round is the baseline because the page visited last in the first round is
        // left only when the second begins.
        if (round == 1) walkedAfterOneRound = walked->childCount();
    }
    rig.harness.model().setSection(SidebarItem::dashboard);
    settle();

    ASSERT_FALSE(sessionsLast.isEmpty());
    EXPECT_GE(kept().size(), 2) << "the Sessions and Payouts pages spoke";
    EXPECT_LE(kept().size(), 8) << "one of each kind: Sessions, the payout settings, and each earnings page's "
                                   "voice and its \"Trying…\"";
    EXPECT_EQ(walked->childCount(), walkedAfterOneRound) << "switching on leaves nothing more under the window";
    const int lastRound = switches - static_cast<int>(allSidebarItems.size());
    bool sessionsKept = false;
    for (Announcer* voice : kept()) {
        EXPECT_FALSE(voice->isVisible());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(voice);
        ASSERT_NE(iface, nullptr);
        const QString text = iface->text(QAccessible::Name);
        // Field 3 of "Said on visit 203." is "203.", and chopping the full stop gives 203. Any
        // text of another shape gives 0 and fails the check below.
        const int visit = text.section(QLatin1Char(' '), 3, 3).chopped(1).toInt();
        EXPECT_GT(visit, lastRound) << "kept is the newest of its kind: " << text.toStdString();
        sessionsKept = sessionsKept || text == sessionsLast;
    }
    EXPECT_TRUE(sessionsKept) << "the Sessions page's last words are still there to read";
}

}  // namespace
}  // namespace vt::test
