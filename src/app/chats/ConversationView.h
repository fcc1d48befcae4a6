#pragma once

#include <QListView>

namespace vt {

class TickRows;

// The list of conversations. Assistive technology meets one button per row
// that reads as the row (title, flags, preview, details, status), is
// checkable, and is checked and selected while the row is ticked; its press
// and toggle actions do what a click does (rowPressed), so that a screen
// reader ticks a row the way the mouse and Space do (see TickRows).
class ConversationView final : public QListView {
    Q_OBJECT
public:
    explicit ConversationView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

signals:
    // A row was pressed by assistive technology, as a click would.
    void rowPressed(int row);

private:
    TickRows* rows_;
};

}  // namespace vt
