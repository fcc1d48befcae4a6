// What a screen reader holds survives what the user does with it (see
// AtspiClient.h): the client keeps the object the bus last reported focused,
// by its path, as Orca does, and asks that same path again after every
// action. Refresh pressed from the keyboard, again and again, is the same
// object throughout, named, busy while its reload runs and heard when it
// ends; and after a page change from it the object the focus lands on is
// the one that stays, also when the new page loads.
#include "AtspiClient.h"
#include "ShellTestSupport.h"

#include "app/model/DrivenTask.h"
#include "app/support/ModelSeed.h"

#include "earnings/EarningsPage.h"
#include "earnings/PayoutsView.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "sessions/SessionsView.h"
#include "shell/SidebarStrings.h"
#include "theme/Announcer.h"
#include "theme/BrandButton.h"
#include "theme/ReadingOrder.h"

#include <QAccessible>
#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <QDBusMessage>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace vt::test {
namespace {

using namespace atspi;

constexpr int stateBusy = 3;      // ATSPI_STATE_BUSY
constexpr int stateFocused = 12;  // ATSPI_STATE_FOCUSED

// The state changes the bridge publishes, as a screen reader receives them.
class StateEvents : public QObject {
    Q_OBJECT
public:
    struct Event {
        QString path;
        QString kind;  // "focused", "busy", "showing"
        int detail = 0;
    };

    explicit StateEvents(QDBusConnection& bus) {
        bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                    this, SLOT(take(QDBusMessage)));
    }

    qsizetype count() const { return events_.size(); }

    bool seen(const QString& path, const QString& kind, int detail, qsizetype from) const {
        for (qsizetype i = from; i < events_.size(); ++i)
            if (events_[i].path == path && events_[i].kind == kind && events_[i].detail == detail) return true;
        return false;
    }

    bool waitFor(const QString& path, const QString& kind, int detail, qsizetype from) {
        return QTest::qWaitFor([&] { return seen(path, kind, detail, from); }, 10000);
    }

    // The path of the last object reported focused after `from`, as a
    // screen reader keeps it; empty when none was.
    QString lastFocused(qsizetype from) const {
        for (qsizetype i = events_.size() - 1; i >= from; --i)
            if (events_[i].kind == QLatin1String("focused") && events_[i].detail == 1) return events_[i].path;
        return {};
    }

    // The paths reported focused after `from`, in order.
    QStringList focusedSince(qsizetype from) const {
        QStringList out;
        for (qsizetype i = from; i < events_.size(); ++i)
            if (events_[i].kind == QLatin1String("focused") && events_[i].detail == 1) out.append(events_[i].path);
        return out;
    }

private slots:
    void take(const QDBusMessage& message) {
        const QVariantList args = message.arguments();
        events_.append({message.path(), args.value(0).toString(), args.value(1).toInt()});
    }

private:
    QList<Event> events_;
};

class HeldObject : public ::testing::Test {
protected:
    // The window on the demo account's dashboard, active, with the bus
    // sending the events asked for.
    void open() {
        ASSERT_NO_FATAL_FAILURE(switchOn(client));
        for (const char* kind : {"object:state-changed:focused", "object:state-changed:busy",
                                 "object:state-changed:showing"})
            ASSERT_TRUE(client.registerEvent(QString::fromLatin1(kind))) << kind;
        events = std::make_unique<StateEvents>(client.bus());
        ASSERT_TRUE(finishDriven(rig.harness, model().loadDashboard()));
        model().setSection(SidebarItem::dashboard);
        window.reset(rig.makeActiveWindow());
        ASSERT_NE(window, nullptr);
        ASSERT_NO_FATAL_FAILURE(settleLoads());
        app = client.application();
        ASSERT_FALSE(app.isEmpty()) << "the application registered with the AT-SPI registry";
        // The bridge learns of the events asked for a moment later: a probe
        // shown and hidden until its "showing" arrives.
        QWidget probe;
        probe.resize(20, 20);
        const QString at = pathOf(QAccessible::queryAccessibleInterface(&probe));
        bool heard = false;
        for (int attempt = 0; attempt < 100 && !heard; ++attempt) {
            const qsizetype from = events->count();
            probe.show();
            QTest::qWait(100);
            heard = events->seen(at, QStringLiteral("showing"), 1, from);
            probe.hide();
        }
        ASSERT_TRUE(heard) << "the bridge sends the events asked for";
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
    }

