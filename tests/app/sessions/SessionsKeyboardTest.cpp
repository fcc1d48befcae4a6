// The Sessions page from the keyboard alone: the table is one Tab stop
// (Tab and Shift+Tab leave it, arrows move and extend within it, Ctrl+Space
// toggles a row), no hidden control ever takes the focus, sessions are
// chosen and sent with Tab, arrows and Space, and the focus stays on the
// control that acted. Also: "Last active" never reads as a future time
// after rows change.
#include "sessions/SessionsView.h"

#include "SessionsTestSupport.h"
#include "app/support/ModelHarness.h"
#include "app/support/ModelSeed.h"
#include "app/support/SaidLog.h"
#include "model/AppModel.h"
#include "sessions/SessionInspector.h"
#include "sessions/SessionsTableModel.h"
#include "support/FakeUploads.h"
#include "theme/Announcer.h"
#include "theme/BrandButton.h"
#include "theme/Chip.h"
#include "theme/FocusRing.h"
#include "theme/PageHeader.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::ModelHarness;
using test::Said;
using test::fixedNow;
using State = SessionRow::State;
using Kind = SessionRow::State::Kind;

void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

SessionRow rowAt(const std::string& name, State state = State::ready(), int minutesAgo = 0) {
    SessionRow row = test::seed::row("/home/ann/.codex/sessions/" + name + ".jsonl", std::move(state),
                                     test::seed::eligibleEstimate(100, 300), SessionSource::codex);
    row.session.modified = fixedNow - std::chrono::minutes(minutesAgo);
    return row;
}

// The page as its own window, shown and active, so that keys go where the focus is.
std::unique_ptr<SessionsView> activeView(AppModel& model) {
    auto view = std::make_unique<SessionsView>(model);
    view->setNow([] { return fixedNow; });
    view->resize(1180, 720);
    view->show();
    view->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->presentNow();
    settle();
    return view;
}

QWidget* press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    EXPECT_NE(target, nullptr) << "a key pressed with nothing focused";
    if (!target) return nullptr;
    QTest::keyClick(target, key, modifiers);
    settle();
    return QApplication::focusWidget();
}

// Tabs (or Shift+Tabs) until `target` has the focus; the number of
// presses, or -1 when it never came within `limit`.
int tabTo(QWidget* target, bool back = false, int limit = 30) {
    for (int presses = 1; presses <= limit; ++presses) {
        if (press(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier) == target)
            return presses;
    }
    return -1;
}

std::vector<int> selectedRows(const SessionsView& view) {
    std::vector<int> out;
    for (const QModelIndex& index : view.table()->selectionModel()->selectedRows()) out.push_back(index.row());
    std::sort(out.begin(), out.end());
    return out;
}

QString describe(const QWidget* widget) {
    if (!widget) return QStringLiteral("nothing");
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName() +
           QLatin1Char(' ') + widget->accessibleName();
}

// The elements under `root` that assistive technology is told hold the
// focus, as "role name", depth first; a table's cells are its own to tell.
QStringList focusedElements(QWidget* root) {
    QStringList out;
    std::function<void(QAccessibleInterface*, int)> visit = [&](QAccessibleInterface* iface, int depth) {
        if (!iface || depth > 60 || iface->state().invisible) return;
        if (iface->state().focused)
            out << QString::number(iface->role(), 16) + QLatin1Char(' ') + iface->text(QAccessible::Name);
        if (iface->role() == QAccessible::Table) return;
        for (int i = 0; i < iface->childCount(); ++i) visit(iface->child(i), depth + 1);
    };
    visit(QAccessible::queryAccessibleInterface(root), 0);
    return out;
}

// The table on row 0 with the focus, nothing selected: where each case starts.
void focusTableOnFirstRow(SessionsView& view) {
    view.table()->selectionModel()->clearSelection();
    view.table()->setCurrentIndex(QModelIndex());
    view.searchField()->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_EQ(tabTo(view.table(), false, 1), 1) << "Tab from the search field enters the table";
    view.table()->selectionModel()->setCurrentIndex(view.tableModel()->index(0, 0), QItemSelectionModel::NoUpdate);
    settle();
}

