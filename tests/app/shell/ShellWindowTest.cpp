#include "ShellTestSupport.h"

#include "app/support/FullMotion.h"
#include "app/support/ModelSeed.h"
#include "shell/BalanceFooter.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "shell/Sidebar.h"
#include "shell/SidebarButton.h"
#include "shell/SignInView.h"
#include "shell/ToastView.h"
#include "shell/UpdateButton.h"
#include "shell/UpdateNotice.h"
#include "shell/UpdateRequiredAlert.h"
#include "theme/BrandButton.h"
#include "theme/ClampedLabel.h"
#include "theme/Fonts.h"

#include "shell/DemoBanner.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vt::test {
namespace {

class ShellWindowTest : public ::testing::Test {
protected:
    // The window is shown but not waited on to become active, unlike ShellRig::makeActiveWindow,
    // so tests here should not depend on keyboard focus.
    void SetUp() override {
        window.reset(rig.makeWindow());
        window->resize(MainWindow::defaultSize);
        window->show();
        settle();
    }
    AppModel& model() { return rig.harness.model(); }
    // Asked of the root view on each call, because signing out and in changes what the root holds
    // and a kept pointer could outlive its view.
    MainView* mainView() { return window->rootView()->mainView(); }

    // The order of these members matters. The recording desktop is installed before the rig
    // exists, and the window, declared last, is destroyed first, while the model, commands,
    // session and setting it was built with are still alive.
    RecordingDesktop desktop;
    ShellRig rig{ModelHarness::Options{.demo = true}};
    std::unique_ptr<MainWindow> window;
};

TEST_F(ShellWindowTest, GoMenuListsEveryPageWithItsShortcutAndSetsTheSection) {
    const char* titles[] = {"Dashboard", "Sessions", "Upload chats", "Submissions", "Payouts", "Sources"};
    const auto& actions = window->goActions();
    // Must stop the test on a mismatch, because the loop indexes the six titles by the number of
    // actions.
    ASSERT_EQ(actions.size(), 6u);
    for (size_t i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i]->text(), titles[i]);
        // Shortcuts count from one: the action at index 0 has Ctrl+1 and the one at index 5 has
        // Ctrl+6.
        EXPECT_EQ(actions[i]->shortcut().toString(), QString("Ctrl+%1").arg(i + 1));
    }
    // While signed out the items still set the section.
    actions[4]->trigger();
    EXPECT_EQ(model().section(), SidebarItem::payouts);
    EXPECT_EQ(rig.commands.mainWindow, 0) << "a Go item opens no window";
}

TEST_F(ShellWindowTest, MenuShortcutsAndCommands) {
    EXPECT_EQ(window->refreshAction()->shortcut().toString(), "Ctrl+R");
    EXPECT_EQ(window->settingsAction()->shortcut().toString(), "Ctrl+,");
    EXPECT_EQ(window->quitAction()->shortcut().toString(), "Ctrl+Q");
    EXPECT_EQ(window->checkForUpdatesAction()->text(), "Check for Updates…");
    window->settingsAction()->trigger();
    // The rig's commands only count, so triggering Quit does not end the test program.
    window->quitAction()->trigger();
    EXPECT_EQ(rig.commands.settings, 1);
    EXPECT_EQ(rig.commands.quits, 1);
}

TEST_F(ShellWindowTest, RootFollowsSignedInAndSignOutExistsOnlyWhenSignedIn) {
    // Demo mode starts signed in; sign out to see the sign-in screen.
    EXPECT_TRUE(model().signedIn());
    EXPECT_TRUE(window->signOutAction()->isVisible());
    // Changes the model directly and so skips the confirmation that the Sign Out action asks for.
    model().setSignedIn(false);
    settle();
    ASSERT_NE(window->rootView()->signInView(), nullptr);
    EXPECT_FALSE(window->signOutAction()->isVisible());
    EXPECT_FALSE(window->sidebarAction()->isVisible());
    // Demo mode: the button signs in at once and opens no web page.
    window->rootView()->signInView()->signInButton()->click();
    settle();
    EXPECT_TRUE(model().signedIn());
    EXPECT_TRUE(desktop.opened.empty());
    ASSERT_NE(mainView(), nullptr);
    EXPECT_TRUE(window->signOutAction()->isVisible());
    // The second sign-out comes after the button was clicked on the first sign-in screen, so it
    // shows that no busy state carries over to the next one.
    model().setSignedIn(false);
    settle();
    ASSERT_NE(window->rootView()->signInView(), nullptr);
    EXPECT_FALSE(window->rootView()->signInView()->working()) << "a new sign-in screen starts idle";
    EXPECT_FALSE(window->signOutAction()->isVisible());
}