    AppModel& model() { return rig.harness.model(); }
    QWidget* page() { return window->rootView()->mainView()->pageArea()->page(); }
    BrandButton* refresh() { return page() ? page()->findChild<BrandButton*>(QStringLiteral("refresh")) : nullptr; }

    // Every event the bridge has sent so far has reached the client: a
    // marker inside the window, shown until the client hears it shown (the
    // bus keeps one sender's order). It takes no focus.
    bool allHeard() {
        QWidget marker(window.get());
        marker.resize(4, 4);
        const QString at = pathOf(QAccessible::queryAccessibleInterface(&marker));
        const qsizetype from = events->count();
        marker.show();
        return events->waitFor(at, QStringLiteral("showing"), 1, from);
    }

    // Lets the loads run to their end on the model's clock.
    void settleLoads() {
        ASSERT_TRUE(ModelHarness::waitUntil([&] {
            settle();
            if (rig.harness.clock().waiting() > 0) rig.harness.clock().advance(std::chrono::milliseconds(10));
            return !model().dashboardLoading() && !model().payoutsLoading() && (!refresh() || !refresh()->waiting());
        }));
        settle();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
        settle();
    }

    // What the client holding `path` is told of it.
    void expectRefreshAt(const QString& path, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(client.name(app, path).toStdString(), "Refresh");
        EXPECT_EQ(client.roleName(app, path).toStdString(), "push button");
        EXPECT_TRUE(client.hasState(app, path, stateFocused));
        EXPECT_EQ(path.toStdString(), pathOf(QAccessible::queryAccessibleInterface(refresh())).toStdString())
            << "the object the focus is on";
    }

    // Space on the focused Refresh, `times` times, each reload waited out:
    // the client holding `path` asks it after each step.
    void pressRefresh(const QString& path, int times) {
        for (int time = 0; time < times; ++time) {
            const qsizetype from = events->count();
            press(Qt::Key_Space);
            // The demo dashboard answers at once; Payouts waits on the model's clock.
            if (refresh()->waiting()) {
                expectRefreshAt(path, "while it waits");
                EXPECT_TRUE(client.hasState(app, path, stateBusy));
            }
            EXPECT_TRUE(events->waitFor(path, QStringLiteral("busy"), 1, from)) << "the wait is published";
            ASSERT_NO_FATAL_FAILURE(settleLoads());
            expectRefreshAt(path, "after the wait");
            EXPECT_FALSE(client.hasState(app, path, stateBusy));
            EXPECT_TRUE(events->waitFor(path, QStringLiteral("busy"), 0, from));
            // The end is heard.
            auto* announcer = page()->findChild<Announcer*>();
            ASSERT_NE(announcer, nullptr) << "the page has a voice";
            const QString said = pathOf(QAccessible::queryAccessibleInterface(announcer));
            EXPECT_TRUE(events->waitFor(said, QStringLiteral("showing"), 1, from)) << "the end of the wait is announced";
            EXPECT_EQ(client.name(app, said).toStdString(), "Refreshed");
        }
    }

    RecordingDesktop desktop;
    ShellRig rig{ModelHarness::Options{.demo = true, .demoState = std::string("normal")}};
    Client client;
    std::unique_ptr<StateEvents> events;
    QString app;
    std::unique_ptr<MainWindow> window;
};

