#pragma once

#include "model/SessionRow.h"
#include "sessions/SessionsPresenter.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QMenu;
class QPoint;
class QTableView;
class QWidget;

namespace vt {

class AppModel;
class SessionsTableModel;

// What the Sessions page does with the chosen sessions: send them (asking
// first when flagged ones are among them), show them in the file manager,
// and the table's context menu that offers both for the chosen rows or the
// one clicked.
class SessionsActions : public QObject {
    Q_OBJECT
public:
    // The rows shown and chosen now.
    using Chosen = std::function<std::vector<SessionRow>()>;

    // Takes over the table's context menu; `page` owns the menus and the question.
    SessionsActions(AppModel& model, QTableView& table, const SessionsTableModel& rows, Chosen chosen, QWidget& page);

    // The context menu for a point in the table's viewport (not shown).
    QMenu* contextMenu(const QPoint& viewportPos);
    // The Send button's action.
    void sendChosen();
    void revealInFolder(const SessionsPresenter::Ids& urls);

    bool confirmingFlagged() const { return confirmFlagged_; }
    QMessageBox* confirmation() const { return confirm_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showContextMenu(const QPoint& pos);
    void askBeforeSendingFlagged();
    void sendFlagged();

    AppModel& model_;
    QTableView& table_;
    // The table's viewport as it was at set-up. The filter compares against
    // this pointer and never asks the table: the viewport, a child, still
    // delivers events while the table is being destroyed, after the scroll
    // area's own destructor has run.
    QWidget* const viewport_;
    const SessionsTableModel& rows_;
    Chosen chosen_;
    QWidget& page_;
    bool confirmFlagged_ = false;
    QPointer<QMessageBox> confirm_;
};

}  // namespace vt
