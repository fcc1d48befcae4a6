// Where the focus rests after actions that replace, hide or disable what is
// around it, driven by real key events on the real window: Refresh on every
// page, "See all" and the Go menu, signing in again, and the real file
// chooser taking a typed ZIP path after a row was selected. After each, a
// named control that shows has the focus and Tab moves it on; no control
// without a name takes the focus; the sign-out question opens on Cancel.
#include "ShellTestSupport.h"

#include "app/model/DrivenTask.h"
#include "app/screens/ScreenShots.h"
#include "app/support/ModelSeed.h"
#include "chats/DropZone.h"
#include "chats/UploadChatsView.h"
#include "earnings/EarningsPage.h"
#include "earnings/PayoutSettingsCard.h"
#include "earnings/PayoutsView.h"
#include "platform/SystemDesktopIntegration.h"
#include "sessions/SessionInspector.h"
#include "sessions/SessionsView.h"
#include "shell/BalanceFooter.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "shell/SettingsWindow.h"
#include "shell/Sidebar.h"
#include "shell/SidebarButton.h"
#include "shell/SignInView.h"
#include "theme/Appearance.h"
#include "theme/BrandButton.h"
#include "theme/FocusRing.h"
#include "theme/LinkButton.h"
#include "theme/ReadingOrder.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vt::test {
namespace {

namespace fs = std::filesystem;

QString nameOf(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

std::string describe(QWidget* widget) {
    if (!widget) return "nothing";
    return std::string(widget->metaObject()->className()) + " \"" + nameOf(widget).toStdString() + "\" " +
           widget->objectName().toStdString();
}

// The focusable widgets of `window` that show and have no name.
std::vector<std::string> unnamedStops(QWidget* window) {
    std::vector<std::string> out;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow() || widget->focusPolicy() == Qt::NoFocus) continue;
        if (nameOf(widget).isEmpty()) out.push_back(describe(widget));
    }
    return out;
}

class FocusRest : public MainWindowTest {
protected:
    QWidget* page() { return window->rootView()->mainView()->pageArea()->page(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Through the window, as the window system delivers keys.
        QTest::keyClick(window->windowHandle(), key, modifiers);
        settle();
    }
    // A click on the sidebar's item for `item`, which shows that page.
    void click(SidebarItem item) {
        SidebarButton* button = window->rootView()->mainView()->sidebar()->button(item);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settle();
        ASSERT_EQ(model().section(), item);
    }
    // On the Sessions page, Down in the table chooses a row.
    void chooseARowByKeyboard() {
        settle();
        auto* sessions = qobject_cast<SessionsView*>(page());
        ASSERT_NE(sessions, nullptr);
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return sessions->table()->model()->rowCount() > 0; }));
        ASSERT_NO_FATAL_FAILURE(focusByKeyboard(sessions->table()));
        press(Qt::Key_Down);
        ASSERT_FALSE(model().sessionSelection().empty());
    }
    // The window is active, a named control that shows has the focus, and
    // Tab moves the focus to another such control.
    void expectFocusThatTabMoves(const std::string& where) {
        SCOPED_TRACE(where);
        EXPECT_TRUE(window->isActiveWindow());
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "nothing has the focus";
        EXPECT_EQ(focused->window(), window.get());
        EXPECT_TRUE(focused->isVisible()) << describe(focused);
        EXPECT_FALSE(nameOf(focused).isEmpty()) << describe(focused);
        press(Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        ASSERT_NE(next, nullptr) << "Tab left nothing focused";
        EXPECT_NE(next, focused) << "Tab moved nothing from " << describe(focused);
        EXPECT_TRUE(next->isVisible()) << describe(next);
        EXPECT_FALSE(nameOf(next).isEmpty()) << describe(next);
    }
};

ModelHarness::Options withService() {
    ModelHarness::Options options;
    options.service = true;
    options.signedIn = true;
    return options;
}

