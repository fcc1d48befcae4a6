// What a screen reader holds survives what the user does with it (see
// AtspiClient.h): the client keeps the object the bus last reported focused,
// by its path, as Orca does, and asks that same path again after every
// action. Refresh pressed from the keyboard, again and again, is the same
// object throughout, named, busy while its reload runs and heard when it
// ends; and after a page change from it the object the focus lands on is
// the one that stays, also when the new page loads. A threshold changed by
// the arrows, once or twice in a row, moves the focus from chip to chip and
// nowhere else, the chips staying the same objects. Change opens the name
// editor with the field's focus told first, before any text of it.
#include "AtspiClient.h"
#include "ShellTestSupport.h"

#include "app/model/DrivenTask.h"
#include "app/support/ModelSeed.h"

#include "earnings/EarningsPage.h"
#include "earnings/PayoutSettingsCard.h"
#include "earnings/PayoutsView.h"
#include "shell/MainView.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "sessions/SessionsView.h"
#include "shell/SidebarStrings.h"
#include "shell/ToastView.h"
#include "theme/Announcer.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Chip.h"
#include "theme/ErrorNotice.h"
#include "theme/ReadingOrder.h"

#include <QAccessible>
#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLineEdit>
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
        // "focused", "busy", "showing"; "TextChanged", "TextCaretMoved", "TextSelectionChanged";
        // a property changed: "accessible-description"
        QString kind;
        int detail = 0;
        QString text;  // a property's new text, when the event carries one
    };

    explicit StateEvents(QDBusConnection& bus) {
        const QString object = QStringLiteral("org.a11y.atspi.Event.Object");
        bus.connect(QString(), QString(), object, QStringLiteral("StateChanged"), this, SLOT(take(QDBusMessage)));
        for (const char* text : {"TextChanged", "TextCaretMoved", "TextSelectionChanged"})
            bus.connect(QString(), QString(), object, QString::fromLatin1(text), this, SLOT(takeText(QDBusMessage)));
        bus.connect(QString(), QString(), object, QStringLiteral("PropertyChange"), this, SLOT(take(QDBusMessage)));
    }

    qsizetype count() const { return events_.size(); }

    bool seen(const QString& path, const QString& kind, int detail, qsizetype from) const {
        for (qsizetype i = from; i < events_.size(); ++i)
            if (events_[i].path == path && events_[i].kind == kind && events_[i].detail == detail) return true;
        return false;
    }

    // A property change on `path` after `from` that carries `text`.
    bool waitForText(const QString& path, const QString& kind, const QString& text, qsizetype from) {
        return QTest::qWaitFor(
            [&] {
                for (qsizetype i = from; i < events_.size(); ++i)
                    if (events_[i].path == path && events_[i].kind == kind && events_[i].text == text) return true;
                return false;
            },
            10000);
    }

    bool waitFor(const QString& path, const QString& kind, int detail, qsizetype from) {
        return QTest::qWaitFor([&] { return seen(path, kind, detail, from); }, 10000);
    }

    // The kinds of the events on `path` after `from`, in order.
    QStringList on(const QString& path, qsizetype from) const {
        QStringList out;
        for (qsizetype i = from; i < events_.size(); ++i)
            if (events_[i].path == path) out << events_[i].kind + (events_[i].detail ? QStringLiteral(":1") : QString());
        return out;
    }

    // The paths of the objects reported focused after `from`, in order.
    QStringList focusedSince(qsizetype from) const {
        QStringList out;
        for (qsizetype i = from; i < events_.size(); ++i)
            if (events_[i].kind == QLatin1String("focused") && events_[i].detail == 1) out << events_[i].path;
        return out;
    }

    // The path of the last object reported focused after `from`, as a
    // screen reader keeps it; empty when none was.
    QString lastFocused(qsizetype from) const {
        for (qsizetype i = events_.size() - 1; i >= from; --i)
            if (events_[i].kind == QLatin1String("focused") && events_[i].detail == 1) return events_[i].path;
        return {};
    }

