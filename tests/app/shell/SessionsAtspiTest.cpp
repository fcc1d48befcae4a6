// The Sessions page as a screen reader on Linux meets it (see
// AtspiClient.h): from the sessions table, Tab and Shift+Tab leave within a
// few presses and reach "Send N", and the bus reports where the focus is;
// every element a user acts on has a name in every state of the page
// (rows listed, the inspector open, each empty state, no matches, an
// estimate error).
#include "AtspiClient.h"
#include "ShellTestSupport.h"

#include "app/support/ModelSeed.h"
#include "sessions/SessionsTableModel.h"
#include "sessions/SessionInspector.h"
#include "sessions/SessionsView.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "shell/Sidebar.h"
#include "shell/SidebarButton.h"
#include "theme/BrandButton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace vt::test {
namespace {

using namespace atspi;

constexpr int stateFocused = 12;  // ATSPI_STATE_FOCUSED
constexpr int stateVisible = 30;  // ATSPI_STATE_VISIBLE
constexpr int stateFocusable = 11;

// AT-SPI roles of elements a user acts on.
const std::set<uint> actedOn{
    7,   // check box
    37,  // page tab
    43,  // push button
    44,  // radio button
    55,  // table
    61,  // text
    62,  // toggle button
    88,  // link
};

uint roleOf(Client& client, const QString& app, const QString& path) {
    const QDBusMessage reply = client.call(app, path, accessibleInterface, QStringLiteral("GetRole"));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().first().toUInt()
               : 0;
}

// The elements under `path` that a user acts on and that have no name,
// as "<role> at <names down to it>". Hidden subtrees are left out, as a
// screen reader leaves them; table cells are the table's, named by their text.
QStringList unnamed(Client& client, const QString& app, const QString& path) {
    QStringList out;
    std::function<void(const QString&, const QString&, int)> walk = [&](const QString& at, const QString& trail,
                                                                         int depth) {
        if (depth > 40 || !client.hasState(app, at, stateVisible)) return;
        const uint role = roleOf(client, app, at);
        const QString name = client.name(app, at).trimmed();
        const QString here = trail + QStringLiteral(" > ") + QString::number(role) + QLatin1Char(':') + name;
        if (name.isEmpty() && (actedOn.contains(role) || client.hasState(app, at, stateFocusable)) && role != 56)
            out << here;
        if (role == 55) return;  // the rows are read through the table
        for (const auto& [service, child] : client.children(app, at)) walk(child, here, depth + 1);
    };
    walk(path, QString(), 0);
    return out;
}

TEST(SessionsAtspi, TabLeavesTheTableForSendAndEveryStateIsNamed) {
    if (!inside()) return runInside();
    Client client;
    ASSERT_NO_FATAL_FAILURE(switchOn(client));

    RecordingDesktop desktop;
    ShellRig rig{ModelHarness::Options{.demo = true, .demoState = std::string("normal")}};
    AppModel& model = rig.harness.model();
    model.setRows(seed::rowsInEveryState(rig.harness.home() / ".claude"));
    model.setSection(SidebarItem::sessions);
    std::unique_ptr<MainWindow> window(rig.makeActiveWindow());
    ASSERT_NE(window, nullptr);
    settle();
    const QString app = client.application();
    ASSERT_FALSE(app.isEmpty()) << "the application registered with the AT-SPI registry";

    auto* view = window->findChild<SessionsView*>();
    ASSERT_NE(view, nullptr);
    QTableView* table = view->table();
    const auto onTheBus = [&](QWidget* widget) {
        return client.hasState(app, pathOf(QAccessible::queryAccessibleInterface(widget)), stateFocused);
    };
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        EXPECT_TRUE(keyClickArrived(target, key, modifiers)) << QKeySequence(key).toString().toStdString();
        settle();
        return QApplication::focusWidget();
    };