TEST_F(FocusRest, refreshKeepsTheFocusOnEveryPage) {
    ASSERT_NO_FATAL_FAILURE(open(withService(), SidebarItem::dashboard));
    for (const SidebarItem section :
         {SidebarItem::dashboard, SidebarItem::sessions, SidebarItem::submissions, SidebarItem::payouts}) {
        model().setSection(section);
        settle();
        const std::string name = describe(page());
        const auto idle = [&] {
            if (auto* earnings = qobject_cast<EarningsPage*>(page())) return !earnings->refreshing();
            return !model().scanning();
        };
        ASSERT_TRUE(ModelHarness::waitUntil(idle)) << name;
        settle();
        auto* refresh = page()->findChild<BrandButton*>(QStringLiteral("refresh"));
        ASSERT_NE(refresh, nullptr) << name;
        // Twice in a row.
        for (int round = 0; round < 2; ++round) {
            ASSERT_NO_FATAL_FAILURE(focusByKeyboard(refresh));
            press(Qt::Key_Space);
            EXPECT_EQ(QApplication::focusWidget(), refresh) << name << " while it loads: " << describe(QApplication::focusWidget());
            EXPECT_TRUE(FocusRing::shows(refresh)) << name << ": its ring shows meanwhile";
            ASSERT_TRUE(ModelHarness::waitUntil(idle)) << name;
            awaitFocusOn(refresh);
            EXPECT_EQ(QApplication::focusWidget(), refresh) << name << ": " << describe(QApplication::focusWidget());
            expectFocusThatTabMoves(name);
        }
    }
}

TEST_F(FocusRest, seeAllAndTheGoMenuTakeTheFocusToTheNewPagesFirstControl) {
    ASSERT_NO_FATAL_FAILURE(open(withService(), SidebarItem::dashboard));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(finishDriven(rig->harness, model().loadDashboard()));
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return page()->findChild<LinkButton*>(QStringLiteral("seeAll")); }));
        settle();
        auto* seeAll = page()->findChild<LinkButton*>(QStringLiteral("seeAll"));
        ASSERT_NO_FATAL_FAILURE(focusByKeyboard(seeAll));
        press(Qt::Key_Space);
        ASSERT_EQ(model().section(), SidebarItem::submissions);
        QWidget* first = ReadingOrder::tabStops(page()).value(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), first) << describe(QApplication::focusWidget());
        expectFocusThatTabMoves("after See all");

        // Back by the Go menu's shortcut, pressed from inside the page.
        ASSERT_TRUE(page()->isAncestorOf(QApplication::focusWidget()));
        press(Qt::Key_1, Qt::ControlModifier);
        ASSERT_EQ(model().section(), SidebarItem::dashboard);
        first = ReadingOrder::tabStops(page()).value(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), first) << describe(QApplication::focusWidget());
        expectFocusThatTabMoves("after the Go menu");
    }
}

TEST_F(FocusRest, signingInAgainFocusesThePagesFirstControl) {
    ASSERT_NO_FATAL_FAILURE(open(ModelHarness::Options{.demo = true}, SidebarItem::dashboard));
    for (int round = 0; round < 2; ++round) {
        ModelHarness::run(model().signOut());
        settle();
        ASSERT_FALSE(model().signedIn());
        SignInView* signIn = window->rootView()->signInView();
        ASSERT_NE(signIn, nullptr);
        ASSERT_NO_FATAL_FAILURE(focusByKeyboard(signIn->signInButton()));
        press(Qt::Key_Space);
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return model().signedIn(); }));
        awaitFocus([&](QWidget* now) {
            return now && window->rootView()->mainView() && now == ReadingOrder::tabStops(page()).value(0);
        });
        ASSERT_NE(window->rootView()->mainView(), nullptr);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused && page()->isAncestorOf(focused)) << describe(focused);
        EXPECT_EQ(focused, ReadingOrder::tabStops(page()).value(0));
        expectFocusThatTabMoves("after signing in");
    }
}