// Collects what Qt prints while it is alive.
class QtWarnings {
public:
    // The message handler belongs to the whole process. The previous one is kept and put back by
    // the destructor, and receives nothing while this object lives.
    QtWarnings() { previous_ = qInstallMessageHandler(&QtWarnings::record); }
    ~QtWarnings() { qInstallMessageHandler(previous_); }
    // The list is static because Qt takes a plain function as handler, with no room for an object
    // pointer. It outlives each instance, so a test clears it before collecting.
    static QStringList& seen() {
        static QStringList lines;
        return lines;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text) {
        // The offscreen platform's own notes are not the screen's doing.
        if (text.startsWith(QStringLiteral("This plugin does not support"))) return;
        // Debug and info lines are dropped; warnings and anything more severe are kept.
        if (type != QtDebugMsg && type != QtInfoMsg) seen().append(text);
    }
    QtMessageHandler previous_ = nullptr;
};

TEST_F(ShellWindowTest, SignInScreenBuildsWithoutWarnings) {
    // Installed after SetUp has built the signed-in window, so only messages from the switch to
    // the sign-in screen are collected.
    QtWarnings warnings;
    QtWarnings::seen().clear();
    model().setSignedIn(false);
    settle();
    ASSERT_NE(window->rootView()->signInView(), nullptr);
    EXPECT_TRUE(QtWarnings::seen().isEmpty()) << QtWarnings::seen().join(QStringLiteral("\n")).toStdString();
}

TEST_F(ShellWindowTest, EachVisitBuildsThePageAnew) {
    model().setSignedIn(true);
    settle();
    PageArea* area = mainView()->pageArea();
    // In the order of allSidebarItems, since one index walks both lists. The names come from Qt's
    // meta-object, which gives a class's own name only if it declares Q_OBJECT; without it the
    // base class would be reported.
    const char* classes[] = {"vt::DashboardView",   "vt::SessionsView", "vt::UploadChatsView",
                             "vt::SubmissionsView", "vt::PayoutsView",  "vt::SourcesView"};
    for (size_t i = 0; i < allSidebarItems.size(); ++i) {
        model().setSection(allSidebarItems[i]);
        settle();
        ASSERT_NE(area->page(), nullptr);
        EXPECT_STREQ(area->page()->metaObject()->className(), classes[i]);
    }
    // A QPointer turns null when its object is deleted, which tells a rebuilt page from one that
    // was kept, even if the new page has the same class.
    QPointer<QWidget> sources = area->page();
    // There is no settle() between the two changes: leaving a section and returning before events
    // run must still give a new page.
    model().setSection(SidebarItem::dashboard);
    model().setSection(SidebarItem::sources);
    settle();
    EXPECT_TRUE(sources.isNull()) << "the old page is deleted";
    EXPECT_NE(area->page(), nullptr);
}