TEST(SessionsKeyboard, TheTableIsOneTabStopAndKeysMoveAndChooseWithinIt) {
    ModelHarness h;
    std::vector<SessionRow> rows;
    for (int i = 0; i < 6; ++i) rows.push_back(rowAt("s" + std::to_string(i), State::ready(), i));
    h->setRows(rows);
    auto view = activeView(h.model());
    QTableView* table = view->table();

    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    struct Case {
        const char* what;
        std::vector<Key> keys;
        bool staysInTable;
        std::vector<int> selected;  // display rows, when the focus stays
        int current;
    };
    const Case cases[] = {
        {"Tab leaves", {{Qt::Key_Tab, Qt::NoModifier}}, false, {}, 0},
        {"Shift+Tab leaves", {{Qt::Key_Backtab, Qt::ShiftModifier}}, false, {}, 0},
        {"Ctrl+Tab leaves", {{Qt::Key_Tab, Qt::ControlModifier}}, false, {}, 0},
        {"Ctrl+Shift+Tab leaves", {{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}}, false, {}, 0},
        {"Down moves and chooses", {{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}}, true, {2}, 2},
        {"Up moves back", {{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}, {Qt::Key_Up, Qt::NoModifier}},
         true, {1}, 1},
        {"Shift+Down extends",
         {{Qt::Key_Space, Qt::NoModifier}, {Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Down, Qt::ShiftModifier}},
         true, {0, 1, 2}, 2},
        {"Ctrl+Space toggles rows in and out",
         {{Qt::Key_Space, Qt::NoModifier},
          {Qt::Key_Down, Qt::ControlModifier},
          {Qt::Key_Down, Qt::ControlModifier},
          {Qt::Key_Space, Qt::ControlModifier},
          {Qt::Key_Down, Qt::ControlModifier},
          {Qt::Key_Space, Qt::ControlModifier},
          {Qt::Key_Space, Qt::ControlModifier}},
         true, {0, 2}, 3},
        {"Ctrl+A chooses every row", {{Qt::Key_A, Qt::ControlModifier}}, true, {0, 1, 2, 3, 4, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(focusTableOnFirstRow(*view));
        ASSERT_EQ(QApplication::focusWidget(), table);
        for (const Key& key : c.keys) press(key.key, key.modifiers);
        if (!c.staysInTable) {
            QWidget* now = QApplication::focusWidget();
            EXPECT_NE(now, table) << "the focus left the table";
            EXPECT_NE(now, nullptr);
            EXPECT_FALSE(now && table->isAncestorOf(now));
            EXPECT_TRUE(selectedRows(*view).empty()) << "leaving chooses nothing";
            EXPECT_EQ(table->currentIndex().row(), 0) << "leaving keeps the keyboard's row";
            continue;
        }
        EXPECT_EQ(QApplication::focusWidget(), table);
        EXPECT_EQ(selectedRows(*view), c.selected);
        EXPECT_EQ(table->currentIndex().row(), c.current);
        std::set<fs::path> chosen;
        for (int r : c.selected) chosen.insert(view->tableModel()->row(r).id());
        EXPECT_EQ(h->sessionSelection(), chosen) << "the keys' choice is the model's";
    }

    // Shift+Tab from the table lands on the search field; Tab runs on to
    // controls after it and round to Send in a few presses.
    ASSERT_NO_FATAL_FAILURE(focusTableOnFirstRow(*view));
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), view->searchField());
    ASSERT_NO_FATAL_FAILURE(focusTableOnFirstRow(*view));
    press(Qt::Key_Space);
    press(Qt::Key_Down, Qt::ShiftModifier);
    view->presentNow();
    ASSERT_EQ(view->sendButton()->text(), QStringLiteral("Send 2"));
    const int presses = tabTo(view->sendButton(), false, 8);
    EXPECT_GT(presses, 0) << "Tab from the table reaches Send";
}

// With the inspector open on a session still being read ("Checking…"),
// every stop of Tab round the page is a control the user can see, and the
// inspector's own buttons are among them.
TEST(SessionsKeyboard, EveryTabStopIsAVisibleControlWithTheInspectorOpen) {
    ModelHarness h;
    h->setRows({rowAt("reading", State::reading()), rowAt("ready"), rowAt("flagged", State::flagged({"x"}))});
    for (const int inspected : {0, 1}) {
        SCOPED_TRACE(inspected == 0 ? "a row being read" : "a ready row");
        h->setSessionSelection({});
        auto view = activeView(h.model());
        // A click on the row's Eligibility cell, which the inspector then hides.
        QTableView* table = view->table();
        const QModelIndex badge = view->tableModel()->index(view->tableModel()->displayRowOf(inspected),
                                                            SessionsTableModel::eligibilityColumn);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(badge).center());
        view->presentNow();
        settle();
        ASSERT_TRUE(view->inspectorOpen());
        ASSERT_TRUE(table->isColumnHidden(SessionsTableModel::eligibilityColumn));
        table->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Right);
        for (const QModelIndex& current : {table->currentIndex(), table->selectionModel()->currentIndex()}) {
            EXPECT_FALSE(table->isColumnHidden(current.column()));
            EXPECT_GT(table->visualRect(current).width(), 0) << "the keyboard's cell is on screen";
        }
        view->searchField()->setFocus(Qt::TabFocusReason);
        settle();
        std::vector<QWidget*> stops;
        QWidget* first = QApplication::focusWidget();
        for (QWidget* at = press(Qt::Key_Tab); at && at != first; at = press(Qt::Key_Tab)) {
            ASSERT_LT(stops.size(), 60u) << "Tab never comes back round";
            stops.push_back(at);
            EXPECT_TRUE(at->isVisible()) << describe(at).toStdString();
            EXPECT_GT(at->width(), 0) << describe(at).toStdString();
            EXPECT_GT(at->height(), 0) << describe(at).toStdString();
            EXPECT_TRUE(at->visibleRegion().boundingRect().isValid()) << describe(at).toStdString() << " is out of sight";
            // As assistive technology sees it: the stop alone holds the
            // focused state, and it has a name.
            const QStringList focused = focusedElements(view.get());
            EXPECT_EQ(focused.size(), 1) << describe(at).toStdString() << ": "
                                         << focused.join(QStringLiteral(" | ")).toStdString();
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(at);
            ASSERT_NE(iface, nullptr);
            EXPECT_TRUE(iface->state().focused) << describe(at).toStdString();
            EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty()) << describe(at).toStdString();
        }
        const auto reached = [&](QWidget* w) { return std::find(stops.begin(), stops.end(), w) != stops.end(); };
        EXPECT_TRUE(reached(view->table()));
        EXPECT_EQ(reached(view->sendButton()), inspected == 1) << "Send, while it can send";
        auto* close = view->findChild<QAbstractButton*>(QStringLiteral("closeDetails"));
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(reached(close)) << "the inspector's close button";
        auto* reveal = view->inspector()->findChild<QAbstractButton*>(QStringLiteral("inspectorShowInFolder"));
        ASSERT_NE(reveal, nullptr);
        EXPECT_TRUE(reached(reveal));
        if (inspected == 1) {
            auto* send = view->inspector()->findChild<QAbstractButton*>(QStringLiteral("inspectorSend"));
            ASSERT_NE(send, nullptr);
            EXPECT_TRUE(reached(send)) << "the inspector's Send";
        }
        const auto afterTable = std::find(stops.begin(), stops.end(), table) + 1;
        ASSERT_LT(afterTable, stops.end());
        EXPECT_TRUE(view->inspector()->isAncestorOf(*afterTable))
            << "after the table comes the inspector, not " << describe(*afterTable).toStdString();
        const auto closeAt = std::find(stops.begin(), stops.end(), static_cast<QWidget*>(close));
        ASSERT_GT(closeAt, afterTable);
        EXPECT_TRUE(view->inspector()->isAncestorOf(*(closeAt - 1))) << "its close button, laid over its corner, last";
    }
}