    // Into the table from the sidebar, two rows chosen with the keys.
    window->rootView()->mainView()->sidebar()->button(SidebarItem::sessions)->setFocus(Qt::TabFocusReason);
    settle();
    for (int i = 0; i < 30 && QApplication::focusWidget() != table; ++i) press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), table);
    const int ready = view->tableModel()->displayRowOf(3);
    ASSERT_EQ(view->tableModel()->displayRowOf(4), ready + 1);
    for (int row = std::max(0, table->currentIndex().row()); row < ready; ++row) press(Qt::Key_Down, Qt::ControlModifier);
    press(Qt::Key_Space);  // the ready row
    press(Qt::Key_Down, Qt::ShiftModifier);  // and the grown one
    view->presentNow();
    settle();
    EXPECT_EQ(view->sendButton()->text(), QStringLiteral("Send 2"));

    // Shift+Tab leaves at once, for the search field, and runs up the page
    // to Send in a few presses, never through the table again.
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), view->searchField());
    EXPECT_TRUE(QTest::qWaitFor([&] { return onTheBus(view->searchField()); }, 5000)) << "the bus says so";
    int presses = 1;
    while (presses < 8 && QApplication::focusWidget() != view->sendButton()) {
        EXPECT_NE(press(Qt::Key_Backtab, Qt::ShiftModifier), table);
        ++presses;
    }
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(view->sendButton())) << presses << " presses";
    EXPECT_TRUE(QTest::qWaitFor([&] { return onTheBus(view->sendButton()); }, 5000));
    EXPECT_EQ(client.name(app, pathOf(QAccessible::queryAccessibleInterface(view->sendButton()))),
              QStringLiteral("Send 2"));
    // Tab from Send goes back down the same way, into the table.
    for (int i = 0; i < 8 && QApplication::focusWidget() != table; ++i) press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), table);
    // Tab leaves the table at once.
    QWidget* left = press(Qt::Key_Tab);
    ASSERT_NE(left, nullptr);
    EXPECT_NE(left, table);
    EXPECT_TRUE(QTest::qWaitFor([&] { return onTheBus(left); }, 5000));

    // One row chosen (an arrow chooses the row it moves to alone): Tab goes
    // from the table into the inspector, on to "Send to Vellumtide" and its
    // close button.
    table->setFocus(Qt::TabFocusReason);
    settle();
    press(Qt::Key_Up);
    view->presentNow();
    settle();
    ASSERT_TRUE(view->inspectorOpen());
    auto* close = view->findChild<QAbstractButton*>(QStringLiteral("closeDetails"));
    ASSERT_NE(close, nullptr);
    auto* inspectorSend = view->inspector()->findChild<QAbstractButton*>(QStringLiteral("inspectorSend"));
    ASSERT_NE(inspectorSend, nullptr);
    EXPECT_TRUE(view->inspector()->isAncestorOf(press(Qt::Key_Tab))) << "Tab from the table enters the inspector";
    for (int i = 0; i < 5 && QApplication::focusWidget() != inspectorSend; ++i) press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(inspectorSend));
    EXPECT_TRUE(QTest::qWaitFor([&] { return onTheBus(inspectorSend); }, 5000));
    for (int i = 0; i < 5 && QApplication::focusWidget() != close; ++i) press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(close));
    EXPECT_TRUE(QTest::qWaitFor([&] { return onTheBus(close); }, 5000));

    // Names, in every state of the page.
    const QString windowPath = pathOf(QAccessible::queryAccessibleInterface(window.get()));
    struct State {
        const char* what;
        std::function<void()> enter;
    };
    const State states[] = {
        {"rows listed", [&] { model.setSessionSelection({}); }},
        {"the inspector open", [&] { model.setSessionSelection({model.rows()[3].id()}); }},
        {"the inspector open on a row being read", [&] { model.setSessionSelection({model.rows()[0].id()}); }},
        {"no matches",
         [&] {
             model.setSessionSelection({});
             view->setSearch(QStringLiteral("zzz"));
         }},
        {"an estimate error",
         [&] {
             view->setSearch(QString());
             model.setEstimateError(QStringLiteral("Couldn't get estimates from Vellumtide."));
         }},
        {"no sessions", [&] { model.setRows({}); }},
        {"not looking anywhere",
         [&] {
             model.setEnabledSources({});
             ASSERT_TRUE(ModelHarness::waitUntil([&] { return !model.scanning(); }));
         }},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.what);
        state.enter();
        view = window->findChild<SessionsView*>();
        ASSERT_NE(view, nullptr);
        view->presentNow();
        settle();
        const QStringList missing = unnamed(client, app, windowPath);
        EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace
}  // namespace vt::test
