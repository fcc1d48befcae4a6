/*
 * Drives the shared spinner angle from a timer that stops itself when nothing is left to turn.
 * Model changes, scrolling and window events lead to wake, which starts the timer without looking
 * for checking rows. tick then works out the angle, has repaintSpinners mark the visible spinners,
 * and stops the timer if there were none. A new way for a checking row to come into view therefore
 * needs its own path to wake.
 */
#include "sessions/CheckingSpinnerClock.h"

#include "sessions/SessionCells.h"
#include "sessions/SessionsTableDelegate.h"
#include "sessions/SessionsTableModel.h"
#include "theme/ReduceMotion.h"

#include <QEvent>
#include <QScrollBar>
#include <QTableView>
#include <QWindow>

namespace vt {

namespace {
constexpr qint64 turnMilliseconds = 1000;  // one full turn a second, like the Spinner widget
}

CheckingSpinnerClock::CheckingSpinnerClock(QTableView& table, const SessionsTableModel& model,
                                           const SessionsTableDelegate& delegate, QObject* parent)
    : QObject(parent), table_(&table), model_(model), delegate_(delegate) {
    timer_.setInterval(frameMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &CheckingSpinnerClock::tick);
    // Anything that can bring a checking row on screen wakes the clock.
    connect(&model, &QAbstractItemModel::dataChanged, this, &CheckingSpinnerClock::wake);
    connect(&model, &QAbstractItemModel::modelReset, this, &CheckingSpinnerClock::wake);
    connect(&model, &QAbstractItemModel::rowsInserted, this, &CheckingSpinnerClock::wake);
    connect(&model, &QAbstractItemModel::layoutChanged, this, &CheckingSpinnerClock::wake);
    connect(table.verticalScrollBar(), &QScrollBar::valueChanged, this, &CheckingSpinnerClock::wake);
    connect(&ReduceMotion::instance(), &ReduceMotion::changed, this, &CheckingSpinnerClock::wake);
    table.installEventFilter(this);
    watchWindow();
    clock_.start();
}

void CheckingSpinnerClock::watchWindow() {
    QWidget* window = table_ ? table_->window() : nullptr;
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (window != window_) {
        // The table has had this filter since the constructor. When it is its own window, removing
        // the filter here would lose its show and hide events.
        if (window_ && window_ != table_) window_->removeEventFilter(this);
        window_ = window;
        if (window_ && window_ != table_) window_->installEventFilter(this);
    }
    if (handle != windowHandle_) {
        if (windowHandle_) windowHandle_->removeEventFilter(this);
        windowHandle_ = handle;
        if (windowHandle_) windowHandle_->installEventFilter(this);
    }
}

bool CheckingSpinnerClock::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == table_) {
        if (type == QEvent::Hide) timer_.stop();
        // Since the last look the table may have moved to another window, or its window may have
        // gained a native handle.
        if (type == QEvent::Show) watchWindow();
    }
    // Shown, resized, brought back from minimised or uncovered: there may be spinners to turn.
    const bool back = (watched == table_ && (type == QEvent::Show || type == QEvent::Resize)) ||
                      (watched == window_ && type == QEvent::WindowStateChange) ||
                      (watched == windowHandle_ && type == QEvent::Expose);
    // The filter runs before the watched object handles the event, so wake waits for the next pass
    // of the event loop.
    if (back) QTimer::singleShot(0, this, &CheckingSpinnerClock::wake);
    return QObject::eventFilter(watched, event);
}

bool CheckingSpinnerClock::onScreen() const {
    if (!table_ || !table_->isVisible() || table_->window()->isMinimized()) return false;
    const QWindow* window = table_->window()->windowHandle();
    return window && window->isExposed();
}

void CheckingSpinnerClock::wake() {
    if (ReduceMotion::isOn()) {
        timer_.stop();
        if (angle_ != 0) {
            angle_ = 0;
            repaintSpinners();
        }
        return;
    }
    if (!timer_.isActive() && onScreen()) timer_.start();
}

void CheckingSpinnerClock::tick() {
    if (!onScreen() || ReduceMotion::isOn()) {
        timer_.stop();
        return;
    }
    // The angle comes from elapsed time, not from counting ticks, so a late tick skips steps
    // instead of slowing the turn: at 1290 ms, 290 * 12 / 1000 gives step 3, which is 90 degrees.
    const qint64 step = clock_.elapsed() % turnMilliseconds * stepsPerTurn / turnMilliseconds;
    const qreal angle = static_cast<qreal>(step) * 360.0 / stepsPerTurn;
    // A late or early tick within the same step has nothing new to draw.
    if (angle == angle_) return;
    angle_ = angle;
    if (!repaintSpinners()) timer_.stop();
}

bool CheckingSpinnerClock::repaintSpinners() {
    if (!table_ || model_.rowCount() == 0) return false;
    const int viewportHeight = table_->viewport()->height();
    const int first = std::max(0, table_->rowAt(0));
    // rowAt gives -1 where there is no row, as when the rows end above the bottom of the viewport;
    // the last model row is then the limit.
    int last = table_->rowAt(viewportHeight - 1);
    if (last < 0) last = model_.rowCount() - 1;
    // The spinner stands in the eligibility column and, while a row is
    // inspected, in the Session cell's second line.
    const int column = model_.inspecting() ? SessionsTableModel::sessionColumn : SessionsTableModel::eligibilityColumn;
    bool any = false;
    for (int row = first; row <= last; ++row) {
        // An unpriced row is not checking by this test, so it does not keep the timer running.
        if (!SessionCells::eligibility(model_.row(row), model_.pricing()).checking) continue;
        any = true;
        const QRect cell = table_->visualRect(model_.index(row, column));
        table_->viewport()->update(delegate_.spinnerArea(cell, column));
    }
    return any;
}

}  // namespace vt
