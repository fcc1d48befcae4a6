// The main window without a mouse: Tab walks the toolbar's button, the
// sidebar and then the page from top to bottom, every stop shows that it has the focus, and a screen
// reader's action on a sidebar item switches to its page.
#include "ShellTestSupport.h"

#include "app/screens/ScreenShots.h"
#include "app/support/ModelSeed.h"

#include "app/model/DrivenTask.h"
#include "earnings/EarningsPage.h"
#include "earnings/PayoutSettingsCard.h"
#include "earnings/PayoutsView.h"
#include "shell/BalanceFooter.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "shell/Sidebar.h"
#include "shell/SidebarButton.h"
#include "theme/Appearance.h"
#include "theme/Brand.h"
#include "theme/FocusRing.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/LinkButton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace vt::test {
namespace {

class KeyboardAccess : public ::testing::Test {
protected:
    void SetUp() override {
        window.reset(rig.makeActiveWindow());
        ASSERT_NE(window, nullptr);
    }
    AppModel& model() { return rig.harness.model(); }
    Sidebar* sidebar() { return window->rootView()->mainView()->sidebar(); }
    QWidget* page() { return window->rootView()->mainView()->pageArea(); }

    // Presses Tab (or Shift+Tab) where the keyboard is and returns where the focus went.
    QWidget* tab(bool back = false) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        settle();
        return QApplication::focusWidget();
    }

    RecordingDesktop desktop;
    ShellRig rig{ModelHarness::Options{.demo = true}};
    std::unique_ptr<MainWindow> window;
};

TEST_F(KeyboardAccess, sidebarItemsArePageTabsWhoseOneActionSwitchesThePage) {
    const auto& buttons = sidebar()->buttons();
    ASSERT_EQ(buttons.size(), 6u);
    auto selectedCount = [&] {
        int n = 0;
        for (SidebarButton* b : buttons) n += QAccessible::queryAccessibleInterface(b)->state().selected ? 1 : 0;
        return n;
    };
    for (SidebarButton* button : buttons) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a->actionInterface(), nullptr);
        EXPECT_EQ(a->role(), QAccessible::PageTab);
        EXPECT_EQ(a->text(QAccessible::Name), button->text());
        EXPECT_EQ(a->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        EXPECT_FALSE(a->state().checkable) << "the section is the one selection";
    }
    for (SidebarItem item : {SidebarItem::uploads, SidebarItem::payouts, SidebarItem::payouts, SidebarItem::dashboard}) {
        SidebarButton* button = sidebar()->button(item);
        QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        settle();
        EXPECT_EQ(model().section(), item);
        EXPECT_EQ(selectedCount(), 1);
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(sidebar()->button(item))->state().selected);
    }
}

// A stop's position on screen, for comparing reading order.
QPoint topLeft(QWidget* w) {
    return w->mapToGlobal(QPoint(0, 0));
}

TEST_F(KeyboardAccess, tabGoesThroughTheSidebarThenTheDashboardTopToBottomAndShowsEachStop) {
    seed::signedInWithDashboard(model());
    model().setSection(SidebarItem::dashboard);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), window.get()) << "an opened window leaves no control under Space";
    auto* dashboard = page()->findChild<EarningsPage*>();
    ASSERT_NE(dashboard, nullptr);

    std::vector<QWidget*> stops;
    for (QWidget* w = tab(); w && (stops.empty() || w != stops.front()); w = tab()) {
        ASSERT_LT(stops.size(), 100u) << "Tab never comes back round";
        stops.push_back(w);
    }
    ASSERT_GT(stops.size(), 8u);

    // The toolbar's sidebar button first, then the sidebar: its six pages
    // in order, then its other controls, the balance card last.
    EXPECT_EQ(stops[0], static_cast<QWidget*>(window->sidebarButton()));
    const auto& buttons = sidebar()->buttons();
    for (size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(stops[i + 1], buttons[i]) << "stop " << i + 1;
    size_t firstPageStop = 1;
    while (firstPageStop < stops.size() && sidebar()->isAncestorOf(stops[firstPageStop])) ++firstPageStop;
    ASSERT_GT(firstPageStop, 1u);
    EXPECT_EQ(stops[firstPageStop - 1], sidebar()->balanceFooter()) << "the balance card is reached by Tab";
    for (size_t i = firstPageStop; i < stops.size(); ++i)
        EXPECT_TRUE(dashboard->isAncestorOf(stops[i])) << "stop " << i << " is outside sidebar and page";

    // Then the page from the header's Refresh to the footer's link, top to
    // bottom and, within a row, leading to trailing.
    ASSERT_LT(firstPageStop, stops.size());
    EXPECT_EQ(stops[firstPageStop], dashboard->refreshButton());
    auto* last = qobject_cast<LinkButton*>(stops.back());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(), "Open your full dashboard");
    for (size_t i = firstPageStop + 1; i < stops.size(); ++i) {
        const QPoint before = topLeft(stops[i - 1]), now = topLeft(stops[i]);
        const bool sameRow = std::abs(now.y() - before.y()) < stops[i - 1]->height() / 2;
        EXPECT_TRUE(sameRow ? now.x() > before.x() : now.y() > before.y())
            << "stop " << i << " (" << stops[i]->metaObject()->className() << ") is above or before stop " << i - 1;
    }

    // Every stop shows that it has the focus: its pixels change with it.
    for (QWidget* stop : stops) {
        if (qobject_cast<QLineEdit*>(stop)) continue;  // the caret shows it
        stop->setFocus(Qt::TabFocusReason);
        settle();
        const QImage focused = stop->grab().toImage();
        stop->clearFocus();
        settle();
        EXPECT_NE(focused, stop->grab().toImage()) << stop->metaObject()->className() << " shows no focus";
    }

    // For review: the window with the keyboard on a sidebar item and on a tile.
    auto* tile = *std::find_if(stops.begin(), stops.end(), [](QWidget* w) { return w->inherits("vt::StatTile"); });
    for (const bool dark : {false, true}) {
        Appearance::instance().setScheme(dark ? Appearance::Scheme::Dark : Appearance::Scheme::Light);
        const std::vector<std::pair<QWidget*, QString>> shots{
            {static_cast<QWidget*>(sidebar()->button(SidebarItem::uploads)), QStringLiteral("sidebar")},
            {tile, QStringLiteral("tile")},
            {static_cast<QWidget*>(window->sidebarButton()), QStringLiteral("toolbar")},
            {static_cast<QWidget*>(sidebar()->balanceFooter()), QStringLiteral("balance")}};
        for (const auto& [stop, where] : shots) {
            stop->setFocus(Qt::TabFocusReason);
            settle();
            window->grab().save(screensDir() + QStringLiteral("/keyboard-focus-%1-%2.png").arg(where, dark ? "dark" : "light"));
        }
    }
    Appearance::instance().setScheme(Appearance::Scheme::Light);

    // Shift+Tab walks back the same way.
    stops.back()->setFocus(Qt::TabFocusReason);
    for (size_t i = stops.size() - 1; i-- > 0;) EXPECT_EQ(tab(true), stops[i]) << "back to stop " << i;
}