TEST_F(ShellWindowTest, SidebarBadgesSelectionAndBalance) {
    model().setSignedIn(true);
    settle();
    Sidebar* sidebar = mainView()->sidebar();
    sidebar->presentNow();
    EXPECT_FALSE(sidebar->balanceFooter()->isVisible()) << "no summary, no balance card";
    EXPECT_FALSE(sidebar->button(SidebarItem::dashboard)->badge().has_value());

    // The second argument comes out as the dashboard's badge, and having a summary at all is what
    // makes the balance card appear.
    model().setSummary(seed::summary(1250, 3));
    settle();
    EXPECT_EQ(sidebar->button(SidebarItem::dashboard)->badgeText(), "3");
    EXPECT_TRUE(sidebar->balanceFooter()->isVisible());

    sidebar->button(SidebarItem::sources)->click();
    settle();
    EXPECT_EQ(model().section(), SidebarItem::sources);
    EXPECT_TRUE(sidebar->button(SidebarItem::sources)->selected());
    EXPECT_FALSE(sidebar->button(SidebarItem::dashboard)->selected());
    // The balance card opens the dashboard.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // Only a release is sent, with no press before it, so the card has to act on the release.
    // sendEvent delivers at once, which is why the section can be checked without settling.
    QApplication::sendEvent(sidebar->balanceFooter(), &release);
    EXPECT_EQ(model().section(), SidebarItem::dashboard);
}

TEST_F(ShellWindowTest, CompactSidebarIsStoredAndCapsBadges) {
    model().setSignedIn(true);
    std::vector<SessionRow> rows;
    // Each row gets its own path, so that the 150 sessions are distinct.
    for (int i = 0; i < 150; ++i)
        rows.push_back(seed::row("/home/ann/.claude/projects/p/" + std::to_string(i) + ".jsonl",
                                 SessionRow::State::ready(), seed::eligibleEstimate(100, 200)));
    model().setRows(rows);
    settle();
    // The expected badge is taken from the model instead of being fixed at 150; the test only
    // needs a count above 99 for the compact cap to show.
    const int ready = static_cast<int>(model().ready().count);
    ASSERT_GT(ready, 99) << "seeded rows should count as ready";
    mainView()->sidebar()->presentNow();
    EXPECT_EQ(mainView()->sidebar()->button(SidebarItem::sessions)->badgeText(), QString::number(ready));
    EXPECT_EQ(window->sidebarAction()->text(), "Collapse sidebar");
    EXPECT_EQ(window->sidebarAction()->toolTip(), "Collapse the sidebar to icons");

    window->sidebarAction()->trigger();
    settle();
    // Fetched after the toggle, as collapsing may replace what the main view holds.
    Sidebar* sidebar = mainView()->sidebar();
    ASSERT_TRUE(sidebar->compact());
    EXPECT_EQ(sidebar->width(), Sidebar::compactWidth);
    EXPECT_EQ(sidebar->button(SidebarItem::sessions)->badgeText(), "99+");
    EXPECT_EQ(sidebar->button(SidebarItem::sessions)->toolTip(), "Sessions");
    // The compact sidebar has no card at all, whereas the full one without a summary has a card
    // that is hidden.
    EXPECT_EQ(sidebar->balanceFooter(), nullptr);
    EXPECT_EQ(window->sidebarAction()->text(), "Show sidebar");
    EXPECT_EQ(window->sidebarAction()->toolTip(), "Show the sidebar");
    // Writes the setting out first, because the next line reads the file through a new object, as
    // a relaunch would.
    rig.compact.flush();
    EXPECT_TRUE(SidebarCompactSetting(rig.compact.file()).compact()) << "kept across a relaunch";
}

TEST_F(ShellWindowTest, UpdateRequiredAlertShowsTheServiceWordsAndClearsOnDismissal) {
    // The markup is there on purpose: shown as plain text, the tags stay visible as typed instead
    // of making the word bold.
    const QString words = "This version of Vellumtide is no longer supported. <b>Update</b> to continue.";
    model().setUpdateRequired(words);
    settle();
    QMessageBox* box = window->updateRequiredAlert()->box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Update Vellumtide");
    // The title heads the body as well, for desktops that show no title bar
    // on a modal dialog; the service's words follow as plain text.
    EXPECT_EQ(box->text(), "Update Vellumtide");
    EXPECT_EQ(box->informativeText(), words);
    // The label is found by the object name Qt gives it, so that the format of the service's words
    // is checked on the widget that draws them, apart from the box's own text format.
    auto* shownWords = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(shownWords, nullptr);
    EXPECT_EQ(shownWords->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(model().updateRequired(), words) << "presenting never writes the property";

    // Buttons are matched by their text because QMessageBox orders them by the platform's
    // convention, so an index would not be reliable.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Later") button->click();
    settle();
    EXPECT_EQ(model().updateRequired(), std::nullopt);
    EXPECT_TRUE(desktop.opened.empty());

    // A new refusal after a dismissal must bring the alert up again. The box is fetched anew, as
    // the earlier one may be gone.
    model().setUpdateRequired(QStringLiteral("Too old."));
    settle();
    box = window->updateRequiredAlert()->box();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Download the latest version") button->click();
    settle();
    EXPECT_EQ(model().updateRequired(), std::nullopt);
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0], UpdateRequiredAlert::downloadAddress(model().setup().serviceOrigin));
    EXPECT_TRUE(desktop.opened[0].endsWith("/download"));
}