// The task "select and send sessions" with Tab, arrows, Space and
// Ctrl+Space only: into the table, three rows chosen, on to "Send 3",
// Space. The focus then stays in the header (Send is disabled while the
// batch runs, so on its neighbour), never on the chips below.
TEST(SessionsKeyboard, SelectAndSendSessionsWithTheKeyboardAlone) {
    VT_REQUIRE_REAL_FIXTURES();
    ModelHarness h({.service = true, .signedIn = true});
    test::FakeUploads uploads(h.service());
    ASSERT_NO_FATAL_FAILURE(test::scanThreeSessions(h));
    auto view = activeView(h.model());
    view->refreshButton()->setFocus(Qt::TabFocusReason);
    settle();

    ASSERT_GT(tabTo(view->table()), 0) << "Tab reaches the table";
    press(Qt::Key_Space);
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ControlModifier);
    press(Qt::Key_Space, Qt::ControlModifier);
    view->presentNow();
    ASSERT_EQ(h->sessionSelection().size(), 3u);
    EXPECT_EQ(view->sendButton()->text(), QStringLiteral("Send 3"));

    const int presses = tabTo(view->sendButton(), true, 10);
    ASSERT_GT(presses, 0) << "Shift+Tab reaches Send";
    EXPECT_LE(presses, 6);
    press(Qt::Key_Space);
    EXPECT_TRUE(h->uploading());
    view->presentNow();
    settle();
    QWidget* focused = QApplication::focusWidget();
    EXPECT_EQ(focused, static_cast<QWidget*>(view->refreshButton())) << describe(focused).toStdString();
    EXPECT_TRUE(FocusRing::shows(focused));

    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !h->uploading(); }));
    view->presentNow();
    settle();
    for (const SessionRow& row : h->rows()) EXPECT_EQ(row.state.kind, Kind::sent);
    EXPECT_EQ(uploads.uploads().size(), 3u);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(view->refreshButton()))
        << describe(QApplication::focusWidget()).toStdString();
}

// A chip pressed with Space rebuilds the chip row; the focus stays on the
// chip that now stands in its place. The header rebuilt for the inspector
// keeps the focus on its button.
TEST(SessionsKeyboard, ChipsAndHeaderButtonsKeepTheFocusWhenRebuilt) {
    ModelHarness h;
    h->setEnabledSources({SessionSource::codex, SessionSource::claudeCode});
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !h->scanning(); }));
    ModelHarness::settle();
    h->setRows({rowAt("a"), rowAt("b")});
    auto view = activeView(h.model());
    ASSERT_GE(view->chips().size(), 2u);
    Chip* codex = view->chips()[1];
    const QString title = codex->text();
    codex->setFocus(Qt::TabFocusReason);
    settle();
    press(Qt::Key_Space);
    view->presentNow();
    settle();
    ASSERT_EQ(h->sessionSourceFilter(), SessionSource::codex);
    auto* focused = qobject_cast<Chip*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr) << describe(QApplication::focusWidget()).toStdString();
    EXPECT_EQ(focused->text(), title);
    EXPECT_TRUE(focused->selected());

    // Select eligible chooses both rows: no inspector. Then one row alone
    // opens it and the header is rebuilt stacked.
    view->selectEligibleButton()->setFocus(Qt::TabFocusReason);
    settle();
    h->setSessionSelection({h->rows()[0].id()});
    view->presentNow();
    settle();
    ASSERT_TRUE(view->header()->stacked());
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(view->selectEligibleButton()))
        << describe(QApplication::focusWidget()).toStdString();
}

// The two ways rows go out of sight, turned on and off: a search for
// `search`, and the source filter on `source`.
struct Hiding {
    const char* what;
    std::function<void(AppModel&, SessionsView&, bool)> hide;
};

std::vector<Hiding> hidings(const QString& search, SessionSource source) {
    return {
        {"search", [search](AppModel&, SessionsView& view, bool on) { view.setSearch(on ? search : QString()); }},
        {"source filter",
         [source](AppModel& model, SessionsView&, bool on) {
             model.setSessionSourceFilter(on ? std::optional{source} : std::nullopt);
         }},
    };
}

// The page over `rows`, every one of them chosen, with `hiding` on.
struct ChosenAndHidden {
    std::set<fs::path> all;
    std::unique_ptr<SessionsView> view;
};