// While no control has the focus (the window holds it after launch), the
// Go menu's shortcuts take it to the new page's first control, with its
// ring, rather than leaving it on the window; a page changed while another
// window is in front leaves that window its focus, and the new page's first
// control has it when the main window is active again.
TEST_F(FocusRest, withNoControlFocusedTheGoShortcutsFocusTheNewPagesFirstControl) {
    ASSERT_NO_FATAL_FAILURE(open(ModelHarness::Options{.demo = true}, SidebarItem::dashboard));
    ASSERT_EQ(QApplication::focusWidget(), window.get()) << "the window holds the focus at launch";
    const struct {
        Qt::Key key;
        SidebarItem item;
    } cases[] = {
        {Qt::Key_2, SidebarItem::sessions},    {Qt::Key_3, SidebarItem::uploads},
        {Qt::Key_4, SidebarItem::submissions}, {Qt::Key_5, SidebarItem::payouts},
        {Qt::Key_1, SidebarItem::dashboard},
    };
    for (const auto& c : cases) {
        const std::string name = "Ctrl+" + QKeySequence(c.key).toString().toStdString();
        SCOPED_TRACE(name);
        // Back to the state of launch.
        window->setFocus(Qt::OtherFocusReason);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), window.get());
        press(c.key, Qt::ControlModifier);
        ASSERT_EQ(model().section(), c.item);
        QWidget* first = ReadingOrder::tabStops(page()).value(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), first) << describe(QApplication::focusWidget());
        EXPECT_TRUE(FocusRing::shows(first)) << describe(first);
        expectFocusThatTabMoves(name);
    }

    window->setFocus(Qt::OtherFocusReason);
    settle();
    SettingsWindow settings(model(), rig->commands, [] { return false; });
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    settle();
    QWidget* inSettings = QApplication::focusWidget();
    model().setSection(SidebarItem::sessions);
    settle();
    EXPECT_TRUE(settings.isActiveWindow()) << "the window in front stays in front";
    EXPECT_EQ(QApplication::focusWidget(), inSettings) << describe(QApplication::focusWidget());
    settings.hide();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), ReadingOrder::tabStops(page()).value(0))
        << describe(QApplication::focusWidget());
}

// Going to the page shown already (the Dashboard at launch), by Ctrl+1 or
// the Go menu's item, takes the keyboard into it as Ctrl+2 to 6 do.
TEST_F(FocusRest, goingToThePageShownAlreadyFocusesItsFirstControl) {
    ASSERT_NO_FATAL_FAILURE(open(ModelHarness::Options{.demo = true}, SidebarItem::dashboard));
    ASSERT_EQ(QApplication::focusWidget(), window.get()) << "the window holds the focus at launch";
    press(Qt::Key_1, Qt::ControlModifier);
    QWidget* first = ReadingOrder::tabStops(page()).value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), first) << describe(QApplication::focusWidget());
    EXPECT_TRUE(FocusRing::shows(first));
    expectFocusThatTabMoves("after Ctrl+1");

    window->setFocus(Qt::OtherFocusReason);
    settle();
    window->goActions().front()->trigger();
    settle();
    ASSERT_EQ(model().section(), SidebarItem::dashboard);
    EXPECT_EQ(QApplication::focusWidget(), first) << describe(QApplication::focusWidget());
    EXPECT_TRUE(FocusRing::shows(first));

    // From a control of the page, the Go command leaves the focus where it is.
    press(Qt::Key_Tab);
    QWidget* second = QApplication::focusWidget();
    ASSERT_NE(second, first);
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), second) << describe(QApplication::focusWidget());
}

// A click on a sidebar item takes the focus into the new page as a click
// does, without the keyboard's ring: from no control (as at launch), and
// from a control the keyboard had reached.
TEST_F(FocusRest, aClickOnASidebarItemBringsTheFocusWithoutARing) {
    ASSERT_NO_FATAL_FAILURE(open(ModelHarness::Options{.demo = true}, SidebarItem::dashboard));
    for (const SidebarItem item : {SidebarItem::payouts, SidebarItem::sessions, SidebarItem::submissions}) {
        SCOPED_TRACE(static_cast<int>(item));
        window->setFocus(Qt::OtherFocusReason);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), window.get());
        ASSERT_NO_FATAL_FAILURE(click(item));
        QWidget* first = ReadingOrder::tabStops(page()).value(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), first) << describe(QApplication::focusWidget());
        EXPECT_FALSE(FocusRing::shows(first)) << "a click drew the ring on " << describe(first);
    }

    ASSERT_NO_FATAL_FAILURE(focusByKeyboard(ReadingOrder::tabStops(page()).value(0)));
    ASSERT_NO_FATAL_FAILURE(click(SidebarItem::dashboard));
    QWidget* first = ReadingOrder::tabStops(page()).value(0);
    EXPECT_EQ(QApplication::focusWidget(), first) << describe(QApplication::focusWidget());
    EXPECT_FALSE(FocusRing::shows(first)) << "a click drew the ring on " << describe(first);
    // The next key brings the ring.
    press(Qt::Key_Tab);
    EXPECT_TRUE(FocusRing::shows(QApplication::focusWidget())) << describe(QApplication::focusWidget());
}

