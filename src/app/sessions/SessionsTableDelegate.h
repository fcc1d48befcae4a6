#pragma once

#include "sessions/SessionCells.h"

#include <QCache>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <memory>

namespace vt {

class Badge;
class CheckingSpinnerClock;
class PayoutBar;
class SessionsTableModel;

// Draws the sessions table's cells: the two-line Session cell, the
// eligibility badge, the estimate, the relative time and the status. The
// shared badge and bar widgets are drawn into the cell, never shown.
class SessionsTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 44;
    static constexpr int cellInset = 6;

    SessionsTableDelegate(const SessionsTableModel& model, QObject* parent = nullptr);
    ~SessionsTableDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The clock that turns the "Checking…" spinners; without one they stand still.
    void setSpinnerClock(const CheckingSpinnerClock* clock) { spinnerClock_ = clock; }
    // Where a checking row's spinner turns in its cell of `column`, with its
    // antialiased edge: all a turn needs repainted.
    QRect spinnerArea(const QRect& cell, int column) const;

private:
    struct SessionLines {
        QRect title;
        QRect second;
    };
    // The Session cell's two lines in its content rectangle.
    SessionLines sessionLines(const QRect& rect) const;
    void paintSession(QPainter& p, const QRect& rect, const SessionRow& row) const;
    // Draws the badge (or the checking spinner) at the left of rect; returns its width.
    int paintBadge(QPainter& p, const QRect& rect, const SessionCells::Badge& badge) const;
    void paintEstimate(QPainter& p, const QRect& rect, const SessionRow& row) const;
    void paintStatus(QPainter& p, const QRect& rect, const SessionRow& row) const;
    void paintFocusRing(QPainter& p, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Draws the text elided to rect; returns the width it took.
    int paintText(QPainter& p, const QRect& rect, const QString& text, qreal px, int weight,
                  const QColor& color) const;
    // The checking ring at the left of rect, at the clock's angle.
    void paintSpinner(QPainter& p, const QRect& rect) const;

    // The widget drawn into a pixmap at the painter's pixel ratio.
    static QPixmap snapshot(QWidget& widget, const QPainter& p);
    static qreal pixelRatio(const QPainter& p);

    const SessionsTableModel& model_;
    std::unique_ptr<Badge> badge_;
    std::unique_ptr<PayoutBar> bar_;
    // Texts laid out once, elided to their width: scrolling repaints every
    // cell, and shaping the same texts again is most of that work.
    mutable QCache<QString, QStaticText> texts_{4000};
    const CheckingSpinnerClock* spinnerClock_ = nullptr;
};

}  // namespace vt