ChosenAndHidden chooseAllThenHide(ModelHarness& h, const std::vector<SessionRow>& rows, const Hiding& hiding) {
    h->setRows(rows);
    std::set<fs::path> all;
    for (const SessionRow& row : rows) all.insert(row.id());
    h->setSessionSelection(all);
    auto view = activeView(h.model());
    hiding.hide(h.model(), *view, true);
    view->presentNow();
    settle();
    return {std::move(all), std::move(view)};
}

// With the rows `hiding` hid shown again, the table shows `chosen` chosen.
void expectChosenOnceShown(AppModel& model, SessionsView& view, const Hiding& hiding,
                           const std::set<fs::path>& chosen) {
    hiding.hide(model, view, false);
    view.presentNow();
    settle();
    std::set<fs::path> shownChosen;
    for (int r : selectedRows(view)) shownChosen.insert(view.tableModel()->row(r).id());
    EXPECT_EQ(shownChosen, chosen) << "the choice, once everything shows";
}

// A toggle (Ctrl+Space, Ctrl+click) changes the one row it names: the
// chosen rows a search or the source filter hides stay chosen, and show
// chosen again once the search is erased or the filter cleared. A plain
// click replaces the choice, also on the one chosen row shown.
TEST(SessionsSelection, AToggleKeepsTheChosenRowsASearchOrTheFilterHides) {
    const std::vector<Hiding> hides = hidings(QStringLiteral("claude"), SessionSource::claudeCode);
    const struct {
        const char* what;
        std::function<void(SessionsView&)> toggle;
    } toggles[] = {
        {"Ctrl+Space",
         [](SessionsView& view) {
             view.table()->setFocus(Qt::TabFocusReason);
             view.table()->selectionModel()->setCurrentIndex(view.tableModel()->index(0, 0),
                                                             QItemSelectionModel::NoUpdate);
             settle();
             press(Qt::Key_Space, Qt::ControlModifier);
         }},
        {"Ctrl+click",
         [](SessionsView& view) {
             const QRect cell = view.table()->visualRect(view.tableModel()->index(0, 0));
             QTest::mouseClick(view.table()->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
             settle();
         }},
    };
    for (const auto& hiding : hides) {
        for (const auto& toggling : toggles) {
            SCOPED_TRACE(std::string(toggling.what) + " under the " + hiding.what);
            ModelHarness h;
            std::vector<SessionRow> rows;
            for (int i = 0; i < 5; ++i) rows.push_back(rowAt("codex-" + std::to_string(i)));
            SessionRow claude = test::seed::row("/home/ann/.claude/projects/p/notes.jsonl", State::ready(),
                                                test::seed::eligibleEstimate(100, 300), SessionSource::claudeCode);
            claude.identity->title = "claude notes";
            rows.push_back(claude);
            h->setRows(rows);
            std::set<fs::path> all;
            for (const SessionRow& row : rows) all.insert(row.id());
            std::set<fs::path> codex = all;
            codex.erase(claude.id());
            auto view = activeView(h.model());
            const auto present = [&] {
                view->presentNow();
                settle();
            };
            const auto shownChosen = [&] {
                std::set<fs::path> ids;
                for (int r : selectedRows(*view)) ids.insert(view->tableModel()->row(r).id());
                return ids;
            };

            view->table()->setFocus(Qt::TabFocusReason);
            press(Qt::Key_A, Qt::ControlModifier);
            ASSERT_EQ(h->sessionSelection(), all);
            hiding.hide(h.model(), *view, true);
            present();
            ASSERT_EQ(view->tableModel()->rowCount(), 1);
            ASSERT_EQ(selectedRows(*view), std::vector<int>{0});

            toggling.toggle(*view);
            EXPECT_EQ(h->sessionSelection(), codex) << "the hidden chosen rows stay chosen";
            EXPECT_TRUE(selectedRows(*view).empty());
            toggling.toggle(*view);
            EXPECT_EQ(h->sessionSelection(), all);
            toggling.toggle(*view);
            hiding.hide(h.model(), *view, false);
            present();
            EXPECT_EQ(h->sessionSelection(), codex);
            EXPECT_EQ(shownChosen(), codex) << "chosen again when shown";

            hiding.hide(h.model(), *view, true);
            present();
            toggling.toggle(*view);
            ASSERT_EQ(h->sessionSelection(), all);
            const QRect cell = view->table()->visualRect(view->tableModel()->index(0, 0));
            QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {}, cell.center());
            settle();
            EXPECT_EQ(h->sessionSelection(), std::set<fs::path>{claude.id()}) << "a plain click replaces the choice";
            hiding.hide(h.model(), *view, false);
            present();
            EXPECT_EQ(shownChosen(), std::set<fs::path>{claude.id()});
        }
    }
}