TEST_F(ShellWindowTest, ToastFloatsOverTheFootOfThePageAndDemoBannerStays) {
    model().setSignedIn(true);
    settle();
    PageArea* area = mainView()->pageArea();
    ASSERT_NE(area->demoBanner(), nullptr);
    model().show(QStringLiteral("Sent 3 sessions"), QStringLiteral("checkmark.circle.fill"));
    settle();
    ToastView* toast = area->toastView();
    ASSERT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->toast().message, "Sent 3 sessions");
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. In an area 700
    // high, a toast whose last row is 647 leaves 700 - 647 - 1 = 52 rows below it.
    EXPECT_EQ(area->height() - toast->geometry().bottom() - 1, 52);
    // One pixel of tolerance covers the halves lost to integer division when a width is odd.
    EXPECT_NEAR(toast->geometry().center().x(), area->width() / 2, 1);
    for (SidebarItem item : allSidebarItems) {
        model().setSection(item);
        settle();
        EXPECT_TRUE(area->demoBanner()->isVisible());
    }
    model().setToast(std::nullopt);
    settle();
    // The same view is still valid here: clearing the toast hides it and does not delete it.
    EXPECT_FALSE(toast->isVisible());
}

// Service errors reach toasts with the server's words: a long one wraps
// inside the page instead of running off both sides.
TEST_F(ShellWindowTest, ALongToastWrapsInsideThePageAndFades) {
    model().setSignedIn(true);
    settle();
    PageArea* area = mainView()->pageArea();
    const QString message =
        QStringLiteral("Couldn't send 3 sessions. The service answered: the upload window for this account is "
                       "closed while a review of earlier submissions finishes; please try again in a few minutes.");
    // Guards the test itself: a message cut short later could fit on one line and make the
    // wrapping checks meaningless.
    ASSERT_GE(message.size(), 170);
    model().show(message, QStringLiteral("exclamationmark.triangle.fill"));
    settle();
    ToastView* toast = area->toastView();
    ASSERT_TRUE(toast->isVisible());
    const QRect box = toast->geometry();
    EXPECT_GE(box.left(), 0);
    // right() is the last column inside the rectangle, so the largest allowed value is the width
    // minus one.
    EXPECT_LE(box.right(), area->width() - 1);
    EXPECT_LE(box.width(), ToastView::maximumToastWidth);
    EXPECT_GT(box.height(), 2 * QFontMetrics(Fonts::font(13, Fonts::medium)).height()) << "the text wraps";
    EXPECT_NEAR(box.center().x(), area->width() / 2, 1);
    EXPECT_EQ(area->height() - box.bottom() - 1, 52) << "still floating over the demo banner";
    EXPECT_DOUBLE_EQ(toast->opacity(), 1.0);

    // In a narrow window it narrows with the page.
    window->resize(640, window->height());
    settle();
    EXPECT_GE(toast->geometry().left(), 0);
    EXPECT_LE(toast->geometry().right(), area->width() - 1);

    // With motion it comes in and leaves fading: part-drawn on the way.
    model().setToast(std::nullopt);
    settle();
    ASSERT_FALSE(toast->isVisible());
    // Until here the toast appeared and vanished within settle(). From this line to the end of the
    // test the fades really run, so the checks wait for a state instead of settling.
    FullMotion motion;
    model().show(QStringLiteral("Sent 3 sessions"), QStringLiteral("checkmark.circle.fill"));
    // Catches the toast partway, with both ends of the range left out so that a jump from 0 to 1
    // does not pass. Calling settle() first could let the fade run on before it is sampled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast->opacity() > 0.05 && toast->opacity() < 0.95; }, test::kMotionLimitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast->opacity() == 1.0; }, test::kMotionLimitMs));
    model().setToast(std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast->opacity() > 0.05 && toast->opacity() < 0.95; }, test::kMotionLimitMs));
    // A new message while the old one leaves turns it back.
    model().show(QStringLiteral("Sent 1 session"), QStringLiteral("checkmark.circle.fill"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast->opacity() == 1.0; }, test::kMotionLimitMs));
    // The interrupted fade-out must not hide the toast when the new message has brought it back to
    // full opacity.
    EXPECT_TRUE(toast->isVisible());
    model().setToast(std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toast->isVisible(); }, test::kMotionLimitMs));
}

