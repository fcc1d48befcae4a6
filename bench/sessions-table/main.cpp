// Upload progress in the sessions table: 10,000 rows, 100 progress reports a
// second for 5 s while the table scrolls by itself. Uploads go one row at a
// time, each to a row on screen. Each report goes through AppModel::setRow
// (so rowUpdated, the page and its table model and delegate, as in the
// application) and is timed (GUI-thread CPU time) from the call until the
// thread has handled everything it caused, paint included. The baseline, in
// the same run: a bare QTableView over the same rows, where a report sets one
// cell's text. Every piece of GUI-thread work (a scroll step, an upload
// moving on to the next row, a report) that takes over 16 ms of the thread's
// time counts as a stall; a 1 ms timer's wall-clock gaps over 16 ms are shown
// too (they also count what the machine's other load took).
// Prints the times per report, the area repainted, the stalls and, last,
// "ratio: <sessions table / bare table, mean time per report>".

#include "GapTicker.h"

#include "BenchSupport.h"
#include "app/support/ModelHarness.h"
#include "app/support/ModelSeed.h"
#include "model/AppModel.h"
#include "sessions/SessionsTableModel.h"
#include "sessions/SessionsView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using vt::SessionRow;

constexpr int kRows = 10'000;
constexpr int kReportsPerSecond = 100;
constexpr int kSeconds = 5;
constexpr int kScrollStep = 7;  // pixels per report: 700 px a second, never row-aligned
constexpr int kReportsPerRow = 20;  // then the upload moves on to the next row
constexpr qint64 kStallMs = 16;
constexpr int kRounds = 2;

std::vector<SessionRow> makeRows() {
    std::vector<SessionRow> rows;
    rows.reserve(kRows);
    const vt::Instant start = std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::sys_days(std::chrono::year(2026) / 11 / 1));
    for (int i = 0; i < kRows; ++i) {
        const std::string name = "/home/dev/.claude/projects/-home-dev-app" + std::to_string(i % 40) + "/session-" +
                                 std::to_string(i) + ".jsonl";
        SessionRow row = vt::test::seed::row(name, SessionRow::State{},
                                             vt::test::seed::eligibleEstimate(100 + i % 700, 300 + i % 2100));
        row.identity = vt::test::seed::identity(false, "Work on feature " + std::to_string(i));
        row.session.modified = start + std::chrono::minutes(i * 7);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The baseline: the same rows as plain texts, one cell set per report.
class BareModel : public QAbstractTableModel {
public:
    explicit BareModel(const std::vector<SessionRow>& rows) {
        cells_.reserve(rows.size());
        for (const SessionRow& row : rows) {
            const QString title = QString::fromStdString(row.identity->title.value_or(std::string()));
            cells_.push_back({title, QStringLiteral("Eligible"),
                              QStringLiteral("$1.00 – $3.00"), QStringLiteral("3 weeks ago"),
                              QStringLiteral("Ready")});
        }
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(cells_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return cells_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
    }
    void setStatus(int row, const QString& text) {
        cells_[static_cast<size_t>(row)][4] = text;
        const QModelIndex cell = index(row, 4);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }

private:
    std::vector<std::array<QString, 5>> cells_;
};

// Adds up the area the table's viewport repaints.
class PaintedArea : public QObject {
public:
    qint64 pixels = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) pixels += qint64(r.width()) * r.height();
        }
        return QObject::eventFilter(watched, event);
    }
};

struct Run {
    std::vector<qint64> reportNanos;
    qint64 reportPixels = 0;  // repainted for the reports
    int stalls = 0;               // pieces of work that held the GUI thread over kStallMs
    int gaps = 0;                 // 1 ms timer gaps over kStallMs (the machine's load shows here too)
    qint64 longestGapMs = 0;
    qint64 longestWorkNanos = 0;  // the longest single piece of work: scroll, upload step or report
    qint64 scrollNanos = 0;       // all scroll steps, their paint included
    int reports = 0;

    double meanMicros() const {
        qint64 total = 0;
        for (qint64 n : reportNanos) total += n;
        return reportNanos.empty() ? 0 : total / 1e3 / static_cast<double>(reportNanos.size());
    }
    double percentileMicros(double p) const {
        if (reportNanos.empty()) return 0;
        std::vector<qint64> sorted = reportNanos;
        std::sort(sorted.begin(), sorted.end());
        const auto at = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1));
        return sorted[at] / 1e3;
    }
};

// What a table is told: a row on screen starts uploading (returns how to
// find it again), its progress, and its end.
struct Upload {
    std::function<int(int displayRow)> start;
    std::function<void(int row, int percent)> progress;
    std::function<void(int row)> finish;
};