private slots:
    void take(const QDBusMessage& message) {
        const QVariantList args = message.arguments();
        events_.append({message.path(), args.value(0).toString(), args.value(1).toInt(),
                        args.value(3).value<QDBusVariant>().variant().toString()});
    }
    void takeText(const QDBusMessage& message) { events_.append({message.path(), message.member(), 0}); }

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
                                 "object:state-changed:showing", "object:text-changed", "object:text-caret-moved",
                                 "object:text-selection-changed", "object:property-change:accessible-description"})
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

    // The window on Payouts, loaded.
    void openPayouts(PayoutsView*& view) {
        ASSERT_NO_FATAL_FAILURE(open());
        goTo(SidebarItem::payouts);
        ASSERT_NO_FATAL_FAILURE(settleLoads());
        view = qobject_cast<PayoutsView*>(page());
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->settingsCard(), nullptr);
    }

    // The shortcut that goes to `item`'s page.
    void goTo(SidebarItem item) {
        int position = 1;
        for (const auto& entry : SidebarStrings::pages) {
            if (entry.item == item) break;
            ++position;
        }
        press(static_cast<Qt::Key>(Qt::Key_0 + position), Qt::ControlModifier);
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_TRUE(keyClickArrived(window->windowHandle(), key, modifiers)) << QKeySequence(key).toString().toStdString();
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
    from = events->count();
    goTo(SidebarItem::payouts);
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

// The threshold row after one arrow, and after two in a row (sent with no
// turn of the event loop between, as a quick second key comes): each change
// is saved and shown in place, so the focus goes from the chip it was on to
// the chip chosen and nowhere else (no rebuilt card parking it on the page
// meanwhile, no object that answers without a name), and the toast of the
// last change is published.
TEST_F(HeldObject, aThresholdChangedByTheArrowsMovesTheFocusOnlyFromChipToChip) {
    if (!inside()) return runInside();
    PayoutsView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPayouts(view));
    const std::vector<Chip*> chips = view->settingsCard()->chips();
    ASSERT_EQ(chips.size(), 3u) << "the demo's $25, $50 and $100";
    QStringList paths;
    for (Chip* chip : chips) paths << pathOf(QAccessible::queryAccessibleInterface(chip));
    auto* toast = window->findChild<ToastView*>();
    ASSERT_NE(toast, nullptr);
    const QString toastPath = pathOf(QAccessible::queryAccessibleInterface(toast));

    const struct {
        const char* name;
        int lefts;
        int to;
    } cases[] = {{"one change", 1, 1}, {"two in a row", 2, 0}, {"two in a row again", 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // From $100, its chip focused.
        chips[2]->click();
        ASSERT_NO_FATAL_FAILURE(settleLoads());
        chips[2]->setFocus(Qt::TabFocusReason);
        settle();
        const qsizetype from = events->count();
        for (int left = 0; left < c.lefts; ++left) QTest::keyClick(window->windowHandle(), Qt::Key_Left);
        ASSERT_NO_FATAL_FAILURE(settleLoads());
        Chip* chosen = chips[static_cast<std::size_t>(c.to)];
        ASSERT_TRUE(QTest::qWaitFor([&] { return chosen->hasFocus() && chosen->selected(); }, 10000))
            << "the focus and the choice on " << chosen->text().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return events->lastFocused(from) == paths[c.to]; }, 10000))
            << "the client holds the chosen chip";
        const QString said = QStringLiteral("Payout threshold set to ") + chosen->text() + QLatin1Char('.');
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.name(app, toastPath) == said; }, 10000))
            << "heard: " << client.name(app, toastPath).toStdString();

        for (const QString& focused : events->focusedSince(from)) {
            EXPECT_TRUE(paths.contains(focused)) << "the focus passed through " << focused.toStdString() << " ("
                                                 << client.roleName(app, focused).toStdString() << ")";
            EXPECT_FALSE(client.name(app, focused).isEmpty()) << "an object without a name: " << focused.toStdString();
        }
        for (qsizetype i = 0; i < paths.size(); ++i) {
            Chip* chip = view->settingsCard()->chips()[static_cast<std::size_t>(i)];
            EXPECT_EQ(chip, chips[static_cast<std::size_t>(i)]) << "the row was rebuilt";
            EXPECT_EQ(pathOf(QAccessible::queryAccessibleInterface(chip)), paths[i]);
            EXPECT_EQ(client.name(app, paths[i]), chip->text());
            EXPECT_EQ(client.roleName(app, paths[i]).toStdString(), "radio button");
        }
        EXPECT_TRUE(client.hasState(app, paths[c.to], stateFocused));
        EXPECT_TRUE(client.hasState(app, paths[c.to], stateChecked));
    }
}

