// The main window without a mouse: Tab walks the sidebar and then the page
// from top to bottom, every stop shows that it has the focus, and a screen
// reader's action on a sidebar item switches to its page.
#include "ShellTestSupport.h"

#include "app/screens/ScreenShots.h"
#include "app/support/ModelSeed.h"

#include "earnings/EarningsPage.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "shell/Sidebar.h"
#include "shell/SidebarButton.h"
#include "theme/Appearance.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/LinkButton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace vt::test {
namespace {

class KeyboardAccess : public ::testing::Test {
protected:
    void SetUp() override {
        window.reset(rig.makeWindow());
        window->resize(MainWindow::defaultSize);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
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

    // The sidebar first: its six pages in order, then its other controls.
    const auto& buttons = sidebar()->buttons();
    for (size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(stops[i], buttons[i]) << "stop " << i;
    size_t firstPageStop = 0;
    while (firstPageStop < stops.size() && sidebar()->isAncestorOf(stops[firstPageStop])) ++firstPageStop;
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
        for (QWidget* stop : {static_cast<QWidget*>(sidebar()->button(SidebarItem::uploads)), tile}) {
            stop->setFocus(Qt::TabFocusReason);
            settle();
            const QString where = stop == tile ? QStringLiteral("tile") : QStringLiteral("sidebar");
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

}  // namespace
}  // namespace vt::test
