// The Sessions page as a widget: progress repaints one cell, the selection
// is written back only by the user, the inspector and its column swap, the
// context menu and the send flow through the confirmation.
#include "sessions/SessionsView.h"

#include "app/screens/Contrast.h"
#include "app/support/FullMotion.h"
#include "app/support/ModelHarness.h"
#include "app/support/ModelSeed.h"
#include "SessionsTestSupport.h"
#include "model/AppModel.h"
#include "platform/DesktopIntegration.h"
#include "sessions/CheckingSpinnerClock.h"
#include "sessions/SessionInspector.h"
#include "sessions/SessionToneColor.h"
#include "sessions/SessionsTableModel.h"
#include "support/FakeUploads.h"
#include "theme/Appearance.h"
#include "theme/BrandButton.h"
#include "theme/Chip.h"
#include "theme/PageHeader.h"
#include "theme/SelectableWrapText.h"
#include "model/DateText.h"
#include "sessions/SessionsTableDelegate.h"
#include "theme/Fonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLineEdit>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <iterator>

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::ModelHarness;
using test::fixedNow;
using State = SessionRow::State;
using Kind = SessionRow::State::Kind;
using C = SessionColumns::Column;

// Puts the page over a harnessed model, acts on it through the table's selection, real clicks and
// keys or changes to the model, and checks what reaches the model, the table and the screen.
// Changes are presented with presentNow() before the page is read, as the view does not promise to
// be up to date right after a change. Model rows and display rows are numbered differently once
// sorted, and displayRowOf() leads from the first to the second. The desktop double here stands in
// for the system's file manager and notes the requests.
class RecordingDesktop final : public DesktopIntegration {
public:
    // Registers itself as the one shared instance, and the destructor sets that to null rather
    // than to a former one. Two of these must therefore not overlap, and one must live as long as
    // the clicks that may reach it.
    RecordingDesktop() { DesktopIntegration::setInstance(this); }
    ~RecordingDesktop() override { DesktopIntegration::setInstance(nullptr); }
    bool openWebLink(const QString&) override { return false; }
    void showInFolder(const std::vector<fs::path>& items) override { shown.push_back(items); }
    void chooseFiles(QWidget*, const QString&, const QStringList&,
                     std::function<void(std::vector<fs::path>)>) override {}
    void copyText(const QString&) override {}
    // One entry per request, so a test can tell a single request for two files from two requests
    // for one file each.
    std::vector<std::vector<fs::path>> shown;
};

// Fixes the clock before the first presentation, so relative times do not depend on the day the
// test runs. The page comes back shown and presented, and the caller owns it.
std::unique_ptr<SessionsView> makeView(AppModel& model) {
    auto view = std::make_unique<SessionsView>(model);
    view->setNow([] { return fixedNow; });
    view->resize(1100, 700);
    view->show();
    view->presentNow();
    return view;
}

// The name must be unique within a test, because the path made from it serves as the row's id. The
// path lies under .codex even when another source is given.
SessionRow rowAt(const std::string& name, SessionSource source = SessionSource::codex, State state = State::ready()) {
    return test::seed::row("/home/ann/.codex/sessions/" + name + ".jsonl", std::move(state),
                           test::seed::eligibleEstimate(100, 300), source);
}