TEST_F(ShellWindowTest, CompactCellsStandTwoApartAndEachTakesItsOwnClicks) {
    model().setSignedIn(true);
    // One ready session gives the Sessions cell a badge, so the room for badges is in use when the
    // spacing and the clicks are checked.
    model().setRows({seed::row("/home/ann/.claude/projects/p/a.jsonl", SessionRow::State::ready(),
                               seed::eligibleEstimate(100, 200))});
    settle();
    window->sidebarAction()->trigger();
    settle();
    Sidebar* sidebar = mainView()->sidebar();
    mainView()->sidebar()->presentNow();
    ASSERT_TRUE(sidebar->compact());
    SidebarButton* dashboard = sidebar->button(SidebarItem::dashboard);
    SidebarButton* sessions = sidebar->button(SidebarItem::sessions);
    SidebarButton* uploads = sidebar->button(SidebarItem::uploads);
    ASSERT_EQ(sessions->badgeText(), "1");
    EXPECT_EQ(sessions->y() - dashboard->y(), SidebarButton::compactCellHeight + 2);
    EXPECT_EQ(uploads->y() - sessions->y(), SidebarButton::compactCellHeight + 2);

    // The last pixel row of the Dashboard cell lies under the Sessions
    // button's badge room: a click there still opens the Dashboard.
    model().setSection(SidebarItem::payouts);
    settle();
    // The cell starts below the button's badge room, so its last row is y + room + cell height -
    // 1. With y 0, a room of 6 and a cell of 36, that is row 41, while the Sessions button already
    // starts at 36 + 2 = 38, so the two overlap there.
    const QPoint dashboardFoot(sidebar->width() / 2 - 10,
                               dashboard->y() + SidebarButton::compactBadgeRoom + SidebarButton::compactCellHeight - 1);
    QWidget* hit = sidebar->childAt(dashboardFoot);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit, dashboard);
    // The point is in sidebar coordinates, while mouseClick expects those of the widget it clicks.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(sidebar, dashboardFoot));
    settle();
    EXPECT_EQ(model().section(), SidebarItem::dashboard);
    window->sidebarAction()->trigger();
    settle();
}

