#pragma once

#include <QItemSelectionModel>
#include <QTableView>

namespace vt {

// The sessions table: Qt's table, which also tells what the user's changes
// of its selection mean for the rows it does not show. The choice can hold
// rows a search or the source filter hides: a toggle (Ctrl+click,
// Ctrl+Space) or Space changes only the rows it names and leaves those
// chosen; a plain click, a move by arrow key, a range (Shift, a drag) or
// Select all makes the table's selection the whole choice.
class SessionsTable : public QTableView {
    Q_OBJECT
public:
    explicit SessionsTable(QWidget* parent = nullptr);

    // Whether the change of selection under way names its rows only; read
    // once per change (a change made by the program replaces).
    bool takeAmends();
    // Select all replaces the choice with the shown rows; with none shown it
    // selects nothing and leaves the choice, hidden rows included, alone.
    void selectAll() override;
    // Whether the primary button went down in the table and is still held
    // (a click or drag under way): what the page lays out around the table
    // waits for the release, so that no row moves under the pointer.
    bool pointerHeld() const { return held_; }

signals:
    // A click, drag or key made the table's selection the whole choice,
    // also where the rows it shows selected stayed the same (a click on the
    // one chosen row shown, or Shift+Down or Ctrl+A over shown rows all
    // chosen already, while a search hides other chosen rows).
    void choiceReplaced();
    // The button held since a press in the table was let go.
    void pointerReleased();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void letGo();
    // Ends a hold whose release will not come here: the drag stops where it
    // is, as a release would stop it, and the button's later moves and
    // release choose nothing.
    void abandonHold();
    void tellReplaced();

    mutable bool amends_ = false;
    mutable bool replaces_ = false;  // the input in hand issued a command that replaces
    bool held_ = false;
    bool abandoned_ = false;  // a hold was ended before its release: moves and release wait for a new press
};

}  // namespace vt
