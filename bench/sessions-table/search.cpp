// The Sessions search and select-all at a heavy user's scale: 50,000 rows.
// A query is typed into the page's search field one character at a time
// (then taken back one at a time), and then every row is chosen with
// Ctrl+A. Each step is timed (GUI-thread CPU time) from the key to the end
// of the work it caused, paint included. The baseline, in the same run: a
// bare QTableView over a QSortFilterProxyModel of the same titles
// (setFilterFixedString, case-insensitive) and one
// QItemSelectionModel::select of every row.
// Prints the times per keystroke and of select-all for both and, last,
// "ratio: <page / baseline, keystrokes and select-all together>".

#include "BenchSupport.h"
#include "app/support/ModelHarness.h"
#include "app/support/ModelSeed.h"
#include "model/AppModel.h"
#include "sessions/SessionsTableModel.h"
#include "sessions/SessionsView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using vt::SessionRow;

constexpr int kRows = 50'000;
constexpr int kRounds = 3;
// Both sides type this text, so their keystrokes can be compared. Its 12 characters make 24 steps
// in steps(). In full it matches 11 titles of the 50,000: row 4217 and rows 42170 to 42179.
const QString kQuery = QStringLiteral("feature 4217");

// makeRows picks from these with i % 8, so the modulus has to change along with the number of
// entries.
const char* const kWords[] = {"Fix", "Refactor", "Port", "Review", "Speed up", "Document", "Test", "Work on"};