// The page a click opened, gone to again by its shortcut: the focus stays
// on the control the click brought it to, and now shows its ring; the Go
// menu's item clicked brings none.
TEST_F(FocusRest, theShortcutOfThePageAClickOpenedShowsTheRingWhereTheFocusIs) {
    ASSERT_NO_FATAL_FAILURE(open(ModelHarness::Options{.demo = true}, SidebarItem::payouts));
    const struct {
        SidebarItem item;
        Qt::Key key;
    } cases[] = {{SidebarItem::dashboard, Qt::Key_1}, {SidebarItem::sessions, Qt::Key_2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.item));
        ASSERT_NO_FATAL_FAILURE(click(c.item));
        QWidget* first = ReadingOrder::tabStops(page()).value(0);
        ASSERT_EQ(QApplication::focusWidget(), first) << describe(QApplication::focusWidget());
        ASSERT_FALSE(FocusRing::shows(first));
        QAction* go = window->goActions().at(static_cast<size_t>(c.key - Qt::Key_1));
        go->trigger();  // as the menu's item clicked: the pointer was last
        settle();
        EXPECT_FALSE(FocusRing::shows(QApplication::focusWidget())) << "the menu clicked";
        press(c.key, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), first) << describe(QApplication::focusWidget());
        EXPECT_TRUE(FocusRing::shows(first)) << "the shortcut shows where the focus is";
    }
}

// The ring follows the last input: after a click on a sidebar item (the
// new page's first control focused with no ring), a page change by its
// shortcut brings the next page's first control into focus with its ring,
// in either appearance; a click after that brings none again.
TEST_F(FocusRest, aKeyboardPageChangeAfterAClickBringsTheRing) {
    ASSERT_NO_FATAL_FAILURE(open(ModelHarness::Options{.demo = true}, SidebarItem::dashboard));
    const auto expectFirst = [&](bool ring, const std::string& what) {
        SCOPED_TRACE(what);
        QWidget* first = ReadingOrder::tabStops(page()).value(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), first) << describe(QApplication::focusWidget());
        EXPECT_EQ(FocusRing::shows(first), ring) << describe(first);
    };
    const struct {
        SidebarItem clicked;
        Qt::Key key;
        SidebarItem reached;
    } changes[] = {{SidebarItem::payouts, Qt::Key_4, SidebarItem::submissions},
                   {SidebarItem::sessions, Qt::Key_5, SidebarItem::payouts},
                   {SidebarItem::submissions, Qt::Key_1, SidebarItem::dashboard}};
    const char* suffixes[] = {"light", "dark", "light"};
    int at = 0;
    for (const auto& change : changes) {
        SCOPED_TRACE(static_cast<int>(change.clicked));
        ASSERT_NO_FATAL_FAILURE(focusByKeyboard(ReadingOrder::tabStops(page()).value(0)));
        ASSERT_NO_FATAL_FAILURE(click(change.clicked));
        ASSERT_NO_FATAL_FAILURE(expectFirst(false, "after the click"));
        const Appearance::Scheme scheme = at == 1 ? Appearance::Scheme::Dark : Appearance::Scheme::Light;
        Appearance::instance().setScheme(scheme);
        press(change.key, Qt::ControlModifier);
        ASSERT_EQ(model().section(), change.reached);
        ASSERT_NO_FATAL_FAILURE(expectFirst(true, "after the shortcut"));
        // For review: the ring on the first control the shortcut reached
        // (grabbed alone: a button draws its ring in its own coordinates).
        const QString name = screensDir() + QStringLiteral("/ring-after-click-then-key-") + QLatin1String(suffixes[at]);
        window->grab().save(name + QStringLiteral(".png"));
        QApplication::focusWidget()->grab().save(name + QStringLiteral("-control.png"));
        Appearance::instance().setScheme(Appearance::Scheme::Light);
        settle();
        ++at;
    }
    ASSERT_NO_FATAL_FAILURE(click(SidebarItem::sources));
    ASSERT_NO_FATAL_FAILURE(expectFirst(false, "a click after the keys"));
}