// Tab reaches the sessions table, and the row the keyboard is on carries the
// ring across its cells; a click into the table draws none.
TEST_F(KeyboardAccess, theSessionsTableShowsTheKeyboardsRow) {
    model().setRows(seed::rowsInEveryState());
    model().setSection(SidebarItem::sessions);
    settle();
    auto* table = page()->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    sidebar()->button(SidebarItem::sources)->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 40 && QApplication::focusWidget() != table; ++i) tab();
    ASSERT_EQ(QApplication::focusWidget(), table);
    const int row = table->currentIndex().row();
    ASSERT_GE(row, 0) << "the keyboard starts on a row";
    const QRect cells = table->visualRect(table->model()->index(row, 0));
    const QPoint top(table->viewport()->width() / 2, cells.top());
    EXPECT_EQ(table->viewport()->grab().toImage().pixelColor(top), Brand::ink.color());
    for (const bool dark : {false, true}) {
        Appearance::instance().setScheme(dark ? Appearance::Scheme::Dark : Appearance::Scheme::Light);
        settle();
        window->grab().save(screensDir() + QStringLiteral("/keyboard-focus-sessions-%1.png").arg(dark ? "dark" : "light"));
    }
    Appearance::instance().setScheme(Appearance::Scheme::Light);

    table->clearFocus();
    table->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_NE(table->viewport()->grab().toImage().pixelColor(top), Brand::ink.color());
}

// The payout name edited and saved from the keyboard: the focus waits in the
// field while the name is sent (Save is disabled meanwhile) and then goes
// back to Change, which opened the editor, with its ring; the page stays
// where it was instead of scrolling to the link at its foot. Cancel does
// the same.
TEST_F(KeyboardAccess, savingThePayoutNameGivesTheFocusBackToChange) {
    model().setSection(SidebarItem::payouts);
    settle();
    auto* view = page()->findChild<PayoutsView*>();
    ASSERT_NE(view, nullptr);
    auto drive = [&](const std::function<bool()>& done) {
        return ModelHarness::waitUntil([&] {
            settle();
            if (done()) return true;
            if (rig.harness.clock().waiting() > 0) rig.harness.clock().advance(std::chrono::milliseconds(10));
            return false;
        });
    };
    ASSERT_TRUE(drive([&] { return view->settingsCard() != nullptr && view->settingsCard()->isVisible(); }));
    PayoutSettingsCard* card = view->settingsCard();
    ASSERT_FALSE(card->editorShown()) << "the demo account has a name";
    auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    scroll->ensureWidgetVisible(card->changeButton());
    settle();
    const int scrolled = scroll->verticalScrollBar()->value();
    // The offscreen platform lets the window go inactive while the page loads.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "cancel");
        card->changeButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card->changeButton(), Qt::Key_Space);
        settle();
        ASSERT_TRUE(card->editorShown());
        EXPECT_EQ(QApplication::focusWidget(), card->nameField()) << "Change hands the focus to the field";
        card->nameField()->selectAll();
        QTest::keyClicks(card->nameField(), save ? QStringLiteral("Grace Hopper") : QStringLiteral("Nobody"));
        QAbstractButton* button = save ? static_cast<QAbstractButton*>(card->saveButton()) : card->cancelButton();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        settle();
        if (save) {
            if (model().savingPayoutSettings()) {
                EXPECT_FALSE(card->saveButton()->isEnabled());
                EXPECT_EQ(QApplication::focusWidget(), card->nameField()) << "the focus waits in the field";
            }
            ASSERT_TRUE(drive([&] { return !model().savingPayoutSettings() && !card->editorShown(); }));
        }
        ASSERT_FALSE(card->editorShown());
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused, card->changeButton()) << (focused ? focused->metaObject()->className() : "nothing");
        EXPECT_TRUE(FocusRing::shows(card->changeButton()));
        EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled) << "the page stays where it was";
    }
    EXPECT_EQ(card->savedName()->text(), QStringLiteral("Grace Hopper"));
}

}  // namespace
}  // namespace vt::test