void sendMouse(QWidget* viewport, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Any command but a toggle or Space (a Shift range by key or click, Ctrl+A,
// a drag, a plain arrow) makes the shown rows it names the whole choice: the
// chosen rows a search or the source filter hides are dropped, also when
// every shown row was chosen already and the table's selection stays as it
// was. The new choice is said once, and is what shows once the search is
// erased or the filter cleared.
TEST(SessionsSelection, AReplacingCommandDropsTheChosenRowsASearchOrTheFilterHides) {
    const std::vector<Hiding> hides = hidings(QStringLiteral("keep"), SessionSource::codex);
    const auto cellOf = [](SessionsView& view, int row) {
        return view.table()->visualRect(view.tableModel()->index(row, SessionsTableModel::sessionColumn)).center();
    };
    const struct {
        const char* what;
        int current;              // the shown row the table starts on
        std::vector<int> names;   // the shown rows the command names
        std::function<void(SessionsView&)> command;
    } commands[] = {
        {"Shift+Down", 0, {0, 1}, [](SessionsView&) { press(Qt::Key_Down, Qt::ShiftModifier); }},
        {"Shift+Up", 1, {0, 1}, [](SessionsView&) { press(Qt::Key_Up, Qt::ShiftModifier); }},
        {"Shift+Page Down", 0, {0, 1}, [](SessionsView&) { press(Qt::Key_PageDown, Qt::ShiftModifier); }},
        {"Ctrl+A", 0, {0, 1}, [](SessionsView&) { press(Qt::Key_A, Qt::ControlModifier); }},
        {"Shift+click", 0, {0, 1},
         [&](SessionsView& view) {
             QTest::mouseClick(view.table()->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellOf(view, 1));
             settle();
         }},
        {"a drag over both rows", 0, {0, 1},
         [&](SessionsView& view) {
             QWidget* viewport = view.table()->viewport();
             sendMouse(viewport, QEvent::MouseButtonPress, cellOf(view, 0), Qt::LeftButton, Qt::LeftButton);
             sendMouse(viewport, QEvent::MouseMove, cellOf(view, 1), Qt::NoButton, Qt::LeftButton);
             sendMouse(viewport, QEvent::MouseButtonRelease, cellOf(view, 1), Qt::LeftButton, Qt::NoButton);
             settle();
         }},
        {"Down", 0, {1}, [](SessionsView&) { press(Qt::Key_Down); }},
    };
    for (const auto& hiding : hides) {
        for (const auto& commanding : commands) {
            SCOPED_TRACE(std::string(commanding.what) + " under the " + hiding.what);
            ModelHarness h;
            std::vector<SessionRow> rows;
            for (int i = 0; i < 2; ++i) {
                SessionRow shown = rowAt("codex-" + std::to_string(i), State::ready(), i);
                shown.identity->title = "keep " + std::to_string(i);
                rows.push_back(shown);
            }
            for (int i = 0; i < 4; ++i) {
                rows.push_back(test::seed::row("/home/ann/.claude/projects/p/" + std::to_string(i) + ".jsonl",
                                               State::ready(), test::seed::eligibleEstimate(100, 300),
                                               SessionSource::claudeCode));
            }
            auto [all, view] = chooseAllThenHide(h, rows, hiding);
            ASSERT_EQ(view->tableModel()->rowCount(), 2);
            ASSERT_EQ(selectedRows(*view), (std::vector<int>{0, 1})) << "every shown row is chosen";
            view->table()->setFocus(Qt::TabFocusReason);
            view->table()->selectionModel()->setCurrentIndex(view->tableModel()->index(commanding.current, 0),
                                                             QItemSelectionModel::NoUpdate);
            settle();
            std::set<fs::path> named;
            for (int r : commanding.names) named.insert(view->tableModel()->row(r).id());
            Said said(view->announcer());

            commanding.command(*view);
            EXPECT_EQ(h->sessionSelection(), named) << "the hidden chosen rows are dropped";
            const QString saidOnce = QString::number(named.size()) + QStringLiteral(" selected");
            EXPECT_TRUE(said.texts.size() == 1 && said.texts.front().startsWith(saidOnce))
                << "said: " << said.texts.join(QStringLiteral(" | ")).toStdString();

            expectChosenOnceShown(h.model(), *view, hiding, named);
        }
    }
}

// A drag chooses the rows it passes over as it goes; a search typed or the
// filter changed before the button is let go hides some of them, and the
// release, which names no row, leaves them chosen.
TEST(SessionsSelection, ADragKeepsItsRowsASearchOrTheFilterHidesBeforeTheRelease) {
    for (const Hiding& hiding : hidings(QStringLiteral("keep"), SessionSource::codex)) {
        SCOPED_TRACE(hiding.what);
        ModelHarness h;
        std::vector<SessionRow> rows;
        for (int i = 0; i < 6; ++i) {
            // Every other row, by last active, is one the search or the filter hides.
            SessionRow row = rowAt("codex-" + std::to_string(i), State::ready(), i);
            if (i % 2) {
                row = test::seed::row("/home/ann/.claude/projects/p/" + std::to_string(i) + ".jsonl", State::ready(),
                                      test::seed::eligibleEstimate(100, 300), SessionSource::claudeCode);
                row.session.modified = fixedNow - std::chrono::minutes(i);
            }
            row.identity->title = (i % 2 ? "other " : "keep ") + std::to_string(i);
            rows.push_back(row);
        }
        h->setRows(rows);
        auto view = activeView(h.model());
        const auto cellOf = [&](int row) {
            return view->table()->visualRect(view->tableModel()->index(row, SessionsTableModel::sessionColumn)).center();
        };
        QWidget* viewport = view->table()->viewport();
        sendMouse(viewport, QEvent::MouseButtonPress, cellOf(0), Qt::LeftButton, Qt::LeftButton);
        for (int r = 1; r <= 3; ++r) sendMouse(viewport, QEvent::MouseMove, cellOf(r), Qt::NoButton, Qt::LeftButton);
        settle();
        std::set<fs::path> named;
        for (int r = 0; r <= 3; ++r) named.insert(view->tableModel()->row(r).id());
        ASSERT_EQ(h->sessionSelection(), named) << "the drag chooses the rows it passed over";

        hiding.hide(h.model(), *view, true);
        view->presentNow();
        settle();
        ASSERT_LT(selectedRows(*view).size(), named.size()) << "some of the dragged rows are hidden";
        sendMouse(viewport, QEvent::MouseButtonRelease, cellOf(0), Qt::LeftButton, Qt::NoButton);
        settle();
        EXPECT_EQ(h->sessionSelection(), named) << "the release drops the hidden rows";

        expectChosenOnceShown(h.model(), *view, hiding, named);
    }
}

// Ctrl+A in a table that a search or the source filter leaves empty selects
// nothing, and drops nothing: the six chosen rows stay chosen, nothing is
// said, and all six show chosen once the search is erased or the filter
// cleared.
TEST(SessionsSelection, SelectAllInATableShowingNoRowKeepsTheChoice) {
    for (const Hiding& hiding : hidings(QStringLiteral("zzqq"), SessionSource::cursor)) {
        SCOPED_TRACE(hiding.what);
        ModelHarness h;
        std::vector<SessionRow> rows;
        for (int i = 0; i < 6; ++i) rows.push_back(rowAt("codex-" + std::to_string(i), State::ready(), i));
        auto [all, view] = chooseAllThenHide(h, rows, hiding);
        ASSERT_EQ(view->tableModel()->rowCount(), 0) << "no row shows";
        view->searchField()->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_EQ(tabTo(view->table(), false, 1), 1) << "Tab enters the empty table";
        Said said(view->announcer());

        press(Qt::Key_A, Qt::ControlModifier);
        view->presentNow();
        EXPECT_EQ(h->sessionSelection(), all) << "Select all over no row drops nothing";
        EXPECT_TRUE(said.texts.isEmpty()) << "said: " << said.texts.join(QStringLiteral(" | ")).toStdString();
        expectChosenOnceShown(h.model(), *view, hiding, all);
    }
}

// The page left just after a choice (the shell deletes it): a screen
// reader behind with its events still finds the announcer it was told of,
// hidden, with the text it said, never an empty notification.
TEST(SessionsAnnouncer, ItsTextOutlivesThePageLeftJustAfterAChoice) {
    ModelHarness h;
    h->setRows({rowAt("a"), rowAt("b", State::ready(), 1)});
    QWidget window;
    window.resize(1180, 720);
    auto* view = new SessionsView(h.model(), &window);
    view->setNow([] { return fixedNow; });
    view->resize(window.size());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    h->setSessionSelection({h->rows()[0].id()});
    view->presentNow();
    QPointer<Announcer> announcer = view->announcer();
    const QString said = announcer->text();
    ASSERT_TRUE(said.startsWith(QStringLiteral("1 selected"))) << said.toStdString();
    ASSERT_TRUE(announcer->isVisible()) << "shown, to be spoken";

    delete view;
    ASSERT_FALSE(announcer.isNull()) << "it outlives its page";
    EXPECT_FALSE(announcer->isVisible());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(announcer.data());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Notification);
    EXPECT_EQ(iface->text(QAccessible::Name), said);
}

// A drag as a hand makes it: the button goes down over one row, the pointer
// moves over the next rows and comes up, each at a place fixed on the
// screen, while the page lays itself out between the steps as it will. The
// rows passed over are the choice, whatever was chosen before (several rows
// with no details, or one row with its details open), and nothing around
// the table moves while the button is held; the details follow the release.
TEST(SessionsPointer, ADragChoosesTheRowsItPassesAndNothingMovesUnderTheHeldButton) {
    const struct {
        const char* what;
        std::vector<int> before;  // the display rows chosen first
        int from;
        int to;
    } cases[] = {
        {"six rows chosen", {0, 1, 2, 3, 4, 5}, 0, 2},
        {"six rows chosen, upwards", {0, 1, 2, 3, 4, 5}, 3, 1},
        {"one row chosen, its details open", {0}, 0, 2},
        {"another row chosen, its details open", {5}, 1, 4},
        {"six rows chosen, a click", {0, 1, 2, 3, 4, 5}, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelHarness h;
        std::vector<SessionRow> rows;
        for (int i = 0; i < 8; ++i) rows.push_back(rowAt("s" + std::to_string(i), State::ready(), i));
        h->setRows(rows);
        std::set<fs::path> before;
        for (int r : c.before) before.insert(rows[static_cast<size_t>(r)].id());
        h->setSessionSelection(before);
        auto view = activeView(h.model());
        ASSERT_EQ(view->inspectorOpen(), c.before.size() == 1);
        QTableView* table = view->table();
        QWindow* window = view->windowHandle();
        ASSERT_NE(window, nullptr);
        // Where each row is on the screen before the button goes down: the
        // hand aims there and stays there.
        const auto placeOf = [&](int row) {
            const QRect cell = table->visualRect(view->tableModel()->index(row, SessionsTableModel::sessionColumn));
            return table->viewport()->mapTo(view.get(), cell.center());
        };
        const auto tablePlace = [&] { return QRect(table->mapTo(view.get(), QPoint(0, 0)), table->size()); };
        std::vector<QPoint> path;
        const int step = c.to >= c.from ? 1 : -1;
        for (int r = c.from; r != c.to + step; r += step) path.push_back(placeOf(r));
        const QRect placed = tablePlace();
        const bool wasOpen = view->inspectorOpen();

        QTest::mouseMove(window, path.front());
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, path.front());
        settle();
        EXPECT_EQ(tablePlace(), placed) << "the table stays put under the pressed button";
        EXPECT_EQ(view->inspectorOpen(), wasOpen) << "the details wait for the release";
        for (const QPoint& at : path) {
            QTest::mouseMove(window, at);
            settle();
            EXPECT_EQ(tablePlace(), placed) << "the table stays put under the held button";
        }
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, path.back());
        settle();
        view->presentNow();

        std::set<fs::path> passed;
        for (int r = std::min(c.from, c.to); r <= std::max(c.from, c.to); ++r)
            passed.insert(view->tableModel()->row(r).id());
        EXPECT_EQ(h->sessionSelection(), passed) << "exactly the rows passed over";
        EXPECT_EQ(view->inspectorOpen(), passed.size() == 1) << "the details follow the release";
        std::set<fs::path> shownChosen;
        for (int r : selectedRows(*view)) shownChosen.insert(view->tableModel()->row(r).id());
        EXPECT_EQ(shownChosen, passed) << "the table shows the choice";
    }
}

