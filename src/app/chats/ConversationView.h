#pragma once

#include <QAccessible>
#include <QHash>
#include <QListView>

namespace vt {

// The list of conversations as assistive technology meets it: one button per
// row that reads as the row (title, flags, preview, details, status), is
// checkable, and is checked and selected while the row is ticked. Its press
// and toggle actions do what a click does (rowPressed), so that a screen
// reader ticks a row the way the mouse and Space do. Qt's own list items
// would select the item instead, which this list, ticking rather than
// selecting, ignores.
class ConversationView final : public QListView {
    Q_OBJECT
public:
    explicit ConversationView(QWidget* parent = nullptr);
    ~ConversationView() override;

    void setModel(QAbstractItemModel* model) override;
    // The element of a drawn row (nullptr outside the rows).
    QAccessibleInterface* rowInterface(int row) const;
    int rowCount() const;

signals:
    // A row was pressed by assistive technology, as a click would.
    void rowPressed(int row);

private:
    void forgetRows();
    // Tells assistive technology what changed on the rows it has seen.
    void announceRows();

    mutable QHash<int, QAccessible::Id> rows_;
};

}  // namespace vt
