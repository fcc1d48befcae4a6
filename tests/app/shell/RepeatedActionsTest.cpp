// The whole window under repeated actions, driven by real keys: every action
// done twice in a row, then a search, a sort, Refresh and Ctrl+A on Sessions,
// a page change and back. Meant for the ASan + UBSan suite: pages are rebuilt
// on every visit, and what waits on them must let go in time. After each
// step a control of the window has the focus and the Sessions table shows
// exactly the model's choice.
#include "ShellTestSupport.h"

#include "app/support/ModelSeed.h"
#include "chats/DropZone.h"
#include "chats/UploadChatsView.h"
#include "earnings/PayoutSettingsCard.h"
#include "earnings/PayoutsView.h"
#include "sessions/SessionsTableModel.h"
#include "sessions/SessionsView.h"
#include "shell/MainView.h"
#include "shell/MenuBarPanel.h"
#include "shell/PageArea.h"
#include "shell/RootView.h"
#include "shell/SettingsWindow.h"
#include "shell/SidebarStrings.h"
#include "theme/BrandButton.h"
#include "theme/Chip.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace vt::test {
namespace {

namespace fs = std::filesystem;

class RepeatedActions : public MainWindowTest {
public:
    using MainWindowTest::model;
    QWidget* page() { return window->rootView()->mainView()->pageArea()->page(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
        settle();
    }
    // Space on `control`, reached as Tab would reach it; nothing when it is
    // gone or cannot be used.
    void pressOn(QWidget* control) {
        if (!control || !control->isVisible() || !control->isEnabled()) return;
        control->setFocus(Qt::TabFocusReason);
        settle();
        press(Qt::Key_Space);
        ++pressed;
    }
    int pressed = 0;
    // One row that can be sent, chosen alone (the inspector opens on it).
    void chooseReadyRow() {
        for (const SessionRow& row : model().rows())
            if (row.state.kind == SessionRow::State::Kind::ready) model().setSessionSelection({row.id()});
        settle();
        if (auto* view = qobject_cast<SessionsView*>(page())) view->presentNow();
    }
    template <typename T>
    T* on(const char* name) {
        return page() ? page()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    void go(SidebarItem item) {
        // The Go menu's shortcut, from wherever the focus is.
        int position = 1;
        for (const auto& entry : SidebarStrings::pages) {
            if (entry.item == item) break;
            ++position;
        }
        press(static_cast<Qt::Key>(Qt::Key_0 + position), Qt::ControlModifier);
        ASSERT_EQ(model().section(), item);
    }
    // No scan, batch or payouts load in flight: a Refresh pressed during the
    // page's own load starts another, and the page's controls come with it.
    bool idle() { return !model().scanning() && !model().uploading() && !model().payoutsLoading(); }

    void expectTableShowsTheChoice(SessionsView& view, const std::string& step) {
        const SessionsTableModel& rows = *view.tableModel();
        for (int r = 0; r < rows.rowCount(); ++r)
            EXPECT_EQ(view.table()->selectionModel()->isRowSelected(r),
                      model().sessionSelection().contains(rows.row(r).id()))
                << step << ", row " << r;
    }

    // A search, a sort, Refresh and Ctrl+A on Sessions, then back to `from`.
    void followUp(SidebarItem from, const std::string& step) {
        SCOPED_TRACE(step);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_NO_FATAL_FAILURE(go(SidebarItem::sessions));
        auto* view = qobject_cast<SessionsView*>(page());
        ASSERT_NE(view, nullptr);
        view->presentNow();
        view->searchField()->setFocus(Qt::TabFocusReason);
        settle();
        press(Qt::Key_S);
        view->presentNow();
        expectTableShowsTheChoice(*view, "a search");
        QHeaderView* header = view->table()->horizontalHeader();
        const int section = SessionsTableModel::estimateColumn;
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        settle();
        view->presentNow();
        expectTableShowsTheChoice(*view, "a sort");
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return idle(); }));
        pressOn(view->refreshButton());
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return idle(); }));
        settle();
        view->presentNow();
        expectTableShowsTheChoice(*view, "Refresh");
        view->table()->setFocus(Qt::TabFocusReason);
        settle();
        press(Qt::Key_A, Qt::ControlModifier);
        view->presentNow();
        expectTableShowsTheChoice(*view, "Ctrl+A");
        view->searchField()->clear();
        settle();
        ASSERT_NO_FATAL_FAILURE(go(from == SidebarItem::sessions ? SidebarItem::dashboard : from));
        ASSERT_NO_FATAL_FAILURE(go(from));
        EXPECT_NE(QApplication::focusWidget(), nullptr) << "nothing has the focus";
    }
};

struct Step {
    const char* name;
    SidebarItem section;
    std::function<void(RepeatedActions&)> once;
    // Presses that find their control usable (Send waits for its batch, an
    // accepted offer's button goes).
    int usable = 2;
};