// The page as its own active window over `count` ready rows, the first one
// chosen with its details open, and where a hand finds its rows.
struct PointerPage {
    explicit PointerPage(int count) {
        for (int i = 0; i < count; ++i) rows.push_back(rowAt("s" + std::to_string(i), State::ready(), i));
        h->setRows(rows);
        h->setSessionSelection({rows[0].id()});
        view = activeView(h.model());
        table = view->table();
        window = view->windowHandle();
    }
    // The middle of a row's Session cell, in the table's viewport.
    QPoint cellAt(int row) const {
        return table->visualRect(view->tableModel()->index(row, SessionsTableModel::sessionColumn)).center();
    }
    // The same in the window.
    QPoint placeOf(int row) const { return table->viewport()->mapTo(view.get(), cellAt(row)); }
    // The locations of the shown rows `from` to `to`.
    std::set<fs::path> shownIds(int from, int to) const {
        std::set<fs::path> ids;
        for (int r = from; r <= to; ++r) ids.insert(view->tableModel()->row(r).id());
        return ids;
    }

    ModelHarness h;
    std::vector<SessionRow> rows;
    std::unique_ptr<SessionsView> view;
    QTableView* table = nullptr;
    QWindow* window = nullptr;
};

// The release of a drag lost to a popup (a right click's menu opened with
// the left button held takes it): the page does not stay as under a held
// button; what waited for the release follows once the menu is gone, and
// the next click starts afresh.
TEST(SessionsPointer, AReleaseTakenByAMenuLeavesNothingHeld) {
    PointerPage page(6);
    auto& [h, rows, view, table, window] = page;
    ASSERT_TRUE(view->inspectorOpen());
    const auto placeOf = [&](int row) { return page.placeOf(row); };
    const std::set<fs::path> dragged = page.shownIds(3, 4);
    QTest::mouseMove(window, placeOf(3));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, placeOf(3));
    QTest::mouseMove(window, placeOf(4));
    settle();
    ASSERT_TRUE(view->inspectorOpen()) << "the details wait for the release";
    QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, placeOf(4));
    settle();
    ASSERT_NE(qobject_cast<QMenu*>(QApplication::activePopupWidget()), nullptr) << "the row's menu is open";
    QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, placeOf(4));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, placeOf(4));
    settle();
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    settle();
    view->presentNow();
    EXPECT_EQ(h->sessionSelection(), dragged);
    EXPECT_FALSE(view->inspectorOpen()) << "the details of one row close for the two dragged over";

    QTest::mouseMove(window, placeOf(1));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, placeOf(1));
    settle();
    view->presentNow();
    EXPECT_EQ(h->sessionSelection(), page.shownIds(1, 1))
        << "the next click chooses its row alone, not a range from the drag's start";
    EXPECT_TRUE(view->inspectorOpen());
}