TEST_F(ShellWindowTest, UpdateNoticeFollowsTheReleaseAndThePhase) {
    model().setSignedIn(true);
    settle();
    EXPECT_EQ(mainView()->sidebar()->updateNotice(), nullptr);
    ReleaseInfo release;
    release.version = "1.4.0";
    release.url = "https://download.vellumtide.test/vellumtide-1.4.0.tar.gz";
    release.notes = "Faster scans";
    model().setAvailableUpdate(release);
    settle();
    UpdateNotice* notice = mainView()->sidebar()->updateNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->versionText(), "Version 1.4.0: Faster scans");
    auto* versionLine = notice->findChild<ClampedLabel*>(QStringLiteral("versionLine"));
    ASSERT_NE(versionLine, nullptr);
    // At a width of 200 the short notes fit on one line, so nothing is cut.
    EXPECT_EQ(versionLine->lines(200), QStringList{"Version 1.4.0: Faster scans"});
    UpdateButton* button = notice->updateButton();
    EXPECT_EQ(button->face(), 0);
    // The button is read without settling after each phase, so it has to follow the model at once.
    // Face 0 is shown with no phase, 1 while downloading and 2 while installing.
    model().setUpdatePhase(UpdateInstaller::Phase::downloading(0.999));
    EXPECT_EQ(button->face(), 1);
    EXPECT_EQ(button->progressText(), "Downloading… 99%");
    model().setUpdatePhase(UpdateInstaller::Phase::installing());
    EXPECT_EQ(button->face(), 2);
    model().setUpdatePhase(std::nullopt);
    EXPECT_EQ(button->face(), 0);

    window->sidebarAction()->trigger();
    settle();
    // Collapsing gives the notice another form, so the pointer is taken again before its compact
    // button is used.
    notice = mainView()->sidebar()->updateNotice();
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(notice->compactButton(), nullptr);
    EXPECT_EQ(notice->compactButton()->toolTip(), "Update available: Vellumtide 1.4.0. Click to update now.");
    // A download at 0 already counts as running: the button is disabled before any progress is
    // made.
    model().setUpdatePhase(UpdateInstaller::Phase::downloading(0));
    EXPECT_FALSE(notice->compactButton()->isEnabled());
    EXPECT_EQ(notice->compactButton()->property("symbol").toString(), "hourglass");
    model().setUpdatePhase(std::nullopt);
    model().setAvailableUpdate(std::nullopt);
    settle();
    EXPECT_EQ(mainView()->sidebar()->updateNotice(), nullptr);
    window->sidebarAction()->trigger();
    settle();
}

TEST_F(ShellWindowTest, LongReleaseNotesEndTheirThirdLineWithAnEllipsis) {
    model().setSignedIn(true);
    ReleaseInfo release;
    release.version = "1.4.0";
    release.url = "https://download.vellumtide.test/vellumtide-1.4.0.tar.gz";
    release.notes = "Faster scans of large session folders, steadier uploads on slow connections, clearer "
                    "errors when the service is busy, and a reworked payouts page with history.";
    model().setAvailableUpdate(release);
    settle();
    UpdateNotice* notice = mainView()->sidebar()->updateNotice();
    ASSERT_NE(notice, nullptr);
    auto* versionLine = notice->findChild<ClampedLabel*>(QStringLiteral("versionLine"));
    ASSERT_NE(versionLine, nullptr);
    // Wrapped at the width the layout gave the label, which is why the test settles first.
    const QStringList lines = versionLine->lines(versionLine->width());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
    // The label must be exactly as tall as its clamped text needs, so the third line is neither
    // clipped nor followed by empty space.
    EXPECT_EQ(versionLine->height(), versionLine->heightForWidth(versionLine->width()));
    model().setAvailableUpdate(std::nullopt);
    settle();
}

TEST_F(ShellWindowTest, SignOutAsksFirstAndOnlySignOutSignsOut) {
    ASSERT_TRUE(model().signedIn());
    // Opens the confirmation, checks its wording and clicks the named button. A failed ASSERT
    // leaves only this lambda, so the checks after the call still run.
    auto answer = [this](const QString& button) {
        window->signOutAction()->trigger();
        settle();
        // Finds a message box anywhere below the window, so the box of an earlier answer has to be
        // gone by the next call; the settling at the end gives its deletion time to run.
        auto* box = window->findChild<QMessageBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Sign out of Vellumtide on this computer?");
        EXPECT_EQ(box->informativeText(),
                  "You can sign in again any time. Sessions you've already sent stay on Vellumtide.");
        for (QAbstractButton* candidate : box->buttons())
            if (candidate->text() == button) candidate->click();
        settle();
        // The harness settles between two rounds of widget events, so that a change the click
        // causes in the model reaches the screen before the caller looks.
        ModelHarness::settle();
        settle();
    };
    // Cancel goes first, because a confirmed sign-out would leave no signed-in state to keep.
    answer("Cancel");
    EXPECT_TRUE(model().signedIn());
    answer("Sign Out");
    EXPECT_FALSE(model().signedIn());
    EXPECT_NE(window->rootView()->signInView(), nullptr);
}

}  // namespace
}  // namespace vt::test