// A button that waits for its own action (a threshold chip whose change is
// saved, a Refresh whose reload runs, a notice's "Trying…") is told busy,
// not only unavailable: in its states, and in words, since screen readers
// say nothing of the busy state: its description says "busy", and the
// change is published, which Orca speaks for the focused control. The end
// of the wait takes both away.
TEST_F(HeldObject, aWaitingButtonIsToldBusyInItsStatesAndInWords) {
    if (!inside()) return runInside();
    PayoutsView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPayouts(view));
    auto* notice = new ErrorNotice(QStringLiteral("Couldn't refresh: offline"), ErrorNotice::tryAgain,
                                   []() -> QCoro::Task<> { co_return; }, view);
    notice->setObjectName(QStringLiteral("probeNotice"));
    notice->show();
    settle();
    const struct {
        const char* name;
        QAbstractButton* button;
    } cases[] = {{"a threshold chip", view->settingsCard()->chips()[1]},
                 {"Refresh", refresh()},
                 {"Trying…", notice->retryButton()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.button->setFocus(Qt::TabFocusReason);
        settle();
        const QString path = pathOf(QAccessible::queryAccessibleInterface(c.button));
        qsizetype from = events->count();
        ASSERT_TRUE(c.button->setProperty("waiting", true));
        settle();
        EXPECT_TRUE(events->waitForText(path, QStringLiteral("accessible-description"), QStringLiteral("busy"), from))
            << "the words are published: " << events->on(path, from).join(u',').toStdString();
        EXPECT_TRUE(events->waitFor(path, QStringLiteral("busy"), 1, from));
        EXPECT_TRUE(client.hasState(app, path, stateBusy));
        EXPECT_EQ(client.description(app, path).toStdString(), "busy");
        EXPECT_TRUE(client.hasState(app, path, stateFocused)) << "the focus waits on it";

        from = events->count();
        ASSERT_TRUE(c.button->setProperty("waiting", false));
        settle();
        EXPECT_TRUE(events->waitFor(path, QStringLiteral("busy"), 0, from));
        EXPECT_FALSE(client.hasState(app, path, stateBusy));
        EXPECT_EQ(client.description(app, path).toStdString(), "");
        EXPECT_TRUE(events->waitForText(path, QStringLiteral("accessible-description"), QString(), from));
    }
}

// Space on Change: the name field is told focused before any text or caret
// event of it. One that came first, Orca takes for the focus change and
// then says nothing of the field, not even its name.
TEST_F(HeldObject, theNameEditorIsToldFocusedBeforeItsText) {
    if (!inside()) return runInside();
    PayoutsView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPayouts(view));
    PayoutSettingsCard* card = view->settingsCard();
    ASSERT_FALSE(card->editorShown()) << "the demo has a saved name";
    const QString field = pathOf(QAccessible::queryAccessibleInterface(card->nameField()));
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        card->changeButton()->setFocus(Qt::TabFocusReason);
        settle();
        const qsizetype from = events->count();
        ASSERT_TRUE(card->changeButton()->hasFocus());
        // The bridge hands keys to the accessibility bus first: they arrive a moment later.
        press(Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->editorShown(); }, 10000));
        ASSERT_TRUE(card->nameField()->hasFocus());
        ASSERT_TRUE(QTest::qWaitFor([&] { return events->lastFocused(from) == field; }, 10000));
        const QStringList told = events->on(field, from);
        const qsizetype focusedAt = told.indexOf(QStringLiteral("focused:1"));
        ASSERT_GE(focusedAt, 0);
        for (qsizetype i = 0; i < focusedAt; ++i)
            EXPECT_FALSE(told[i].startsWith(QStringLiteral("Text"))) << told.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(client.name(app, field).toStdString(), "Name on the gift card");
        EXPECT_EQ(card->nameField()->text(), card->savedName()->text()) << "the field holds the saved name";
        press(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !card->editorShown(); }, 10000));
    }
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