// A release that never comes to the table, with no popup or other window to
// take it: the focus moved by a shortcut under the held button, the table
// disabled and enabled again, the button let go where no release reached
// the table. The page does not stay as under a held button: the keys' next
// choice shows at once (count, Send, details), not after a later click, and
// the button's later moves and release choose nothing.
TEST(SessionsPointer, AHoldWhoseReleaseNeverComesEndsWithoutAnotherClick) {
    const struct {
        const char* what;
        std::function<void(SessionsView&, const QPoint&)> lose;
    } losses[] = {
        {"the focus moved by a shortcut",
         [](SessionsView& view, const QPoint&) { view.searchField()->setFocus(Qt::ShortcutFocusReason); }},
        {"the table disabled and enabled",
         [](SessionsView& view, const QPoint&) {
             view.table()->setEnabled(false);
             settle();
             view.table()->setEnabled(true);
         }},
        {"a move with the button up",
         [](SessionsView& view, const QPoint& at) {
             sendMouse(view.table()->viewport(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
         }},
    };
    for (const auto& loss : losses) {
        SCOPED_TRACE(loss.what);
        PointerPage page(8);
        auto& [h, rows, view, table, window] = page;
        ASSERT_TRUE(view->inspectorOpen());
        const auto cellAt = [&](int row) { return page.cellAt(row); };
        const auto placeOf = [&](int row) { return page.placeOf(row); };
        const auto shownIds = [&](int from, int to) { return page.shownIds(from, to); };

        QTest::mouseMove(window, placeOf(1));
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, placeOf(1));
        settle();
        view->presentNow();
        ASSERT_TRUE(view->inspectorOpen()) << "the details wait for the release";
        loss.lose(*view, cellAt(1));
        settle();
        table->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), table);
        press(Qt::Key_Down, Qt::ShiftModifier);
        press(Qt::Key_Down, Qt::ShiftModifier);
        view->presentNow();
        EXPECT_EQ(h->sessionSelection(), shownIds(1, 3));
        EXPECT_EQ(view->sendButton()->text(), QStringLiteral("Send 3")) << "the count follows the keys";
        EXPECT_FALSE(view->inspectorOpen()) << "no details for three rows";

        sendMouse(table->viewport(), QEvent::MouseMove, cellAt(5), Qt::NoButton, Qt::LeftButton);
        sendMouse(table->viewport(), QEvent::MouseButtonRelease, cellAt(5), Qt::LeftButton, Qt::NoButton);
        settle();
        view->presentNow();
        EXPECT_EQ(h->sessionSelection(), shownIds(1, 3)) << "the lost hold's button chooses nothing more";
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, placeOf(6));
        settle();
        view->presentNow();
        EXPECT_EQ(h->sessionSelection(), shownIds(6, 6)) << "the next click chooses its row alone";
        EXPECT_TRUE(view->inspectorOpen());
    }
}

