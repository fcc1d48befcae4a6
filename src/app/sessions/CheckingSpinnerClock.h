#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QTableView;
class QWindow;

namespace vt {

class SessionsTableDelegate;
class SessionsTableModel;

// Turns the "Checking…" spinners the sessions table paints into its cells.
// While a row on screen is checking and the window shows, it steps one
// shared angle a twelfth of a turn at a time (a turn a second) and repaints
// just the spinners, not the cells around them; with nothing to turn, the
// window hidden or minimised, or with reduced motion, it sleeps and the
// angle rests. A page of spinners then costs next to nothing.
class CheckingSpinnerClock : public QObject {
    Q_OBJECT
public:
    static constexpr int stepsPerTurn = 12;
    static constexpr int frameMilliseconds = 1000 / stepsPerTurn;

    CheckingSpinnerClock(QTableView& table, const SessionsTableModel& model, const SessionsTableDelegate& delegate,
                         QObject* parent = nullptr);

    // The spinners' turn in degrees: a whole step, 0 up to 360.
    qreal angle() const { return angle_; }
    bool isRunning() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wake();
    void tick();
    // Whether the table is on screen: shown, in a window that is not minimised.
    bool onScreen() const;
    // Follows the table's window, whose coming back (from minimised, or
    // uncovered) wakes the clock.
    void watchWindow();
    // Repaints the spinners on screen; false when there are none.
    bool repaintSpinners();

    QPointer<QTableView> table_;
    QPointer<QWidget> window_;
    QPointer<QWindow> windowHandle_;
    const SessionsTableModel& model_;
    const SessionsTableDelegate& delegate_;
    QTimer timer_;
    QElapsedTimer clock_;
    qreal angle_ = 0;
};

}  // namespace vt