// A page change by its shortcut moves the focus once: from where it was
// (a control of the page, the Sessions table on a row, or the window at
// launch) straight to the new page's first control. Nothing has it in
// between (the page area, the old page's next control, a control of the
// new page's first build). (What a screen reader is told of it: the AT-SPI
// test of held objects.)
TEST_F(FocusRest, aPageChangeMovesTheFocusOnce) {
    ASSERT_NO_FATAL_FAILURE(open(ModelHarness::Options{.demo = true}, SidebarItem::sessions));
    model().setRows(seed::rowsInEveryState(rig->harness.home() / ".claude"));
    std::vector<QWidget*> moves;
    const QMetaObject::Connection watch = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
        moves.push_back(now);
    });
    const auto stop = qScopeGuard([&] { QObject::disconnect(watch); });
    const auto expectOneMove = [&](const std::string& what) {
        SCOPED_TRACE(what);
        QWidget* first = ReadingOrder::tabStops(page()).value(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), first) << describe(QApplication::focusWidget());
        std::vector<std::string> path;
        for (QWidget* widget : moves) path.push_back(describe(widget));
        EXPECT_EQ(path, std::vector<std::string>{describe(first)}) << "the focus went through others";
    };

    // From the table on a row, then from each page's first control, then from no control.
    auto* sessions = qobject_cast<SessionsView*>(page());
    ASSERT_NE(sessions, nullptr);
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return sessions->table()->model()->rowCount() > 0; }));
    ASSERT_NO_FATAL_FAILURE(focusByKeyboard(sessions->table()));
    press(Qt::Key_Down);
    for (const Qt::Key key : {Qt::Key_5, Qt::Key_4, Qt::Key_3, Qt::Key_6, Qt::Key_1, Qt::Key_2}) {
        moves.clear();
        press(key, Qt::ControlModifier);
        expectOneMove("Ctrl+" + QKeySequence(key).toString().toStdString());
    }
    window->setFocus(Qt::OtherFocusReason);
    settle();
    moves.clear();
    press(Qt::Key_5, Qt::ControlModifier);
    expectOneMove("Ctrl+5 from no control");
}

// Signing out by File ▸ Sign Out… and in again while no control has the
// focus (the window holds it after launch) focuses the first control of
// what is shown next: the sign-in screen, then the page.
TEST_F(FocusRest, withNoControlFocusedSigningOutAndInFocusesTheFirstControl) {
    ASSERT_NO_FATAL_FAILURE(open(ModelHarness::Options{.demo = true}, SidebarItem::dashboard));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        window->setFocus(Qt::OtherFocusReason);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), window.get()) << "the window holds the focus, as at launch";
        window->signOutAction()->trigger();
        auto* box = window->findChild<QMessageBox*>();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        settle();
        // From Cancel to Sign Out, and pressed, by keys.
        for (int i = 0; i < 4; ++i) {
            auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
            if (button && button->text() != QStringLiteral("Cancel")) break;
            QTest::keyClick(box->windowHandle(), Qt::Key_Tab);
            settle();
        }
        auto* confirm = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_NE(confirm, nullptr);
        ASSERT_NE(confirm->text(), QStringLiteral("Cancel"));
        QTest::keyClick(box->windowHandle(), Qt::Key_Space);
        ASSERT_TRUE(ModelHarness::waitUntil([&] {
            settle();
            return !model().signedIn();
        }));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
        SignInView* signIn = window->rootView()->signInView();
        ASSERT_NE(signIn, nullptr);
        QWidget* first = ReadingOrder::tabStops(signIn).value(0);
        ASSERT_NE(first, nullptr);
        // Its one control: Tab has nowhere else to go.
        EXPECT_EQ(QApplication::focusWidget(), first) << describe(QApplication::focusWidget());

        // Signed in (as when the browser's answer arrives) while the window
        // holds the focus.
        window->setFocus(Qt::OtherFocusReason);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), window.get());
        signIn->signInButton()->click();
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return model().signedIn(); }));
        settle();
        first = ReadingOrder::tabStops(page()).value(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), first) << describe(QApplication::focusWidget());
        EXPECT_TRUE(FocusRing::shows(first));
        expectFocusThatTabMoves("after signing in");
    }
}