std::vector<SessionRow> makeRows() {
    std::vector<SessionRow> rows;
    rows.reserve(kRows);
    const vt::Instant start = std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::sys_days(std::chrono::year(2026) / 11 / 1));
    for (int i = 0; i < kRows; ++i) {
        const std::string name = "/home/dev/.claude/projects/-home-dev-app" + std::to_string(i % 40) + "/session-" +
                                 std::to_string(i) + ".jsonl";
        SessionRow row = vt::test::seed::row(name, SessionRow::State::ready(),
                                             vt::test::seed::eligibleEstimate(100 + i % 700, 300 + i % 2100));
        // Every title contains "feature ", so the first eight characters typed rule out no title,
        // and the number after it does the narrowing. The accented letter puts non-ASCII text
        // through the conversion to QString.
        row.identity = vt::test::seed::identity(false, std::string(kWords[i % 8]) + " feature " + std::to_string(i) +
                                                           " in Módulo " + std::to_string(i % 97));
        // 7919 shares no factor with 50,000, so each row gets a minute of its own, and the times
        // are scattered rather than in row order: row 1 gets 7919, row 7 gets 55433 % 50000 =
        // 5433. The largest product, about 396 million, still fits an int.
        row.session.modified = start + std::chrono::minutes((i * 7919) % kRows);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The source model under the baseline's proxy. Only column 0 differs from row to row, and it is
// the column the proxy filters on; the other four give a constant text so that there is something
// to paint.
class TitleModel : public QAbstractTableModel {
public:
    explicit TitleModel(const std::vector<SessionRow>& rows) {
        titles_.reserve(rows.size());
        // Both the identity and its title are dereferenced unchecked, so every row passed in must
        // have them, as makeRows intends.
        for (const SessionRow& row : rows) titles_.push_back(QString::fromStdString(*row.identity->title));
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(titles_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override {
        // The proxy filters on the display role unless told otherwise, so this one role serves
        // both filtering and painting.
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        if (index.column() == 0) return titles_[static_cast<size_t>(index.row())];
        return QStringLiteral("Ready");
    }

private:
    std::vector<QString> titles_;
};

// The events are processed before the clock is read again, so layout and paint that the work only
// posted are charged to it. Time spent waiting, or used by other threads, is not in the result.
qint64 timed(const std::function<void()>& work) {
    const qint64 start = vt::bench::threadNanos();
    work();
    QCoreApplication::processEvents();
    return vt::bench::threadNanos() - start;
}

struct Run {
    std::vector<qint64> keystrokes;
    qint64 selectAll = 0;
    // Rows chosen after select-all. It is printed for both sides, to show whether they selected
    // the same number.
    int shownAtEnd = 0;
    double meanKeystrokeMs() const {
        qint64 total = 0;
        for (qint64 n : keystrokes) total += n;
        return keystrokes.empty() ? 0 : total / 1e6 / static_cast<double>(keystrokes.size());
    }
    double worstKeystrokeMs() const {
        return keystrokes.empty() ? 0 : *std::max_element(keystrokes.begin(), keystrokes.end()) / 1e6;
    }
    // The figure that decides the best round and the ratio: 24 keystrokes of 2 ms and a select-all
    // of 12 ms give 60 ms.
    double totalMs() const {
        qint64 total = selectAll;
        for (qint64 n : keystrokes) total += n;
        return total / 1e6;
    }
};

// Types kQuery, then takes it back, one character a step.
std::vector<QString> steps() {
    std::vector<QString> out;
    for (qsizetype n = 1; n <= kQuery.size(); ++n) out.push_back(kQuery.left(n));
    // Starts one short of the full text, so that the full text occurs once, and ends with the
    // empty string, so that the filter is lifted before select-all. The signed index lets n >= 0
    // end the loop.
    for (qsizetype n = kQuery.size() - 1; n >= 0; --n) out.push_back(kQuery.left(n));
    return out;
}

Run runPage(vt::AppModel& model) {
    Run run;
    vt::SessionsView view(model);
    view.resize(1100, 800);
    view.show();
    view.presentNow();
    QCoreApplication::processEvents();
    for (const QString& text : steps())
        run.keystrokes.push_back(timed([&] {
            view.searchField()->setText(text);
            // Called within the timed work, as in the select-all below, so that its cost counts as
            // part of the step.
            view.presentNow();
        }));
    run.selectAll = timed([&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        // sendEvent hands the key straight to the table and returns once it is handled, so neither
        // keyboard focus nor the event queue matters, and the event can live on the stack.
        QCoreApplication::sendEvent(view.table(), &key);
        view.presentNow();
    });
    run.shownAtEnd = static_cast<int>(model.sessionSelection().size());
    // The selection belongs to the model, which outlives this view, so it would carry over into
    // the next round. It has to be counted before it is cleared.
    model.setSessionSelection({});
    return run;
}

Run runBaseline(const std::vector<SessionRow>& rows) {
    Run run;
    TitleModel titles(rows);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&titles);
    proxy.setFilterKeyColumn(0);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QTableView table;
    table.setModel(&proxy);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::ExtendedSelection);
    table.verticalHeader()->hide();
    // Fixed sections of one height spare the view from measuring rows by their contents.
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.verticalHeader()->setDefaultSectionSize(44);
    table.resize(1100, 700);
    table.show();
    QCoreApplication::processEvents();
    for (const QString& text : steps()) run.keystrokes.push_back(timed([&] { proxy.setFilterFixedString(text); }));
    run.selectAll = timed([&] {
        // One range from corner to corner, (0, 0) to (49999, 4) when all rows are shown. It relies
        // on the last step having lifted the filter.
        const QItemSelection all(proxy.index(0, 0), proxy.index(proxy.rowCount() - 1, proxy.columnCount() - 1));
        table.selectionModel()->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
    run.shownAtEnd = static_cast<int>(table.selectionModel()->selectedRows().size());
    return run;
}

void print(const char* name, const Run& run) {
    std::printf("%-36s per keystroke: mean %7.2f ms, worst %7.2f ms (%zu keystrokes); select-all %7.2f ms "
                "(%d rows chosen)\n",
                name, run.meanKeystrokeMs(), run.worstKeystrokeMs(), run.keystrokes.size(), run.selectAll / 1e6,
                run.shownAtEnd);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vt::bench::applyLook();

    const std::vector<SessionRow> rows = makeRows();
    vt::test::ModelHarness harness;
    harness.model().setRows(rows);

    // Best round of each.
    Run page;
    Run bare;
    for (int round = 0; round < kRounds; ++round) {
        const Run b = runBaseline(rows);
        const Run p = runPage(harness.model());
        // A fresh Run totals 0 ms, which no round could beat, so the first round is taken
        // unconditionally.
        if (round == 0 || b.totalMs() < bare.totalMs()) bare = b;
        if (round == 0 || p.totalMs() < page.totalMs()) page = p;
    }

    std::printf("rows: %d; query \"%s\" typed and taken back one character at a time, then Ctrl+A\n", kRows,
                kQuery.toUtf8().constData());
    print("QTableView + QSortFilterProxyModel:", bare);
    print("sessions page (best round):", page);
    std::printf("ratio: %.2f\n", page.totalMs() / std::max(bare.totalMs(), 1e-3));
    return 0;
}
