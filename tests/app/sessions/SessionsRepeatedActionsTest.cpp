// The Sessions page under repeated actions: every header button and chip
// pressed twice in a row, then a search, a sort, Refresh and Ctrl+A. After
// each step the table shows exactly the model's choice. An equal choice
// assigned twice once left the page reading freed memory (run under ASan).
#include "sessions/SessionsView.h"

#include "SessionsTestSupport.h"
#include "app/support/ModelHarness.h"
#include "model/AppModel.h"
#include "sessions/SessionsPresenter.h"
#include "sessions/SessionsTableModel.h"
#include "support/FakeUploads.h"
#include "theme/BrandButton.h"
#include "theme/Chip.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vt {
namespace {

using test::ModelHarness;

// Runs the page through one fresh model and view per header action, so a failure in one round
// cannot colour the next. Each step ends in settle(), and expectTableShowsTheChoice() then
// compares the table's selection with the model's set of chosen ids. The comparison walks the rows
// on show, so a chosen row that a filter or search hides is not looked at. Waits on the model's
// scan, estimates and upload stand between steps that would otherwise overlap.
void settle(SessionsView& view) {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        // processEvents() called outside an event loop does not carry out deleteLater(), so the
        // deferred deletions are sent by hand. Without this, a widget dropped by one step would
        // still be alive in the next.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    view.presentNow();
}

// True for a model without rows too, so callers need the scan to have delivered its rows first.
bool estimatesKnown(AppModel& model) {
    for (const SessionRow& row : model.rows())
        if (!row.estimate.known) return false;
    return true;
}

// Every row on show is selected in the table exactly when the model's choice holds it.
void expectTableShowsTheChoice(const SessionsView& view, const AppModel& model, const std::string& step) {
    const SessionsTableModel& rows = *view.tableModel();
    for (int r = 0; r < rows.rowCount(); ++r) {
        EXPECT_EQ(view.table()->selectionModel()->isRowSelected(r),
                  model.sessionSelection().contains(rows.row(r).id()))
            << "after " << step << ", row " << r;
    }
}

struct Action {
    const char* name;
    std::function<QAbstractButton*(SessionsView&)> button;
};

// Null when no chip has that object name; the test asserts on the pointer before clicking.
QAbstractButton* chip(SessionsView& view, const char* name) {
    return view.findChild<Chip*>(QString::fromLatin1(name));
}

TEST(SessionsRepeatedActions, EveryButtonAndChipTwiceThenSearchSortRefreshAndSelectAll) {
    VT_REQUIRE_REAL_FIXTURES();
    const Action actions[] = {
        {"Select eligible", [](SessionsView& v) -> QAbstractButton* { return v.selectEligibleButton(); }},
        {"Refresh", [](SessionsView& v) -> QAbstractButton* { return v.refreshButton(); }},
        {"Send", [](SessionsView& v) -> QAbstractButton* { return v.sendButton(); }},
        {"All", [](SessionsView& v) { return chip(v, "chip-all"); }},
        {"Codex", [](SessionsView& v) { return chip(v, "chip-0"); }},
        {"Claude Code", [](SessionsView& v) { return chip(v, "chip-1"); }},
        {"Cursor", [](SessionsView& v) { return chip(v, "chip-2"); }},
    };
    for (const Action& action : actions) {
        SCOPED_TRACE(action.name);
        ModelHarness h({.service = true, .signedIn = true});
        test::FakeUploads uploads(h.service());
        ASSERT_NO_FATAL_FAILURE(test::scanThreeSessions(h));
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return estimatesKnown(h.model()); }));
        // Starts with one chosen row, so the first comparison covers a selected row as well as
        // unselected ones.
        h->setSessionSelection({h->rows()[0].id()});

        SessionsView view(h.model());
        view.setNow([] { return test::fixedNow; });
        view.resize(1180, 720);
        view.show();
        settle(view);
        expectTableShowsTheChoice(view, h.model(), "opening");

        for (int press = 1; press <= 2; ++press) {
            // Looked up again for each press, because settling after the first one may have
            // replaced the button.
            QAbstractButton* button = action.button(view);
            ASSERT_NE(button, nullptr);
            button->click();
            settle(view);
            expectTableShowsTheChoice(view, h.model(), std::string(action.name) + " #" + std::to_string(press));
        }

        // Row 0 has to exist here. The Cursor chip hides the three Codex files on its first press,
        // but a second press on a chosen source chip clears the filter, so rows are listed again.
        const QString title = SessionsPresenter::displayTitle(view.tableModel()->row(0));
        QTest::keyClicks(view.searchField(), title.left(3));
        settle(view);
        expectTableShowsTheChoice(view, h.model(), "a search");

        QHeaderView* header = view.table()->horizontalHeader();
        const int section = SessionsTableModel::estimateColumn;
        // The middle of the section, clear of the edges where a drag would resize it: a section at
        // 400 that is 100 wide is clicked at 450.
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        settle(view);
        expectTableShowsTheChoice(view, h.model(), "a sort");

        // A scan left over from the action under test must end first, so that the wait after the
        // click is for the scan this click starts.
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return !h->scanning(); }));
        view.refreshButton()->click();
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return !h->scanning() && estimatesKnown(h.model()); }));
        settle(view);
        expectTableShowsTheChoice(view, h.model(), "Refresh");

        view.table()->setFocus();
        QTest::keyClick(view.table(), Qt::Key_A, Qt::ControlModifier);
        settle(view);
        expectTableShowsTheChoice(view, h.model(), "Ctrl+A");
        // The row comparison would also pass with nothing selected on either side; the count shows
        // that Ctrl+A really chose every listed row.
        EXPECT_EQ(h->sessionSelection().size(), static_cast<size_t>(view.tableModel()->rowCount()));

        // The Send round may still have a batch under way, and the view, the fake uploads and the
        // harness all go at the end of this iteration.
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return !h->uploading(); }));
    }
}

}  // namespace
}  // namespace vt
