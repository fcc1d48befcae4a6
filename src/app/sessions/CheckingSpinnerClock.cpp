#include "sessions/CheckingSpinnerClock.h"

#include "sessions/SessionCells.h"
#include "sessions/SessionsTableModel.h"
#include "theme/ReduceMotion.h"

#include <QEvent>
#include <QScrollBar>
#include <QTableView>

#include <cmath>

namespace vt {

namespace {
constexpr qreal turnMilliseconds = 1000;  // one full turn a second, like the Spinner widget
}

CheckingSpinnerClock::CheckingSpinnerClock(QTableView& table, const SessionsTableModel& model, QObject* parent)
    : QObject(parent), table_(&table), model_(model) {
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
    clock_.start();
}

bool CheckingSpinnerClock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        QTimer::singleShot(0, this, &CheckingSpinnerClock::wake);
    return QObject::eventFilter(watched, event);
}

void CheckingSpinnerClock::wake() {
    if (ReduceMotion::isOn()) {
        timer_.stop();
        if (angle_ != 0) {
            angle_ = 0;
            repaintSpinnerCells();
        }
        return;
    }
    if (!timer_.isActive() && table_ && table_->isVisible()) timer_.start();
}

void CheckingSpinnerClock::tick() {
    if (!table_ || !table_->isVisible() || ReduceMotion::isOn()) {
        timer_.stop();
        return;
    }
    angle_ = std::fmod(static_cast<qreal>(clock_.elapsed()), turnMilliseconds) * 360.0 / turnMilliseconds;
    if (!repaintSpinnerCells()) timer_.stop();
}

bool CheckingSpinnerClock::repaintSpinnerCells() {
    if (!table_ || model_.rowCount() == 0) return false;
    const int viewportHeight = table_->viewport()->height();
    const int first = std::max(0, table_->rowAt(0));
    int last = table_->rowAt(viewportHeight - 1);
    if (last < 0) last = model_.rowCount() - 1;
    // The spinner stands in the eligibility column and, while a row is
    // inspected, in the Session cell's second line.
    const int column = model_.inspecting() ? SessionsTableModel::sessionColumn : SessionsTableModel::eligibilityColumn;
    bool any = false;
    for (int row = first; row <= last; ++row) {
        if (!SessionCells::eligibility(model_.row(row)).checking) continue;
        any = true;
        table_->viewport()->update(table_->visualRect(model_.index(row, column)));
    }
    return any;
}

}  // namespace vt