// A drag run past the table's foot scrolls the table on; the pointer then
// brought back up, in one move or in many small ones, to a place fixed on
// the screen: the choice is exactly the rows from the one the button went
// down on to the one under the pointer, none past it. The hand moves the
// system's pointer, which is where the table looks while it scrolls.
TEST(SessionsPointer, ADragBroughtBackAfterTheTableScrolledChoosesUpToThePointer) {
    const struct {
        const char* what;
        int moves;        // to come back up
        int backToRow;    // the row of the viewport the pointer comes back over
    } cases[] = {
        {"back up in one move", 1, 4},
        {"back up in twelve moves", 12, 4},
        {"back up in one move to the top row", 1, 0},
        {"back up in one move to the foot row", 1, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelHarness h;
        std::vector<SessionRow> rows;
        for (int i = 0; i < 80; ++i) rows.push_back(rowAt("s" + std::to_string(i), State::ready(), i));
        h->setRows(rows);
        h->setSessionSelection({rows[0].id()});
        auto view = activeView(h.model());
        QTableView* table = view->table();
        QWidget* viewport = table->viewport();
        QWindow* window = view->windowHandle();
        const int x = table->visualRect(view->tableModel()->index(0, SessionsTableModel::sessionColumn)).center().x();
        const int rowHeight = table->rowHeight(0);
        const auto onScreen = [&](int y) { return viewport->mapToGlobal(QPoint(x, y)); };
        const auto moveTo = [&](const QPoint& from, const QPoint& to, int steps) {
            for (int i = 1; i <= steps; ++i) {
                QCursor::setPos(from + (to - from) * i / steps);
                settle();
            }
        };
        const int anchor = 2;
        const QPoint pressAt = onScreen(anchor * rowHeight + rowHeight / 2);
        QCursor::setPos(pressAt);
        settle();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(pressAt));
        settle();
        // Into the table's foot, where it scrolls on while the hand rests.
        const QPoint atTheFoot = onScreen(viewport->height() - 4);
        moveTo(pressAt, atTheFoot, 6);
        moveTo(atTheFoot, atTheFoot + QPoint(1, 0), 1);
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return table->verticalScrollBar()->value() > 8 * rowHeight; }))
            << "the table scrolls on under the held button";
        const QPoint back = onScreen(c.backToRow * rowHeight + rowHeight / 2);
        moveTo(QCursor::pos(), back, c.moves);
        const QModelIndex under = table->indexAt(viewport->mapFromGlobal(back));
        ASSERT_TRUE(under.isValid());
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(back));
        settle();
        view->presentNow();

        std::set<fs::path> passed;
        for (int r = anchor; r <= under.row(); ++r) passed.insert(view->tableModel()->row(r).id());
        EXPECT_EQ(h->sessionSelection().size(), passed.size()) << "rows " << anchor << " to " << under.row();
        EXPECT_EQ(h->sessionSelection(), passed);
    }
}

// "Last active" is measured against a clock that moves on: after a row
// changes (in place or in a new scan) to a file written a moment ago, it
// never reads as a time to come.
TEST(SessionsTable, LastActiveNeverReadsAFutureTimeAfterRowsChange) {
    ModelHarness h;
    Instant clock = fixedNow;
    h->setRows({rowAt("a", State::ready(), 60), rowAt("b", State::ready(), 120)});
    SessionsView view(h.model());
    view.setNow([&clock] { return clock; });
    view.presentNow();

    const auto lastActive = [&](int modelIndex) {
        const int row = view.tableModel()->displayRowOf(modelIndex);
        return view.tableModel()->data(view.tableModel()->index(row, SessionsTableModel::activeColumn)).toString();
    };
    const auto touched = [&](int index, std::chrono::seconds ago) {
        SessionRow row = h->rows()[static_cast<size_t>(index)];
        row.session.modified = clock - ago;
        return row;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a row changed in place", [&] { h->setRow(0, touched(0, std::chrono::seconds(3))); }},
        {"a row changed in place, sorted by earnings",
         [&] {
             view.table()->horizontalHeader()->sectionClicked(SessionsTableModel::estimateColumn);
             view.presentNow();
             h->setRow(1, touched(1, std::chrono::seconds(14)));
         }},
        {"a scan's new rows", [&] { h->setRows({touched(0, std::chrono::seconds(2)), touched(1, std::chrono::seconds(40))}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock += std::chrono::minutes(10);  // the minute tick has not come yet
        c.change();
        view.presentNow();
        for (int index : {0, 1}) {
            const QString text = lastActive(index);
            EXPECT_FALSE(text.startsWith(QStringLiteral("in "))) << text.toStdString();
            EXPECT_FALSE(text.isEmpty());
        }
    }
}

}  // namespace
}  // namespace vt
