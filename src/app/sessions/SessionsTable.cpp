#include "sessions/SessionsTable.h"

#include <QFocusEvent>
#include <QMouseEvent>

namespace vt {

namespace {

// Whether a selection command changes only the rows it names.
bool amends(QItemSelectionModel::SelectionFlags command) {
    if (command == QItemSelectionModel::NoUpdate || command.testFlag(QItemSelectionModel::Clear)) return false;
    if (command.testFlag(QItemSelectionModel::Toggle)) return true;
    // Select on its own is Space on one row; with Current it is a range.
    return !command.testFlag(QItemSelectionModel::Current);
}

}  // namespace

SessionsTable::SessionsTable(QWidget* parent) : QTableView(parent) {
    // Moves with the button up reach the table too: the first after a
    // release that went elsewhere ends the hold.
    viewport()->setMouseTracking(true);
}

bool SessionsTable::takeAmends() {
    const bool taken = amends_;
    amends_ = false;
    return taken;
}

void SessionsTable::selectAll() {
    if (!model() || model()->rowCount(rootIndex()) == 0) return;
    amends_ = false;
    QTableView::selectAll();
    // Qt tells no change when every shown row was selected already.
    emit choiceReplaced();
}

QItemSelectionModel::SelectionFlags SessionsTable::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const {
    const QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
    // Every press, move and release asks; the change it makes follows at once.
    amends_ = amends(command);
    // A range (Shift, a drag) carries no Clear, yet replaces as a plain click does.
    if (command != QItemSelectionModel::NoUpdate && !amends_) replaces_ = true;
    return command;
}

void SessionsTable::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        held_ = true;
        abandoned_ = false;
    }
    replaces_ = false;
    QTableView::mousePressEvent(event);
    tellReplaced();
}

// A drag's range replaces the choice as each move makes it: rows a search
// typed meanwhile hides stay chosen when the release comes, which names none.
void SessionsTable::mouseMoveEvent(QMouseEvent* event) {
    const bool buttonDown = event->buttons().testFlag(Qt::LeftButton);
    // The button is up, yet no release came: it went elsewhere.
    if (held_ && !buttonDown) abandonHold();
    if (abandoned_ && buttonDown) return;
    replaces_ = false;
    QTableView::mouseMoveEvent(event);
    tellReplaced();
}

void SessionsTable::mouseReleaseEvent(QMouseEvent* event) {
    if (abandoned_ && event->button() == Qt::LeftButton) {
        abandoned_ = false;
        return;
    }
    replaces_ = false;
    QTableView::mouseReleaseEvent(event);
    tellReplaced();
    if (event->button() == Qt::LeftButton) letGo();
}

// Hidden under a held button (the page left mid-drag), no release comes.
void SessionsTable::hideEvent(QHideEvent* event) {
    QTableView::hideEvent(event);
    abandonHold();
}

// Whatever takes the focus under the held button may take its release too:
// a popup (a right click's menu mid-drag), another window, or a control a
// shortcut focused.
void SessionsTable::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    abandonHold();
}

// A disabled table gets no release; enabled again, it must not wait for one.
void SessionsTable::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) abandonHold();
}

void SessionsTable::abandonHold() {
    if (!held_) return;
    abandoned_ = true;
    // The next click chooses its own row, not a range from where this drag began.
    stopAutoScroll();
    setState(NoState);
    letGo();
}

void SessionsTable::letGo() {
    if (!held_) return;
    held_ = false;
    emit pointerReleased();
}

void SessionsTable::keyPressEvent(QKeyEvent* event) {
    replaces_ = false;
    QTableView::keyPressEvent(event);
    tellReplaced();
}

void SessionsTable::tellReplaced() {
    if (!replaces_) return;
    replaces_ = false;
    emit choiceReplaced();
}

}  // namespace vt
