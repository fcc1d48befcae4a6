// The demo lists the user's own sessions and never sends them to be priced:
// the page settles instead of waiting for estimates that never come.
#include "sessions/SessionsView.h"

#include "app/support/FullMotion.h"
#include "app/support/ModelHarness.h"
#include "app/support/ModelSeed.h"
#include "SessionsTestSupport.h"
#include "model/AppModel.h"
#include "sessions/CheckingSpinnerClock.h"
#include "sessions/SessionInspector.h"
#include "sessions/SessionsTableModel.h"
#include "theme/Badge.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/PageHeader.h"
#include "theme/Spinner.h"

#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vt {
namespace {

using test::ModelHarness;
using State = SessionRow::State;
using Column = SessionsTableModel::Column;

// Compared whole with both tooltips of every row, so the two cells must give the same explanation.
const QString notPricedHelp =
    "The demo sends nothing about your sessions to Vellumtide, so it doesn't check or price them.";

// The harness takes its options when it is built, so demo mode is on before any row or view
// exists.
ModelHarness::Options demo() {
    ModelHarness::Options options;
    options.demo = true;
    return options;
}

// Gathers labels first and badges after them, not in the order seen on screen, so callers should
// only ask whether a text is present.
QStringList texts(const QWidget& widget) {
    QStringList out;
    for (const BrandLabel* label : widget.findChildren<BrandLabel*>()) out << label->text();
    for (const Badge* badge : widget.findChildren<Badge*>()) out << badge->text();
    return out;
}

// A row still being read is checked; once read, no row waits: each says it is
// not checked or priced and why, the spinners rest, and the page's subtitle,
// footer and inspector say why nothing is priced and how to have prices.
TEST(SessionsDemo, ReadRowsSettleAndThePageSaysWhyNothingIsPriced) {
    ModelHarness h(demo());
    std::vector<SessionRow> rows;
    // Rows 0 and 2 are already read and row 1 is still being read, which leaves exactly one row to
    // keep the spinner clock running.
    for (int i = 0; i < 3; ++i) {
        rows.push_back(test::seed::row(h.home() / ".codex/sessions" / ("s" + std::to_string(i) + ".jsonl"),
                                       i == 1 ? State::reading() : State::ready(), ValueEstimate::pending(),
                                       SessionSource::codex));
    }
    h->setRows(rows);
    test::FullMotion motion;
    auto view = std::make_unique<SessionsView>(h.model());
    // A fixed time keeps anything worked out from the current time the same on every run.
    view->setNow([] { return test::fixedNow; });
    view->resize(1100, 700);
    view->show();
    view->presentNow();
    // The clock is looked up as a child of the table; the assertion stops the test before a null
    // pointer is used.
    auto* clock = view->table()->findChild<CheckingSpinnerClock*>();
    ASSERT_NE(clock, nullptr);
    ModelHarness::settle();
    // Checked first, since the later wait for the clock to stop would prove nothing if it had
    // never started.
    ASSERT_TRUE(clock->isRunning()) << "the row being read is checked";

    // A copy, so the model still holds the old row when the two are compared; after setRow there
    // would be no difference left to find.
    SessionRow read = h->rows()[1];
    read.state = State::ready();
    const auto [first, last] = SessionsTableModel::changedColumns(h->rows()[1], read);
    // The changed columns come back as a first and last index, and both cells must lie within that
    // span to be redrawn when the row settles.
    EXPECT_LE(first, int(Column::eligibilityColumn)) << "the settled badge is repainted";
    EXPECT_GE(last, int(Column::estimateColumn)) << "the settled estimate is repainted";
    h->setRow(1, read);
    view->presentNow();
    // Returns as soon as the clock stops; the five seconds are only the limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clock->isRunning(); }, 5000)) << "nothing is left to check";

    const SessionsTableModel& table = *view->tableModel();
    // Stops here on a wrong count, so that the loop can't pass by running over too few rows.
    ASSERT_EQ(table.rowCount(), 3);
    for (int r = 0; r < table.rowCount(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(table.index(r, Column::eligibilityColumn).data().toString(), "Not checked");
        EXPECT_EQ(table.index(r, Column::eligibilityColumn).data(Qt::ToolTipRole).toString(), notPricedHelp);
        EXPECT_EQ(table.index(r, Column::estimateColumn).data().toString(), "Not priced");
        EXPECT_EQ(table.index(r, Column::estimateColumn).data(Qt::ToolTipRole).toString(), notPricedHelp);
    }
    EXPECT_EQ(view->header()->subtitleLabel()->text(), "The demo doesn't price your sessions");
    EXPECT_TRUE(view->footerNote()->text().endsWith(
        "To see what they're worth, quit and start Vellumtide with VT_DEMO=0, then sign in."));
    // With nothing priced, no row counts as eligible, so there is nothing for the button to
    // select.
    EXPECT_FALSE(view->selectEligibleButton()->isEnabled());

    // Selecting a single row opens the inspector once the view has presented the change.
    h->setSessionSelection({h->rows()[0].id()});
    view->presentNow();
    ASSERT_TRUE(view->inspectorOpen());
    // A spinner left here would mean that the pane still treats the missing estimate as pending,
    // even though the table has settled.
    EXPECT_TRUE(view->inspector()->findChildren<Spinner*>().isEmpty()) << "the inspector waits for nothing";
    const QStringList said = texts(*view->inspector());
    EXPECT_TRUE(said.contains("Not checked")) << said.join(" | ").toStdString();
    EXPECT_TRUE(said.contains("Not priced")) << said.join(" | ").toStdString();
}

}  // namespace
}  // namespace vt
