#pragma once

#include <QAccessible>
#include <QHash>
#include <QObject>

#include <functional>

class QAbstractItemModel;
class QAbstractItemView;

namespace vt {

// The rows of a list that ticks its rows rather than selecting them, as
// assistive technology meets them: one checkable button per row that reads
// as the row (its Qt::AccessibleTextRole) and is checked and selected while
// the row's Qt::CheckStateRole is checked. Its press and toggle actions call
// `press`, so that a screen reader ticks a row the way a click does; Qt's
// own list items would select it instead. Installed through
// Accessibility::setTickRows, whose factory gives the list its interface.
class TickRows final : public QObject {
    Q_OBJECT
public:
    TickRows(QAbstractItemView* view, std::function<void(int row)> press);
    ~TickRows() override;

    // Follows the rows of the view's model (call after each setModel).
    void watch(QAbstractItemModel* model);
    // The element of a drawn row (nullptr outside the rows).
    QAccessibleInterface* row(int row) const;
    int count() const;

    // The list's own interface: its rows are its children.
    static QAccessibleInterface* listInterface(QAbstractItemView* view);
    static TickRows* of(const QAbstractItemView* view);

private:
    friend class TickRowAccessible;
    void press(int row) const;
    void forget();
    // Tells assistive technology what changed on the rows it has seen.
    void announce();

    QAbstractItemView* view_;
    std::function<void(int)> press_;
    QAbstractItemModel* model_ = nullptr;
    mutable QHash<int, QAccessible::Id> rows_;
};

}  // namespace vt