TEST_F(HeldObject, theFocusedRefreshStaysTheSameNamedObjectThroughItsWaitsAndAPageChange) {
    if (!inside()) return runInside();
    ASSERT_NO_FATAL_FAILURE(open());

    // Tab to the Dashboard's Refresh: the client takes the focused object.
    qsizetype from = events->count();
    refresh()->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events->lastFocused(from).isEmpty(); }, 10000));
    const QString dashboardRefresh = events->lastFocused(from);
    expectRefreshAt(dashboardRefresh, "on the dashboard");
    ASSERT_NO_FATAL_FAILURE(pressRefresh(dashboardRefresh, 3));

    // Ctrl+5 from it: Payouts, which loads as it shows. The object the
    // focus ends on answers, named, before and after that load.
    int position = 1;
    for (const auto& entry : SidebarStrings::pages) {
        if (entry.item == SidebarItem::payouts) break;
        ++position;
    }
    from = events->count();
    press(static_cast<Qt::Key>(Qt::Key_0 + position), Qt::ControlModifier);
    ASSERT_EQ(model().section(), SidebarItem::payouts);
    ASSERT_NE(qobject_cast<PayoutsView*>(page()), nullptr);
    ASSERT_NO_FATAL_FAILURE(settleLoads());
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    const QString focusedPath = pathOf(QAccessible::queryAccessibleInterface(focused));
    EXPECT_TRUE(QTest::qWaitFor([&] { return events->lastFocused(from) == focusedPath; }, 10000))
        << "the client holds the object the focus is on: " << events->lastFocused(from).toStdString() << " for "
        << focusedPath.toStdString();
    const QString held = events->lastFocused(from);
    EXPECT_FALSE(client.name(app, held).isEmpty()) << "the object held answers with its name";

    // Refresh on Payouts, held across its waits as on the dashboard.
    from = events->count();
    refresh()->setFocus(Qt::TabFocusReason);
    settle();
    const QString payoutsRefresh = focused == refresh() ? held : events->lastFocused(from);
    ASSERT_FALSE(payoutsRefresh.isEmpty());
    expectRefreshAt(payoutsRefresh, "on Payouts");
    ASSERT_NO_FATAL_FAILURE(pressRefresh(payoutsRefresh, 3));
}

// A page change by its shortcut moves the focus once: the client is told
// of one focused object, the new page's first control, named; never of the
// page area (a filler), a button without a name, or a cell of the old
// page's table. From the Sessions table on a row, then on round the pages.
TEST_F(HeldObject, aPageChangeTellsOfOneFocusedObject) {
    if (!inside()) return runInside();
    ASSERT_NO_FATAL_FAILURE(open());
    model().setRows(seed::rowsInEveryState(rig.harness.home() / ".claude"));
    press(Qt::Key_2, Qt::ControlModifier);
    auto* sessions = qobject_cast<SessionsView*>(page());
    ASSERT_NE(sessions, nullptr);
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return sessions->table()->model()->rowCount() > 0; }));
    sessions->table()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    ASSERT_FALSE(model().sessionSelection().empty());
    for (const Qt::Key key : {Qt::Key_5, Qt::Key_4, Qt::Key_3, Qt::Key_6, Qt::Key_1, Qt::Key_2}) {
        const std::string shortcut = "Ctrl+" + QKeySequence(key).toString().toStdString();
        SCOPED_TRACE(shortcut);
        ASSERT_TRUE(allHeard());
        const qsizetype from = events->count();
        press(key, Qt::ControlModifier);
        ASSERT_NO_FATAL_FAILURE(settleLoads());
        QWidget* first = ReadingOrder::tabStops(page()).value(0);
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), first);
        ASSERT_TRUE(allHeard());
        const QString path = pathOf(QAccessible::queryAccessibleInterface(first));
        QStringList told;
        for (const QString& focused : events->focusedSince(from))
            told.append(focused + QStringLiteral(" [") + client.roleName(app, focused) + QStringLiteral(" | ") +
                        client.name(app, focused) + QLatin1Char(']'));
        const QString expected = path + QStringLiteral(" [") + client.roleName(app, path) + QStringLiteral(" | ") +
                                 client.name(app, path) + QLatin1Char(']');
        EXPECT_EQ(told.join(QStringLiteral(", ")).toStdString(), expected.toStdString());
        EXPECT_FALSE(client.name(app, path).isEmpty());
    }
}

}  // namespace
}  // namespace vt::test

#include "HeldObjectAtspiTest.moc"