TEST_F(RepeatedActions, everyActionTwiceThenSearchSortRefreshSelectAllAndAPageChange) {
    ModelHarness::Options options;
    options.service = true;
    options.signedIn = true;
    ASSERT_NO_FATAL_FAILURE(open(std::move(options), SidebarItem::sessions));
    RecordingDesktop desktop;
    const fs::path zip = rig->harness.home() / "Downloads/chatgpt-export.zip";
    writeChatGptExport(zip);
    desktop.chosen = {zip};

    using T = RepeatedActions;
    const Step steps[] = {
        {"Select eligible", SidebarItem::sessions, [](T& t) { t.pressOn(t.on<QWidget>("selectEligible")); }},
        {"a source chip", SidebarItem::sessions, [](T& t) { t.pressOn(t.on<QWidget>("chip-1")); }},
        {"the All chip", SidebarItem::sessions, [](T& t) { t.pressOn(t.on<QWidget>("chip-all")); }},
        {"Send", SidebarItem::sessions,
         [](T& t) {
             t.chooseReadyRow();
             t.pressOn(t.on<QWidget>("send"));
         },
         1},
        {"the inspector's buttons", SidebarItem::sessions,
         [](T& t) {
             t.chooseReadyRow();
             t.pressOn(t.on<QWidget>("inspectorShowInFolder"));
             t.pressOn(t.on<QWidget>("inspectorSend"));
         }},
        {"Choose files…", SidebarItem::uploads,
         [](T& t) {
             auto* chats = qobject_cast<UploadChatsView*>(t.page());
             t.pressOn(chats->dropZone()->chooseButton());
             ModelHarness::waitUntil([&] { return !t.model().chatReading(); });
             settle();
             t.pressOn(qobject_cast<UploadChatsView*>(t.page())->startOverButton());
         }},
        {"Refresh on the Dashboard", SidebarItem::dashboard, [](T& t) { t.pressOn(t.on<QWidget>("refresh")); }},
        {"Accept", SidebarItem::dashboard,
         [](T& t) {
             // Offers of its own: the service's summary may have none.
             t.model().setSummary(seed::summary());
             settle();
             t.pressOn(t.on<QWidget>("accept"));
         },
         1},
        {"Refresh on Submissions", SidebarItem::submissions, [](T& t) { t.pressOn(t.on<QWidget>("refresh")); }},
        {"Refresh on Payouts", SidebarItem::payouts, [](T& t) { t.pressOn(t.on<QWidget>("refresh")); }},
        {"the name editor", SidebarItem::payouts,
         [](T& t) {
             t.pressOn(t.on<QWidget>("change"));
             t.pressOn(t.on<QWidget>("cancel"));
         }},
        {"a threshold chip", SidebarItem::payouts,
         [](T& t) {
             auto* card = t.page()->findChild<PayoutSettingsCard*>();
             if (!card) return;
             for (Chip* chip : card->chips())
                 if (!chip->selected()) return t.pressOn(chip);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_NO_FATAL_FAILURE(go(step.section));
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return idle(); }));
        // Refresh rescans a home without session files: the rows come back for each step.
        model().setRows(seed::rowsInEveryState(rig->harness.home() / ".claude"));
        settle();
        pressed = 0;
        for (int round = 0; round < 2; ++round) step.once(*this);
        settle();
        EXPECT_GE(pressed, step.usable) << "pressed twice";
        ASSERT_NO_FATAL_FAILURE(followUp(step.section, step.name));
    }
}

// Settings closed by Escape and by Ctrl+W, twice each; the tray panel's
// buttons pressed twice while the window's pages change under it.
TEST_F(RepeatedActions, settingsAndTheTrayPanelTwice) {
    ASSERT_NO_FATAL_FAILURE(open(ModelHarness::Options{.demo = true}, SidebarItem::dashboard));
    SettingsWindow settings(model(), rig->commands, [] { return true; });
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        for (int round = 0; round < 2; ++round) {
            settings.show();
            settings.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
            QTest::keyClick(settings.windowHandle(), key, modifiers);
            settle();
            EXPECT_FALSE(settings.isVisible());
        }
    }
    MenuBarPanel panel(model(), rig->commands);
    panel.show();
    settle();
    for (const char* name : {"reviewButton", "openButton", "seeAllLink"}) {
        for (int round = 0; round < 2; ++round) {
            auto* button = panel.findChild<QAbstractButton*>(QString::fromLatin1(name));
            if (!button || !button->isVisible()) continue;
            button->click();
            ++pressed;
            settle();
        }
    }
    EXPECT_GE(pressed, 2);
    ASSERT_NO_FATAL_FAILURE(followUp(SidebarItem::dashboard, "the tray panel"));
}

}  // namespace
}  // namespace vt::test