TEST_F(FocusRest, theChooserTakingAZipAfterASelectedRowGivesTheFocusBack) {
    VT_REQUIRE_REAL_FIXTURES();
    // The real chooser, its name field and its completer.
    ASSERT_NO_FATAL_FAILURE(open(withService(), SidebarItem::sessions));
    model().setRows(seed::rowsInEveryState(rig->harness.home() / ".claude"));
    const fs::path zip = rig->harness.home() / "Downloads/chatgpt-export.zip";
    writeChatGptExport(zip);
    for (int round = 0; round < 2; ++round) {
        model().setSection(SidebarItem::sessions);
        ASSERT_NO_FATAL_FAILURE(chooseARowByKeyboard());
        press(Qt::Key_3, Qt::ControlModifier);
        auto* chats = qobject_cast<UploadChatsView*>(page());
        ASSERT_NE(chats, nullptr);
        if (model().chatPlatform() != "chatgpt") model().setChatPlatform("chatgpt");
        settle();
        BrandButton* choose = chats->dropZone()->chooseButton();
        ASSERT_NO_FATAL_FAILURE(focusByKeyboard(choose));
        press(Qt::Key_Space);
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, QString::fromStdString(zip.string()));
        // Return lands while the name's completer is open, as when a person
        // types: the popup is what the widgets' activation trips over.
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return name->completer() && name->completer()->popup()->isVisible(); }));
        QTest::keyClick(name->completer()->popup(), Qt::Key_Return);
        settle();
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return !model().chatReading() && !model().chatRows().empty(); }))
            << model().chatError().value_or(QString()).toStdString();
        awaitFocus([&](QWidget* now) { return window->isActiveWindow() && now == choose; });
        EXPECT_TRUE(window->isActiveWindow()) << "the window has its activation back";
        EXPECT_EQ(QApplication::focusWidget(), choose) << describe(QApplication::focusWidget());
        EXPECT_TRUE(unnamedStops(window.get()).empty()) << ::testing::PrintToString(unnamedStops(window.get()));
        expectFocusThatTabMoves("after the chooser");
        model().clearChatExport();
        settle();
    }
}

TEST_F(FocusRest, theNameEditorLeavesNoUnnamedControlToFocus) {
    ASSERT_NO_FATAL_FAILURE(open(withService(), SidebarItem::payouts));
    auto* payouts = qobject_cast<PayoutsView*>(page());
    ASSERT_NE(payouts, nullptr);
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return model().payouts() && !payouts->refreshing(); }));
    settle();
    for (int round = 0; round < 2; ++round) {
        PayoutSettingsCard* card = payouts->settingsCard();
        ASSERT_NE(card, nullptr);
        ASSERT_NO_FATAL_FAILURE(focusByKeyboard(card->changeButton()));
        press(Qt::Key_Space);
        ASSERT_TRUE(card->editorShown());
        EXPECT_TRUE(card->nameField()->hasFocus());
        // The overview reloads under the open editor.
        ASSERT_TRUE(finishDriven(rig->harness, model().loadPayouts()));
        settle();
        EXPECT_TRUE(card->nameField()->hasFocus()) << describe(QApplication::focusWidget());
        EXPECT_TRUE(unnamedStops(window.get()).empty()) << ::testing::PrintToString(unnamedStops(window.get()));
        if (!card->cancelButton()->isVisible()) break;
        card->cancelButton()->click();
        settle();
    }
}

TEST_F(FocusRest, theSignOutQuestionOpensOnCancelFromEveryPath) {
    ASSERT_NO_FATAL_FAILURE(open(ModelHarness::Options{.demo = true}, SidebarItem::dashboard));
    SettingsWindow settings(model(), rig->commands, [] { return false; });
    const struct {
        const char* name;
        std::function<QMessageBox*()> ask;
    } paths[] = {
        {"File ▸ Sign Out…",
         [&] {
             window->activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
             window->signOutAction()->trigger();
             return window->findChild<QMessageBox*>();
         }},
        {"Settings ▸ Sign out",
         [&] {
             settings.show();
             settings.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&settings));
             settings.accountButton()->click();
             return settings.signOutConfirmation();
         }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        for (int round = 0; round < 2; ++round) {
            QMessageBox* box = path.ask();
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(box));
            awaitFocus([&](QWidget* now) { return now && box->isAncestorOf(now); });
            auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            ASSERT_NE(focused, nullptr) << describe(QApplication::focusWidget());
            EXPECT_EQ(focused->text(), QStringLiteral("Cancel"));
            EXPECT_EQ(box->defaultButton(), focused);
            // Return, as if pressed once more after choosing the menu item.
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            settle();
            EXPECT_TRUE(model().signedIn());
        }
    }
}

