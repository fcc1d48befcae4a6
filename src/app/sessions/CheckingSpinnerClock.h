#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QTableView;

namespace vt {

class SessionsTableModel;

// Turns the "Checking…" spinners the sessions table paints into its cells.
// While a row on screen is checking, it advances one shared angle about 30
// times a second and repaints just the cells that hold a spinner; with
// nothing to turn, or with reduced motion, it sleeps and the angle rests.
class CheckingSpinnerClock : public QObject {
    Q_OBJECT
public:
    static constexpr int frameMilliseconds = 33;

    CheckingSpinnerClock(QTableView& table, const SessionsTableModel& model, QObject* parent = nullptr);

    // The spinners' turn in degrees, 0 up to 360.
    qreal angle() const { return angle_; }
    bool isRunning() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wake();
    void tick();
    // Repaints the spinner cells on screen; false when there are none.
    bool repaintSpinnerCells();

    QPointer<QTableView> table_;
    const SessionsTableModel& model_;
    QTimer timer_;
    QElapsedTimer clock_;
    qreal angle_ = 0;
};

}  // namespace vt