// Drives `table` for kSeconds: every 10 ms it scrolls, lets the scroll paint,
// then sends one progress report for the row being uploaded and times it to
// the end of the work it caused. Every kReportsPerRow reports the upload
// moves on to the row in the middle of the screen (untimed, but inside the
// stall count).
Run drive(QTableView* table, const Upload& upload) {
    Run run;
    QEventLoop loop;
    vt::bench::GapTicker ticker(kStallMs);
    QTimer reports;
    reports.setTimerType(Qt::PreciseTimer);
    reports.setInterval(1000 / kReportsPerSecond);
    QScrollBar* bar = table->verticalScrollBar();
    bar->setValue(0);
    PaintedArea painted;
    table->viewport()->installEventFilter(&painted);
    int current = -1;
    const auto timed = [&](const std::function<void()>& work) {
        const qint64 start = vt::bench::threadNanos();
        work();
        QCoreApplication::processEvents();
        const qint64 nanos = vt::bench::threadNanos() - start;
        run.longestWorkNanos = std::max(run.longestWorkNanos, nanos);
        if (nanos > kStallMs * 1'000'000) ++run.stalls;
        return nanos;
    };
    QObject::connect(&reports, &QTimer::timeout, [&] {
        run.scrollNanos += timed([&] {
            const int next = bar->value() + kScrollStep;
            bar->setValue(next > bar->maximum() ? 0 : next);
        });
        if (run.reports % kReportsPerRow == 0) {
            timed([&] {
                if (current >= 0) upload.finish(current);
                current = upload.start(std::max(0, table->rowAt(table->viewport()->height() / 2)));
            });
        }

        const int percent = 1 + run.reports % kReportsPerRow * 99 / kReportsPerRow;
        const qint64 paintedBefore = painted.pixels;
        run.reportNanos.push_back(timed([&] { upload.progress(current, percent); }));
        run.reportPixels += painted.pixels - paintedBefore;
        if (++run.reports >= kReportsPerSecond * kSeconds) loop.quit();
    });
    ticker.start();
    reports.start();
    loop.exec();
    ticker.stop();
    run.gaps = ticker.gapsOver();
    run.longestGapMs = ticker.longestMs();
    return run;
}

Run runSessionsTable(vt::AppModel& model, const std::map<std::string, int>& modelIndexOf) {
    vt::SessionsView view(model);
    view.resize(1100, 800);
    view.show();
    view.presentNow();
    QCoreApplication::processEvents();
    vt::SessionsTableModel* shown = view.tableModel();
    // As the upload batch and its progress relay do: a copy of the row with a new state.
    const auto setState = [&model](int index, SessionRow::State state) {
        SessionRow row = model.rows()[static_cast<size_t>(index)];
        row.state = std::move(state);
        model.setRow(index, std::move(row));
    };
    Upload upload;
    upload.start = [&](int displayRow) {
        const int index = modelIndexOf.at(shown->row(displayRow).id().string());
        setState(index, SessionRow::State::uploading(0));
        return index;
    };
    upload.progress = [&](int index, int percent) { setState(index, SessionRow::State::uploading(percent / 100.0)); };
    upload.finish = [&](int index) { setState(index, SessionRow::State::sent(std::nullopt)); };
    return drive(view.table(), upload);
}

Run runBareTable(const std::vector<SessionRow>& rows, QSize viewportSize) {
    BareModel bare(rows);
    QTableView table;
    table.setModel(&bare);
    table.verticalHeader()->hide();
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.verticalHeader()->setDefaultSectionSize(44);
    table.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table.horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table.resize(viewportSize + QSize(2, 32));
    table.show();
    QCoreApplication::processEvents();
    Upload upload;
    upload.start = [&](int displayRow) {
        bare.setStatus(displayRow, QStringLiteral("0%"));
        return displayRow;
    };
    upload.progress = [&](int row, int percent) { bare.setStatus(row, QString::number(percent) + QLatin1Char('%')); };
    upload.finish = [&](int row) { bare.setStatus(row, QStringLiteral("Sent")); };
    return drive(&table, upload);
}

void print(const char* name, const Run& run) {
    std::printf("%-28s %5d reports, per report: mean %7.1f us, median %7.1f us, p99 %7.1f us; "
                "%lld px repainted; per scroll step %.2f ms; longest work %.1f ms, stalls %d; "
                "timer gaps over %lld ms: %d (longest %lld ms)\n",
                name, run.reports, run.meanMicros(), run.percentileMicros(0.5), run.percentileMicros(0.99),
                static_cast<long long>(run.reportPixels / std::max(1, run.reports)),
                run.scrollNanos / 1e6 / std::max(1, run.reports), run.longestWorkNanos / 1e6,
                run.stalls, static_cast<long long>(kStallMs), run.gaps, static_cast<long long>(run.longestGapMs));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vt::bench::applyLook();

    const std::vector<SessionRow> rows = makeRows();
    std::map<std::string, int> modelIndexOf;
    for (int i = 0; i < kRows; ++i) modelIndexOf[rows[static_cast<size_t>(i)].id().string()] = i;
    vt::test::ModelHarness harness;
    harness.model().setRows(rows);

    QSize viewport;
    {
        vt::SessionsView probe(harness.model());
        probe.resize(1100, 800);
        probe.show();
        probe.presentNow();
        QCoreApplication::processEvents();
        viewport = probe.table()->viewport()->size();
    }

    // Best round of each for the times; the stalls of every round.
    Run table;
    Run bare;
    int stalls = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Run b = runBareTable(rows, viewport);
        const Run t = runSessionsTable(harness.model(), modelIndexOf);
        harness.model().setRows(rows);  // every row ready again
        if (round == 0 || b.meanMicros() < bare.meanMicros()) bare = b;
        if (round == 0 || t.meanMicros() < table.meanMicros()) table = t;
        stalls += t.stalls;
    }

    std::printf("rows: %d, %d reports a second for %d s while scrolling %d px a report, table viewport %dx%d\n",
                kRows, kReportsPerSecond, kSeconds, kScrollStep, viewport.width(), viewport.height());
    print("bare QTableView, one cell:", bare);
    print("sessions table (best round):", table);
    std::printf("stalls: %d (sessions table, work over %lld ms on the GUI thread, all %d rounds)\n", stalls,
                static_cast<long long>(kStallMs), kRounds);
    std::printf("ratio: %.2f\n", table.meanMicros() / std::max(bare.meanMicros(), 1e-3));
    return 0;
}