// One row chosen alone opens the inspector beside the table; Tab then goes
// round the whole window, through the page, the inspector and the sidebar,
// and never bounces between two stops.
TEST_F(FocusRest, tabGoesRoundTheWindowWithTheInspectorOpen) {
    const struct {
        const char* name;
        bool compact;
        QSize size;
    } layouts[] = {{"the full sidebar", false, MainWindow::defaultSize},
                   {"the compact sidebar", true, MainWindow::defaultSize},
                   {"the smallest window", false, QSize(1, 1)}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        ASSERT_NO_FATAL_FAILURE(open(withService(), SidebarItem::sessions));
        rig->compact.setCompact(layout.compact);
        window->resize(layout.size);
        seed::signedInWithDashboard(model());
        model().setRows(seed::rowsInEveryState(rig->harness.home() / ".claude"));
        ASSERT_NO_FATAL_FAILURE(chooseARowByKeyboard());
        auto* sessions = qobject_cast<SessionsView*>(page());
        ASSERT_EQ(model().sessionSelection().size(), 1u);
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return sessions->inspector()->isVisible(); }));
        settle();

        std::vector<QWidget*> visited;
        for (int presses = 0; presses < 40; ++presses) {
            press(Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr) << "after " << presses + 1 << " presses";
            visited.push_back(focused);
        }
        std::vector<QWidget*> distinct;
        for (QWidget* widget : visited)
            if (std::find(distinct.begin(), distinct.end(), widget) == distinct.end()) distinct.push_back(widget);
        std::vector<std::string> names;
        for (QWidget* widget : distinct) names.push_back(describe(widget));
        SCOPED_TRACE(::testing::PrintToString(names));
        // Once round, then the same round again.
        const size_t round = distinct.size();
        ASSERT_LT(round, visited.size()) << "never came back round in 40 presses";
        for (size_t i = round; i < visited.size(); ++i)
            EXPECT_EQ(visited[i], visited[i - round]) << "press " << i + 1 << ": " << describe(visited[i]);
        const auto visits = [&](QWidget* widget) {
            return widget && std::find(distinct.begin(), distinct.end(), widget) != distinct.end();
        };
        EXPECT_TRUE(visits(sessions->table()));
        EXPECT_TRUE(visits(sessions->searchField()));
        EXPECT_TRUE(visits(sessions->findChild<QWidget*>(QStringLiteral("closeDetails"))));
        EXPECT_TRUE(visits(sessions->findChild<QWidget*>(QStringLiteral("inspectorShowInFolder"))));
        // The compact sidebar has no balance card.
        if (!layout.compact) {
            EXPECT_TRUE(visits(window->rootView()->mainView()->sidebar()->balanceFooter()));
        }
        window.reset();
        rig.reset();
    }
}

// For review: a Refresh pressed from the keyboard, waiting for its load with
// the focus on it (drawn as disabled, with its ring), and the sign-out
// question on Cancel.
TEST_F(FocusRest, screens) {
    auto& appearance = Appearance::instance();
    const Appearance::Scheme before = appearance.scheme();
    for (const auto& [scheme, suffix] : {std::pair{Appearance::Scheme::Light, "light"}, std::pair{Appearance::Scheme::Dark, "dark"}}) {
        appearance.setScheme(scheme);
        QWidget holder;
        auto* column = new QVBoxLayout(&holder);
        auto* refresh = new BrandButton(QStringLiteral("Refresh"), BrandButton::Kind::Secondary, &holder);
        refresh->setBusy(true);
        refresh->setWaiting(true);
        column->addWidget(refresh, 0, Qt::AlignCenter);
        holder.resize(220, 70);
        holder.show();
        holder.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&holder));
        (void)FocusRing::keyboardFocused(refresh);  // the tracker of focus reasons is on
        refresh->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(refresh->hasFocus());
        holder.grab().save(screensDir() + QStringLiteral("/refresh-waiting-focused-") + QLatin1String(suffix) +
                           QStringLiteral(".png"));
    }
    appearance.setScheme(before);
    ASSERT_NO_FATAL_FAILURE(open(withService(), SidebarItem::dashboard));
    window->signOutAction()->trigger();
    auto* box = window->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    settle();
    grabSettled(*box, box->size()).save(screensDir() + QStringLiteral("/sign-out-question.png"));
    box->reject();
    settle();
}

}  // namespace
}  // namespace vt::test