// Chooses display rows as a click would: through the table's selection.
void userSelects(SessionsView& view, const std::vector<int>& displayRows) {
    QItemSelection selection;
    for (int r : displayRows)
        selection.select(view.tableModel()->index(r, 0), view.tableModel()->index(r, SessionsTableModel::columnTotal - 1));
    // Goes through the selection model, whose change the page writes to the model's choice.
    // ClearAndSelect replaces the earlier selection as a plain click does, and the ranges span all
    // columns so that whole rows count as selected.
    view.table()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// selectedRows() reports display positions, which are turned into ids so that the result can be
// compared with the model's choice whatever the sort.
std::set<fs::path> selectedInTable(const SessionsView& view) {
    std::set<fs::path> ids;
    for (const QModelIndex& index : view.table()->selectionModel()->selectedRows())
        ids.insert(view.tableModel()->row(index.row()).id());
    return ids;
}

TEST(SessionsTable, TenThousandProgressReportsRepaintOneCellEachAndNeverReset) {
    ModelHarness h;
    std::vector<SessionRow> rows;
    for (int i = 0; i < 10'000; ++i) rows.push_back(rowAt("s" + std::to_string(i)));
    // The last thousand rows are still being read; the loop below finishes them one at a time.
    for (int i = 9'000; i < 10'000; ++i) rows[static_cast<size_t>(i)].state = State::reading();
    h->setRows(rows);
    auto view = makeView(h.model());
    ASSERT_EQ(view->tableModel()->rowCount(), 10'000);
    // A batch under way: ten rows uploading.
    for (int i = 0; i < 10; ++i) {
        SessionRow r = h->rows()[static_cast<size_t>(i)];
        r.state = State::uploading(0);
        h->setRow(i, r);
    }
    // Brings the start of the batch to the table before the counters are connected. The change
    // from ready to uploading is more than progress and would otherwise be counted.
    view->presentNow();

    int resets = 0, layouts = 0, structural = 0, progressCells = 0, otherRepaints = 0;
    SessionsTableModel* table = view->tableModel();
    QObject::connect(table, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(table, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
    QObject::connect(table, &QAbstractItemModel::rowsInserted, [&] { ++structural; });
    QObject::connect(table, &QAbstractItemModel::rowsRemoved, [&] { ++structural; });
    QObject::connect(table, &QAbstractItemModel::dataChanged, [&](const QModelIndex& a, const QModelIndex& b) {
        // Both corners of the changed range must be the same index: a range over several cells
        // counts as another repaint even if it includes the status.
        const bool oneStatusCell = a == b && a.column() == SessionsTableModel::statusColumn;
        oneStatusCell ? ++progressCells : ++otherRepaints;
    });

    int scanned = 9'000;
    for (int report = 1; report <= 10'000; ++report) {
        const int i = report % 10;
        SessionRow r = h->rows()[static_cast<size_t>(i)];
        // Every report carries a new value, so none can be dropped as unchanged. The last, number
        // 10,000, falls on row 0 with progress 1.0, which the final check reads back.
        r.state = State::uploading(report / 10'000.0);
        h->setRow(i, r);
        // Every tenth report finishes one file: 10,000 reports make 1,000 files, rows 9,000 to
        // 9,999.
        if (report % 10 == 0 && scanned < 10'000) {  // the scan reads a file now and then
            SessionRow read = h->rows()[static_cast<size_t>(scanned)];
            read.state = State::ready();
            h->setRow(scanned++, read);
        }
        // Lets queued work of the page run between reports, so a delayed reset or new layout would
        // be caught while the counters are connected.
        if (report % 100 == 0) QApplication::processEvents();
        if (report % 500 == 0) view->table()->verticalScrollBar()->setValue(report);
    }
    QApplication::processEvents();
    view->presentNow();

    EXPECT_EQ(resets, 0);
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(structural, 0);
    // Exactly one signal per report: none merged, none lost and none sent twice.
    EXPECT_EQ(progressCells, 10'000);
    EXPECT_EQ(otherRepaints, 1'000);  // one per file the scan read
    EXPECT_DOUBLE_EQ(table->row(table->displayRowOf(0)).state.progress, 1.0);
}

// Adds up what a widget repaints, and how often.
class PaintedRegion : public QObject {
public:
    // In the watched widget's own coordinates, added up over all its paint events since the filter
    // was installed.
    QRegion region;
    int frames = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent*>(event)->region();
            ++frames;
        }
        // Only looks on: the event is passed along, so the widget still paints as usual.
        return QObject::eventFilter(watched, event);
    }
};

// The table stripes its rows in the palette's base and alternate base. A
// filled eligibility badge must differ from each stripe by more than the
// stripes differ from each other (CIELAB), and a badge without a fill draws
// an outline that stands 3:1 from both: none may vanish into every other
// row, as a Brand::muted "Not eligible" did; nor on a selected row, as the
// "Needs review" fill did (it is the selection's colour in dark).
TEST(SessionsTable, EveryEligibilityBadgeStandsOutFromBothStripes) {
    struct Case {
        const char* what;
        SessionRow row;
    };
    const Case cases[] = {
        {"Eligible", rowAt("eligible")},
        {"Needs review", rowAt("flagged", SessionSource::codex, State::flagged({"nsfw"}))},
        {"Already sent", rowAt("sent", SessionSource::codex, State::sent(std::nullopt))},
        {"Not eligible", test::seed::row("/s/short.jsonl", State::notASession())},
        {"Not eligible, priced so", test::seed::row("/s/old.jsonl", State::ready(),
                                                    test::seed::ineligibleEstimate("Too old to price."))},
    };
    for (const bool dark : {false, true}) {
        const QPalette palette = Appearance::palette(dark);
        const QColor stripes[] = {palette.color(QPalette::Base), palette.color(QPalette::AlternateBase)};
        // The measure for the fills: a badge closer to a stripe than the stripes are to each other
        // would be no easier to see than the striping itself.
        const double stripeGap = test::deltaE(stripes[0], stripes[1]);
        const QColor selected = palette.color(QPalette::Highlight);
        for (const Case& c : cases) {
            const SessionCells::Badge badge = SessionCells::eligibility(c.row);
            SCOPED_TRACE(std::string(c.what) + (dark ? " dark" : " light"));
            // A row still being checked shows a spinner in place of a badge, so its colours would
            // say nothing here.
            ASSERT_FALSE(badge.checking);
            const QColor edge = sessionToneColor(badge.foreground).resolve(dark);
            // A badge without a fill has nothing but its outline, and a filled one may have an
            // edge in addition. A filled badge without an edge is judged by its fill alone.
            const bool outlined = !badge.background || badge.edged;
            for (const QColor& stripe : stripes) {
                if (badge.background) {
                    const QColor fill = sessionToneColor(*badge.background).resolve(dark);
                    EXPECT_GT(test::deltaE(fill, stripe), stripeGap) << "the fill is lost in a stripe";
                }
                if (outlined) {
                    EXPECT_GE(test::contrast(edge, stripe), 3.0) << "the outline is lost in a stripe";
                }
            }
            // On a selected row: a fill of the selection's colour needs the edge.
            const bool fillShows =
                badge.background && test::deltaE(sessionToneColor(*badge.background).resolve(dark), selected) > stripeGap;
            // A fill equal to the selection's colour has a difference of 0, so fillShows is false
            // and only an edge can save the badge's shape.
            EXPECT_TRUE(fillShows || outlined) << "the badge's shape is lost on a selected row";
            if (outlined) {
                EXPECT_GE(test::contrast(edge, selected), 3.0) << "the outline is lost on a selected row";
            }
        }
    }
}

TEST(SessionsTable, ARowChangingStateRepaintsThatRowOnly) {
    ModelHarness h;
    std::vector<SessionRow> rows;
    for (int i = 0; i < 200; ++i) rows.push_back(rowAt("s" + std::to_string(i)));
    h->setRows(rows);
    auto view = makeView(h.model());
    QApplication::processEvents();
    // The rows are sorted, so model row 5 is looked up by its place on screen.
    const int shown = view->tableModel()->displayRowOf(5);
    const QRect row = view->table()->visualRect(view->tableModel()->index(shown, 0))
                          .united(view->table()->visualRect(
                              view->tableModel()->index(shown, SessionsTableModel::columnTotal - 1)));
    // A row outside the viewport would paint nothing, and the test would have nothing to measure.
    ASSERT_TRUE(view->table()->viewport()->rect().contains(row));

    PaintedRegion painted;
    // Installed after the first paints have been worked off, so only repaints caused by the state
    // changes are recorded.
    view->table()->viewport()->installEventFilter(&painted);
    // A new state also refreshes the page around the table (header, send
    // button, chips): none of that may repaint the rows.
    for (const State& state : {State::uploading(0), State::uploading(0.5), State::sent(std::nullopt)}) {
        SessionRow r = h->rows()[5];
        r.state = state;
        h->setRow(5, r);
        // Presented and painted inside the loop, so each state gets its own repaint instead of the
        // three being merged into the last.
        view->presentNow();
        QApplication::processEvents();
    }
    // Without this, a table that painted nothing at all would pass the check below.
    EXPECT_FALSE(painted.region.isEmpty());
    // The view rounds a changed range out by a pixel.
    EXPECT_TRUE(row.adjusted(0, -1, 0, 1).contains(painted.region.boundingRect()))
        << "repainted " << painted.region.boundingRect().height() << " px high, a row is " << row.height();
}

// Records the spinners' angle at each repaint of the table.
class SpinnerFrames : public PaintedRegion {
public:
    // Keeps a reference to the clock, which belongs to the table, so the filter must not outlive
    // the page.
    explicit SpinnerFrames(const CheckingSpinnerClock& clock) : clock_(clock) {}
    std::set<qreal> angles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter runs before the widget handles the event, so this is the angle the coming
        // paint will use. As a set, it keeps repeated frames at one angle as a single entry.
        if (event->type() == QEvent::Paint) angles.insert(clock_.angle());
        return PaintedRegion::eventFilter(watched, event);
    }

private:
    const CheckingSpinnerClock& clock_;
};

// The "Checking…" spinners turn while their rows are on screen, a step at a
// time; each frame repaints only the spinners, not their cells, and a hidden
// page paints nothing.
TEST(SessionsTable, CheckingSpinnersTurnInStepsAndRepaintOnlyThemselves) {
    ModelHarness h;
    std::vector<SessionRow> rows;
    for (int i = 0; i < 40; ++i) rows.push_back(rowAt("s" + std::to_string(100 + i)));
    for (int i : {1, 3, 4}) rows[static_cast<size_t>(i)].state = State::reading();
    h->setRows(rows);
    auto view = makeView(h.model());
    QTableView* table = view->table();
    auto* clock = table->findChild<CheckingSpinnerClock*>();
    ASSERT_NE(clock, nullptr);
    // Gives the clock time to start if it were going to, so finding it at rest means something.
    ModelHarness::settle();
    EXPECT_FALSE(clock->isRunning()) << "reduced motion: the spinners stand still";
    EXPECT_EQ(clock->angle(), 0);

    // Full motion lasts as long as this object, so it has to stay in scope for the rest of the
    // test.
    test::FullMotion motion;
    ModelHarness::settle();
    ASSERT_TRUE(clock->isRunning());
    const auto* delegate = static_cast<const SessionsTableDelegate*>(table->itemDelegate());
    QRegion spinners;
    QRegion spinnerCells;
    for (int r = 0; r < view->tableModel()->rowCount(); ++r) {
        // Collects the spinner areas by display row, straight from the delegate, so the expected
        // region follows the real layout instead of fixed coordinates.
        if (view->tableModel()->row(r).state.kind != Kind::reading) continue;
        const QRect cell = table->visualRect(view->tableModel()->index(r, SessionsTableModel::eligibilityColumn));
        spinners += delegate->spinnerArea(cell, SessionsTableModel::eligibilityColumn);
        spinnerCells += cell;
    }
    ASSERT_FALSE(spinners.isEmpty());
    // A ring with its edge, a small part of its cell.
    const auto area = [](const QRegion& region) {
        qint64 pixels = 0;
        // Adds up the region's separate rectangles. Its bounding box would include the gaps
        // between the spinners of rows that are not neighbours.
        for (const QRect& r : region) pixels += qint64(r.width()) * r.height();
        return pixels;
    };
    // The spinners stand above one another in one column, so the width of their common box is that
    // of a single spinner.
    EXPECT_LE(spinners.boundingRect().width(), 14);
    // All spinners together cover less than a twentieth of their cells. Otherwise, repainting only
    // the spinners could hardly be told from repainting whole cells.
    EXPECT_LT(area(spinners) * 20, area(spinnerCells));
    SpinnerFrames log(*clock);
    table->viewport()->installEventFilter(&log);
    // Frames, not a time: a loaded machine may deliver few of the ring's ticks in 300 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.frames >= 3; }, 10000));
    // Stops recording before the results are read, so later frames cannot add to them.
    table->viewport()->removeEventFilter(&log);
    EXPECT_GE(log.angles.size(), 2u) << "the ring turns";
    for (const qreal angle : log.angles) {
        // Turns degrees into steps: with 12 steps to a turn, for example, 60 degrees would be step
        // 2, while 50 would give about 1.67 and fail.
        const qreal steps = angle * CheckingSpinnerClock::stepsPerTurn / 360;
        EXPECT_EQ(steps, std::round(steps)) << "a whole step, not " << angle << " degrees";
    }
    // Subtracting the expected areas leaves just what was painted outside them, even if it is a
    // single pixel.
    EXPECT_TRUE((log.region - spinners).isEmpty()) << "nothing but the spinners is repainted";

    // Out of sight, the page neither ticks nor paints; back, it turns on.
    const std::pair<const char*, std::function<void()>> away[] = {
        {"hidden", [&] { view->hide(); }},
        {"minimised", [&] { view->showMinimized(); }},
    };
    for (const auto& [name, leave] : away) {
        SCOPED_TRACE(name);
        PaintedRegion unseen;
        // Watches from before the page leaves, so a frame set off by leaving would be counted too.
        table->viewport()->installEventFilter(&unseen);
        leave();
        // Three frame times are enough for a clock that was still running to have ticked.
        QTest::qWait(3 * CheckingSpinnerClock::frameMilliseconds);
        EXPECT_FALSE(clock->isRunning());
        EXPECT_EQ(unseen.frames, 0);
        table->viewport()->removeEventFilter(&unseen);
        // Undoes both hiding and minimising, so one call serves both cases and the next starts
        // from a visible page.
        view->showNormal();
        EXPECT_TRUE(QTest::qWaitFor([&] { return clock->isRunning(); }, 5000));
    }

    // Once no row is checking the clock rests.
    for (int i : {1, 3, 4}) {
        SessionRow r = h->rows()[static_cast<size_t>(i)];
        r.state = State::ready();
        h->setRow(i, r);
    }
    view->presentNow();
    // The clock may stop a little after the rows change, so it is given half a second instead of
    // being checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clock->isRunning(); }, 500));
}

TEST(SessionsSelection, OnlyTheUserWritesItFilteringSearchingAndScansDoNot) {
    ModelHarness h;
    h->setRows({rowAt("a"), rowAt("b"), rowAt("c", SessionSource::cursor)});
    auto view = makeView(h.model());
    userSelects(*view, {0});
    // Taken from model row 0 while the click was on display row 0; the three rows are equally old,
    // so the sort leaves them in the model's order.
    const std::set<fs::path> picked = {h->rows()[0].id()};
    EXPECT_EQ(h->sessionSelection(), picked);
    view->presentNow();
    EXPECT_TRUE(view->inspectorOpen());

    h->setSessionSourceFilter(SessionSource::cursor);  // hides the chosen row
    view->presentNow();
    EXPECT_EQ(h->sessionSelection(), picked);
    EXPECT_TRUE(selectedInTable(*view).empty());
    // The choice is kept, but the page acts only on chosen rows it shows, so the inspector closes
    // and Send is disabled until the row returns.
    EXPECT_FALSE(view->inspectorOpen());
    EXPECT_FALSE(view->sendButton()->isEnabled());

    h->setSessionSourceFilter(std::nullopt);
    view->presentNow();
    EXPECT_EQ(selectedInTable(*view), picked);  // chosen again once shown
    EXPECT_TRUE(view->inspectorOpen());

    view->setSearch("zzz");
    view->presentNow();
    view->setSearch("");
    // Passes a copy, because the argument would otherwise be the very vector that is being
    // replaced.
    h->setRows(std::vector<SessionRow>(h->rows()));  // a scan with the same rows
    SessionRow progressing = h->rows()[0];
    progressing.state = State::uploading(0.5);
    h->setRow(0, progressing);
    // The search, its clearing, the rescan and the progress are presented together here, and none
    // of them may be taken for a change of selection by the user.
    view->presentNow();
    EXPECT_EQ(h->sessionSelection(), picked);
    EXPECT_EQ(selectedInTable(*view), picked);
}

// The table finds the model's choice among its rows by location, also where
// the paths' order is not their text's (a doubled separator).
TEST(SessionsSelection, TheChoiceIsFoundAmongTheRowsByLocation) {
    // As text, "/s/a-b.jsonl" comes before "/s/a/b.jsonl" because '-' sorts before '/'. As paths
    // they compare part by part, and "a" comes before "a-b.jsonl". A search that mixes the two
    // orders would miss rows.
    const std::vector<std::string> locations = {"/s/a.jsonl", "/s/a-b.jsonl", "/s/a/b.jsonl", "/s/b.jsonl",
                                                "//t/c.jsonl", "/r/d.jsonl"};
    std::vector<SessionRow> rows;
    for (const std::string& location : locations) rows.push_back(test::seed::row(location, State::ready()));
    SessionsTableModel table;
    // The order is the plain sequence, so display positions and model positions are the same in
    // this test.
    table.show({0, 1, 2, 3, 4, 5}, rows, true);
    const std::set<fs::path> choices[] = {
        {},
        {"/s/a.jsonl"},
        {"/s/a-b.jsonl", "/s/a/b.jsonl"},
        {"/s/a.jsonl", "/s/a-b.jsonl", "/s/a/b.jsonl", "/s/b.jsonl", "//t/c.jsonl", "/r/d.jsonl"},
        {"//t/c.jsonl", "/r/d.jsonl"},
        {"/s/gone.jsonl", "/s/b.jsonl"},
    };
    for (const std::set<fs::path>& choice : choices) {
        // Gives one flag per row. An id with no row, such as "/s/gone.jsonl", sets none and must
        // not disturb the match for "/s/b.jsonl".
        const std::vector<char> held = table.heldIn(choice);
        ASSERT_EQ(held.size(), rows.size());
        for (size_t m = 0; m < rows.size(); ++m)
            EXPECT_EQ(held[m] != 0, choice.contains(rows[m].id())) << locations[m] << " of " << choice.size();
    }
}

TEST(SessionsSelection, AClickSelectsOneRowAndOpensTheInspector) {
    ModelHarness h;
    h->setRows({rowAt("a"), rowAt("b")});
    auto view = makeView(h.model());
    const QRect cell = view->table()->visualRect(view->tableModel()->index(1, 0));
    // visualRect() is in the viewport's coordinates, so the click goes to the viewport and not to
    // the table around it.
    QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(h->sessionSelection(), (std::set<fs::path>{view->tableModel()->row(1).id()}));
    view->presentNow();
    EXPECT_TRUE(view->inspectorOpen());
}

TEST(SessionsInspector, OpeningHidesTheFourColumnsStacksTheHeaderAndEscapeRestoresThem) {
    ModelHarness h;
    h->setRows({rowAt("a"), rowAt("b")});
    auto view = makeView(h.model());
    // The user's own setting from before the inspector opens; closing has to bring back this
    // arrangement, not simply show every column.
    view->setColumnVisibility(C::active, SessionColumns::Visibility::hidden);
    EXPECT_FALSE(view->header()->stacked());

    userSelects(*view, {0});
    view->presentNow();
    ASSERT_TRUE(view->inspectorOpen());
    EXPECT_TRUE(view->header()->stacked());
    for (int c = 1; c < SessionsTableModel::columnTotal; ++c) EXPECT_TRUE(view->table()->isColumnHidden(c)) << c;
    EXPECT_FALSE(view->table()->isColumnHidden(SessionsTableModel::sessionColumn));
    EXPECT_TRUE(view->tableModel()->inspecting());
    view->setColumnVisibility(C::status, SessionColumns::Visibility::visible);  // overwritten on close

    view->activateWindow();
    // Escape is sent to the table, so the table takes the focus first, as it would have it after a
    // click on a row.
    view->table()->setFocus();
    QTest::keyClick(view->table(), Qt::Key_Escape);
    view->presentNow();
    EXPECT_TRUE(h->sessionSelection().empty());
    EXPECT_FALSE(view->inspectorOpen());
    EXPECT_FALSE(view->header()->stacked());
    EXPECT_FALSE(view->table()->isColumnHidden(SessionsTableModel::eligibilityColumn));
    EXPECT_TRUE(view->table()->isColumnHidden(SessionsTableModel::activeColumn));  // as the user had it
    EXPECT_FALSE(view->table()->isColumnHidden(SessionsTableModel::statusColumn));
}

TEST(SessionsMenu, ActsOnTheChosenVisibleRowsOrTheClickedOne) {
    ModelHarness h;
    RecordingDesktop desktop;
    h->setRows({rowAt("a", SessionSource::codex, State::sent("x")), rowAt("b", SessionSource::codex, State::flagged({})),
                rowAt("c"), rowAt("hidden", SessionSource::cursor)});
    // Chooses one sent, one flagged and one Cursor row; the filter set next hides the Cursor row
    // while it stays chosen.
    h->setSessionSelection({h->rows()[0].id(), h->rows()[1].id(), h->rows()[3].id()});
    h->setSessionSourceFilter(SessionSource::codex);
    auto view = makeView(h.model());
    const auto displayOf = [&](int modelRow) { return view->tableModel()->displayRowOf(modelRow); };
    const auto pointAt = [&](int displayRow) {
        return view->table()->visualRect(view->tableModel()->index(displayRow, 0)).center();
    };

    // The clicked row is among the chosen ones, so the menu stands for all chosen rows on show.
    // The returned menu belongs to the caller.
    std::unique_ptr<QMenu> chosenMenu(view->contextMenu(pointAt(displayOf(0))));
    ASSERT_EQ(chosenMenu->actions().size(), 2);
    EXPECT_EQ(chosenMenu->actions()[0]->text(), "Send to Vellumtide");
    EXPECT_FALSE(chosenMenu->actions()[0]->isEnabled());  // sent and flagged only
    EXPECT_EQ(chosenMenu->actions()[1]->text(), "Show in Folder");
    chosenMenu->actions()[1]->trigger();
    ASSERT_EQ(desktop.shown.size(), 1u);
    // Compared as sets, since the order in which the files are passed on does not matter.
    EXPECT_EQ(std::set<fs::path>(desktop.shown[0].begin(), desktop.shown[0].end()),
              (std::set<fs::path>{h->rows()[0].id(), h->rows()[1].id()}));  // not the hidden one

    // This row is not chosen, so the menu is for it alone and the chosen rows play no part.
    std::unique_ptr<QMenu> otherMenu(view->contextMenu(pointAt(displayOf(2))));
    EXPECT_TRUE(otherMenu->actions()[0]->isEnabled());
    otherMenu->actions()[1]->trigger();
    EXPECT_EQ(desktop.shown.back(), std::vector<fs::path>{h->rows()[2].id()});

    // Two pixels above the viewport's bottom edge, far below the three rows, so no row is under
    // the pointer. The menu keeps its two entries but disables both.
    std::unique_ptr<QMenu> emptyMenu(view->contextMenu(QPoint(5, view->table()->viewport()->height() - 2)));
    EXPECT_FALSE(emptyMenu->actions()[0]->isEnabled());
    EXPECT_FALSE(emptyMenu->actions()[1]->isEnabled());
}

TEST(SessionsMenu, ARightClickLeavesTheSelectionAsItWas) {
    ModelHarness h;
    h->setRows({rowAt("a"), rowAt("b"), rowAt("c")});
    auto view = makeView(h.model());
    userSelects(*view, {0, 1});
    const auto chosenBefore = h->sessionSelection();
    ASSERT_EQ(chosenBefore.size(), 2u);
    const QPoint onThird = view->table()->visualRect(view->tableModel()->index(2, 0)).center();
    QTest::mousePress(view->table()->viewport(), Qt::RightButton, {}, onThird);
    // Sends both halves of the click, because a selection could change on either.
    QTest::mouseRelease(view->table()->viewport(), Qt::RightButton, {}, onThird);
    view->presentNow();
    EXPECT_EQ(h->sessionSelection(), chosenBefore) << "the menu is for the clicked row; the choice stays";
}

TEST(SessionsHeader, SelectEligibleReplacesTheChoiceAndChipsSetTheFilter) {
    ModelHarness h;
    h->setEnabledSources({SessionSource::codex, SessionSource::cursor});
    h->setRows({rowAt("a"), rowAt("b", SessionSource::codex, State::sent("x")), rowAt("c", SessionSource::cursor)});
    // The sent row is not eligible. If the button added to the choice instead of replacing it,
    // this row would still be in the result.
    h->setSessionSelection({h->rows()[1].id()});
    auto view = makeView(h.model());
    view->selectEligibleButton()->click();
    EXPECT_EQ(h->sessionSelection(), (std::set<fs::path>{h->rows()[0].id(), h->rows()[2].id()}));

    view->presentNow();
    // "All" and one chip for each of the two enabled sources, which puts Cursor at position 2.
    ASSERT_EQ(view->chips().size(), 3u);
    EXPECT_EQ(view->chips()[2]->text(), "Cursor");
    view->chips()[2]->click();
    EXPECT_EQ(h->sessionSourceFilter(), SessionSource::cursor);
    view->presentNow();
    view->chips()[2]->click();  // the selected chip clears the filter
    EXPECT_EQ(h->sessionSourceFilter(), std::nullopt);
}

TEST(SessionsSend, FlaggedSelectionGoesThroughTheConfirmationAndTurnsSent) {
    VT_REQUIRE_REAL_FIXTURES();
    ModelHarness h({.service = true, .signedIn = true});
    test::FakeUploads uploads(h.service());
    // Real files are scanned because the send that follows goes through the service to the fake
    // uploads.
    test::scanThreeSessions(h);
    // The content check flags two of them.
    for (int i : {0, 1}) {
        SessionRow r = h->rows()[static_cast<size_t>(i)];
        r.state = State::flagged({"possible_sexual_content"});
        h->setRow(i, r);
    }
    auto view = makeView(h.model());
    // Chosen by their places on screen: the table's order need not be that of the scan.
    userSelects(*view, {view->tableModel()->displayRowOf(0), view->tableModel()->displayRowOf(1)});
    view->presentNow();
    EXPECT_EQ(view->sendButton()->text(), "Send 2");

    view->sendButton()->click();
    QMessageBox* box = view->confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(view->confirmingFlagged());
    EXPECT_EQ(box->text(), "Send sessions the content check flagged?");
    EXPECT_EQ(box->informativeText(),
              "They may contain content Vellumtide doesn't accept (sexual content, or content about minors). They "
              "get a stricter review, and may be rejected.");
    QAbstractButton* sendAnyway = nullptr;
    // The box is searched by label, as its order of buttons may differ between platforms.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Send anyway") sendAnyway = button;
    ASSERT_NE(sendAnyway, nullptr);
    sendAnyway->click();
    EXPECT_FALSE(view->confirmingFlagged());

    // Right after the click the batch may not have begun, and uploading() alone could be false too
    // early. Requiring that row 1 is no longer flagged ties the wait to this batch.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !h->uploading() && h->rows()[1].state.kind != Kind::flagged; }));
    ModelHarness::waitUntil([&] { return !h->uploading(); });
    view->presentNow();
    EXPECT_EQ(h->rows()[0].state.kind, Kind::sent);
    EXPECT_EQ(h->rows()[1].state.kind, Kind::sent);
    EXPECT_EQ(h->rows()[2].state.kind, Kind::ready);  // not chosen, not sent
    // Counts what reached the fake service, so a row that only looks sent, or one sent twice,
    // would show up.
    EXPECT_EQ(uploads.uploads().size(), 2u);
    EXPECT_EQ(view->tableModel()->data(view->tableModel()->index(view->tableModel()->displayRowOf(0),
                                                                 SessionsTableModel::statusColumn)),
              "Sent");
}

TEST(SessionsSend, CancelSendsNothingAndMixedChoicesSkipTheQuestion) {
    ModelHarness h;
    h->setRows({rowAt("f1", SessionSource::codex, State::flagged({})), rowAt("ok")});
    auto view = makeView(h.model());
    userSelects(*view, {view->tableModel()->displayRowOf(0)});
    view->presentNow();
    view->sendButton()->click();
    ASSERT_NE(view->confirmation(), nullptr);
    view->confirmation()->reject();
    // Lets anything the rejected box has queued run before checking that nothing is being sent.
    QApplication::processEvents();
    EXPECT_FALSE(view->confirmingFlagged());
    EXPECT_FALSE(h->uploading());
    EXPECT_EQ(h->rows()[0].state.kind, Kind::flagged);

    userSelects(*view, {0, 1});
    view->presentNow();
    // Of one flagged and one ready row, only the ready one is counted. Flagged rows count when
    // nothing else is chosen, as in the test above, where two of them give "Send 2".
    EXPECT_EQ(view->sendButton()->text(), "Send 1");
}

TEST(SessionsSend, ClosingThePageMidSendLeavesTheBatchToFinish) {
    VT_REQUIRE_REAL_FIXTURES();
    ModelHarness h({.service = true, .signedIn = true});
    test::FakeUploads uploads(h.service());
    test::scanThreeSessions(h);
    auto view = makeView(h.model());
    userSelects(*view, {0, 1, 2});
    view->presentNow();
    ASSERT_EQ(view->sendButton()->text(), "Send 3");
    view->sendButton()->click();
    // The model and the fake uploads outlive the view, and the batch must not depend on anything
    // the page owned.
    view.reset();  // the user leaves the page at once
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return !h->uploading(); }));
    // Every row must end as sent; one left uploading would mean that its result was lost along
    // with the page.
    for (const SessionRow& row : h->rows()) EXPECT_EQ(row.state.kind, Kind::sent);
    EXPECT_EQ(uploads.uploads().size(), 3u);
}

TEST(SessionsTable, HeaderClicksSortStablyAndOnlyOnSortableColumns) {
    ModelHarness h;
    std::vector<SessionRow> rows = {rowAt("cheap"), rowAt("dear"), rowAt("unpriced", SessionSource::codex, State::sent("x"))};
    rows[1].estimate = test::seed::eligibleEstimate(500, 900);
    // Only this row is older, so the other two tie on time and show whether the sort is stable.
    rows[1].session.modified -= std::chrono::hours(1);
    h->setRows(rows);
    auto view = makeView(h.model());
    // Reads the file names in the order the table holds them, so the expected lists below can be
    // read as the screen would show them.
    const auto order = [&] {
        std::vector<std::string> names;
        for (const SessionRow& row : view->tableModel()->rows()) names.push_back(row.session.url.stem().string());
        return names;
    };
    QHeaderView* header = view->table()->horizontalHeader();
    const auto clickSection = [&](int section) {
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        view->presentNow();
    };
    EXPECT_EQ(order(), (std::vector<std::string>{"cheap", "unpriced", "dear"}));  // newest first, ties in model order

    clickSection(SessionsTableModel::sessionColumn);  // not sortable
    EXPECT_EQ(order(), (std::vector<std::string>{"cheap", "unpriced", "dear"}));
    // The header may move its indicator on any click, so the page has to put it back on the column
    // that really sorts.
    EXPECT_EQ(header->sortIndicatorSection(), SessionsTableModel::activeColumn);

    clickSection(SessionsTableModel::estimateColumn);
    // The sent row carries the same 100 to 300 estimate as "cheap", yet it ranks below it rather
    // than tying: a tie would leave "cheap" first, as in the model.
    EXPECT_EQ(order(), (std::vector<std::string>{"unpriced", "cheap", "dear"}));
    EXPECT_EQ(header->sortIndicatorSection(), SessionsTableModel::estimateColumn);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    clickSection(SessionsTableModel::estimateColumn);
    // The second click on the same column turns the direction round, and the unpriced row moves to
    // the end with it.
    EXPECT_EQ(order(), (std::vector<std::string>{"dear", "cheap", "unpriced"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST(SessionsEmpty, EachActionChangesWhatTheTableLists) {
    // The last field checks the effect of the button after the click, on the view or the model, so
    // a button that is present but does nothing fails.
    struct Case {
        const char* name;
        std::set<SessionSource> enabled;
        QString search;
        std::optional<SessionSource> filter;
        QString button;
        std::function<bool(SessionsView&, AppModel&)> done;
    };
    const std::set<SessionSource> all(allSessionSources.begin(), allSessionSources.end());
    const std::vector<Case> cases = {
        {"open sources", {}, "", std::nullopt, "Open Sources",
         [](SessionsView&, AppModel& m) { return m.section() == SidebarItem::sources; }},
        {"clear search", all, "zzz", std::nullopt, "Clear search",
         [](SessionsView& v, AppModel&) { return v.search().isEmpty() && v.tableModel()->rowCount() == 1; }},
        {"show all sources", all, "", SessionSource::cursor, "Show all sources",
         [](SessionsView& v, AppModel& m) { return !m.sessionSourceFilter() && v.tableModel()->rowCount() == 1; }},
        {"refresh", all, "", std::nullopt, "Refresh", [](SessionsView&, AppModel& m) { return m.scanning(); }},
    };
    for (const Case& c : cases) {
        ModelHarness h;
        if (h->enabledSources() != c.enabled) h->setEnabledSources(c.enabled);
        ASSERT_TRUE(ModelHarness::waitUntil([&] { return !h->scanning(); })) << c.name;
        ModelHarness::settle();
        if (!c.search.isEmpty() || c.filter) h->setRows({rowAt("a")});  // rows that the search or filter hides
        h->setSessionSourceFilter(c.filter);
        auto view = makeView(h.model());
        view->setSearch(c.search);
        view->presentNow();
        ASSERT_TRUE(view->emptyOverlay()->isVisible()) << c.name;
        BrandButton* action = nullptr;
        // The overlay may hold buttons for other empty states, so both the label and the
        // visibility have to match.
        for (auto* button : view->emptyOverlay()->findChildren<BrandButton*>())
            if (button->text() == c.button && button->isVisible()) action = button;
        ASSERT_NE(action, nullptr) << c.name;
        action->click();
        view->presentNow();
        EXPECT_TRUE(c.done(*view, h.model())) << c.name;
        // Lets a scan that the action started finish before the harness is destroyed; whether it
        // ends in time is not part of the check.
        ModelHarness::waitUntil([&] { return !h->scanning(); });
    }
}

TEST(SessionsInspector, SendIsOfferedForSendableRowsAndWaitsForARunningBatch) {
    ModelHarness h;
    RecordingDesktop desktop;
    h->setRows({rowAt("a"), rowAt("f", SessionSource::codex, State::flagged({"x"}))});
    h->setSessionSelection({h->rows()[0].id()});
    auto view = makeView(h.model());
    ASSERT_TRUE(view->inspectorOpen());
    auto* send = view->inspector()->findChild<BrandButton*>("inspectorSend");
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(send->isEnabled());
    h->setUploading(true);
    view->presentNow();
    // Found again by name, since presenting may have rebuilt the pane and left the old pointer
    // dangling.
    send = view->inspector()->findChild<BrandButton*>("inspectorSend");
    ASSERT_NE(send, nullptr);
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(view->sendButton()->text(), "Sending…");
    // Showing the file stays possible while a batch runs; only sending has to wait.
    view->inspector()->findChild<BrandButton*>("inspectorShowInFolder")->click();
    EXPECT_EQ(desktop.shown, (std::vector<std::vector<fs::path>>{{h->rows()[0].id()}}));

    h->setSessionSelection({h->rows()[1].id()});  // flagged: never sent from here
    view->presentNow();
    // The button is absent, not merely disabled: flagged sessions go through the page's
    // confirmation.
    EXPECT_EQ(view->inspector()->findChild<BrandButton*>("inspectorSend"), nullptr);
}

TEST(SessionsInspector, LongTitlesAndPathsWrapInsideThePane) {
    ModelHarness h;
    // Hyphens before digits are no line-break opportunity: names like these
    // have no natural break for many characters.
    const std::string name = "rollout-2026-12-01T11-00-00-44444444-4444-4444-8444-444444444444";
    SessionRow row = test::seed::row("/home/ann/.codex/sessions/2026/12/01/" + name + ".jsonl", State::ready(),
                                     test::seed::eligibleEstimate(100, 300), SessionSource::codex);
    // Without an identity there is no stored title, which leaves the long file name as the text to
    // wrap.
    row.identity.reset();
    h->setRows({row});
    auto view = makeView(h.model());
    userSelects(*view, {0});
    view->presentNow();
    ASSERT_TRUE(view->inspectorOpen());
    ModelHarness::settle();
    SessionInspector* pane = view->inspector();
    ASSERT_NE(pane->widget(), nullptr);
    // The pane scrolls its content, so text that did not wrap would make the inner widget wider
    // than the viewport.
    EXPECT_LE(pane->widget()->width(), pane->viewport()->width()) << "nothing runs past the pane's edge";
    const QWidget* title = pane->findChild<QWidget*>("inspectorTitle");
    ASSERT_NE(title, nullptr);
    const QRect text = title->contentsRect();  // where the words are drawn
    // Both in the page's terms: the close button lies over the pane, not in it.
    const QRect titleBox(title->mapTo(view.get(), text.topLeft()), text.size());
    const QRect closeBox(view->findChild<QWidget*>("closeDetails")->mapTo(view.get(), QPoint(0, 0)),
                         view->findChild<QWidget*>("closeDetails")->size());
    EXPECT_FALSE(titleBox.intersects(closeBox)) << "the title keeps clear of the close button";
}

TEST(SessionsInspector, TheFileLocationCopiesAsThePathItShows) {
    ModelHarness h;
    const std::string name = "rollout-2026-12-01T11-00-00-44444444-4444-4444-8444-444444444444";
    SessionRow row = test::seed::row("/home/ann/.codex/sessions/2026/12/01/" + name + ".jsonl", State::ready(),
                                     test::seed::eligibleEstimate(100, 300), SessionSource::codex);
    h->setRows({row});
    auto view = makeView(h.model());
    userSelects(*view, {0});
    view->presentNow();
    ModelHarness::settle();
    auto* file = view->inspector()->findChild<SelectableWrapText*>("inspectorFile");
    ASSERT_NE(file, nullptr);
    const QString shown = file->plainValue();
    EXPECT_TRUE(shown.endsWith(QString::fromStdString(name + ".jsonl"))) << shown.toStdString();
    // A zero-width space may be used to allow line breaks, but it must not get into the value: a
    // path copied with one would not be found.
    EXPECT_FALSE(shown.contains(QChar(0x200B)));
    // Taller than one line of its font, so the text has wrapped instead of being cut off.
    EXPECT_GT(file->height(), QFontMetrics(file->font()).height()) << "the long path wraps in the pane";
    EXPECT_LE(file->mapTo(view->inspector(), QPoint(file->width(), 0)).x(), view->inspector()->viewport()->width());
    file->selectAll();
    file->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), shown);
    // Qt reports line ends inside a selection as separator characters, so equality also shows that
    // the wrapping is purely visual.
    EXPECT_EQ(file->textCursor().selectedText(), shown);
}

class SessionsLayout : public testing::TestWithParam<int> {};

TEST_P(SessionsLayout, ChipsKeepTheirWidthAndTheSearchWrapsBesideAnOpenInspector) {
    const int pageWidth = GetParam();
    ModelHarness h;
    h->setRows({rowAt("a"), rowAt("b", SessionSource::claudeCode), rowAt("c", SessionSource::cursor)});
    // As a child the page gets the width it is given, however much it would like.
    QWidget window;
    window.resize(pageWidth, 600);
    auto view = makeView(h.model());
    // Changing the parent hides a widget, so the page has to be shown again below.
    view->setParent(&window);
    view->setGeometry(0, 0, pageWidth, 600);
    view->show();
    window.show();
    QApplication::processEvents();
    // A top-level page could have been widened to its minimum size; this makes sure that the width
    // under test is the real one.
    ASSERT_EQ(view->width(), pageWidth);
    view->presentNow();
    QApplication::processEvents();
    // Everything is mapped to the page's coordinates before it is compared, because chips, search
    // field and table may have different parents. A failed assertion in here leaves only this
    // function, not the test.
    const auto laidOutWhole = [&](const char* when) {
        const QWidget* search = view->searchField();
        const QRect searchBox(search->mapTo(view.get(), QPoint(0, 0)), search->size());
        // "All" and one chip for each of the three sources.
        ASSERT_EQ(view->chips().size(), 4u) << when;
        for (const Chip* chip : view->chips()) {
            EXPECT_GE(chip->width(), chip->sizeHint().width()) << when << ": " << chip->text().toStdString();
            const QRect chipBox(chip->mapTo(view.get(), QPoint(0, 0)), chip->size());
            EXPECT_FALSE(chipBox.intersects(searchBox)) << when << ": " << chip->text().toStdString();
        }
        const QWidget* card = view->table()->parentWidget();
        const QRect tableBox(card->mapTo(view.get(), QPoint(0, 0)), card->size());
        EXPECT_LE(searchBox.right(), tableBox.right()) << when;
        // The field may move to another line, but it must not be squeezed below the width it asks
        // for.
        EXPECT_GE(searchBox.width(), search->sizeHint().width()) << when;
    };
    laidOutWhole("inspector closed");

    userSelects(*view, {0});
    view->presentNow();
    ASSERT_TRUE(view->inspectorOpen());
    // Let the inspector finish sliding in.
    ASSERT_TRUE(ModelHarness::waitUntil([&] { return view->inspector()->isVisible() &&
                                                      view->inspector()->width() > 300; }));
    ModelHarness::settle();
    laidOutWhole("inspector open");
    // The page is held by this pointer and is also a child of the window. Deleting it first takes
    // it off the window's list of children, so the window cannot delete it a second time.
    view.reset();
}

// The page beside the sidebar in the smallest and in the default main window.
INSTANTIATE_TEST_SUITE_P(MainWindowWidths, SessionsLayout, testing::Values(815, 875));

TEST(SessionsTable, LastActiveShowsEveryCommonPhraseWhole) {
    ModelHarness h;
    h->setRows({rowAt("a")});
    auto view = makeView(h.model());
    // The width left for text: the delegate insets it on both sides of the cell.
    const int room = view->table()->columnWidth(SessionsTableModel::activeColumn) - 2 * SessionsTableDelegate::cellInset;
    const QFontMetrics metrics(Fonts::font(12.5));
    using namespace std::chrono;
    // The ages run from 18 seconds to 800 days and include values just below a change of unit,
    // such as 59 minutes and 23 hours, where the number has two digits.
    for (const seconds ago : {seconds(18), seconds(59), seconds(minutes(2)), seconds(minutes(59)), seconds(hours(23)),
                              seconds(hours(30)), seconds(days(6)), seconds(days(13)), seconds(days(40)),
                              seconds(days(300)), seconds(days(800))}) {
        const QString phrase = DateText::relative(fixedNow - ago, fixedNow);
        EXPECT_LE(metrics.horizontalAdvance(phrase), room) << phrase.toStdString();
    }
}

}  // namespace
}  // namespace vt
