/*
 * Carries out what the user asks of the sessions table: sending rows and showing them in their
 * folder, from the context menu or through sendChosen(). The current choice is fetched through the
 * chosen_ callback each time, so no copy of it can go stale here. Uploads go through the model and
 * launch(); flagged rows pass through a confirmation first, and only that path calls upload with
 * true.
 */
#include "sessions/SessionsActions.h"

#include "model/AppModel.h"
#include "model/Background.h"
#include "platform/DesktopIntegration.h"
#include "sessions/SessionsStrings.h"
#include "sessions/SessionsTableModel.h"

#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

namespace vt {

namespace S = SessionsStrings;
using P = SessionsPresenter;

SessionsActions::SessionsActions(AppModel& model, QTableView& table, const SessionsTableModel& rows, Chosen chosen,
                                 QWidget& page)
    : QObject(&page),
      model_(model),
      table_(table),
      viewport_(table.viewport()),
      rows_(rows),
      chosen_(std::move(chosen)),
      page_(page) {
    table_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&table_, &QWidget::customContextMenuRequested, this, &SessionsActions::showContextMenu);
    // The filter sits on the viewport because a scroll area's mouse events arrive there and not at
    // the table itself.
    viewport_->installEventFilter(this);
}

QMenu* SessionsActions::contextMenu(const QPoint& viewportPos) {
    const QModelIndex index = table_.indexAt(viewportPos);
    std::optional<std::filesystem::path> clicked;
    // A click below the last row has no valid index and leaves this unset, so contextTargets gets
    // just the choice.
    if (index.isValid()) clicked = rows_.row(index.row()).id();
    const P::Ids targets = P::contextTargets(clicked, P::ids(chosen_()));
    auto* menu = new QMenu(&page_);
    QAction* sendAction = menu->addAction(S::menuSend);
    sendAction->setEnabled(P::contextSendEnabled(model_.rows(), targets));
    // The targets are captured by value: the action applies to the rows the menu was opened for,
    // even if the choice changes while it is up.
    connect(sendAction, &QAction::triggered, this, [this, targets] { launch(model_.upload(targets, false)); });
    QAction* reveal = menu->addAction(S::menuShowInFolder);
    reveal->setEnabled(!targets.empty());
    connect(reveal, &QAction::triggered, this, [this, targets] { revealInFolder(targets); });
    return menu;
}

bool SessionsActions::eventFilter(QObject* watched, QEvent* event) {
    // A right click opens the menu for the clicked row without choosing it:
    // the table would otherwise replace the user's choice on the press.
    if (watched == viewport_) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick) {
            // Press, release and double click are swallowed alike. The menu still opens, since Qt
            // delivers the context menu request as a separate event.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SessionsActions::showContextMenu(const QPoint& pos) {
    QMenu* menu = contextMenu(pos);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The position is in viewport coordinates, as indexAt expects too. popup() returns at once, so
    // the menu deletes itself on closing.
    menu->popup(table_.viewport()->mapToGlobal(pos));
}

void SessionsActions::revealInFolder(const P::Ids& urls) {
    if (urls.empty()) return;
    DesktopIntegration::instance().showInFolder(std::vector<std::filesystem::path>(urls.begin(), urls.end()));
}

void SessionsActions::sendChosen() {
    // Read once, so that the sendable and the flagged rows come from the same choice.
    const auto chosenRows = chosen_();
    const P::SendAction action = P::sendAction(P::sendable(chosenRows), P::flagged(chosenRows));
    if (action.confirm) {
        askBeforeSendingFlagged();
        return;
    }
    if (!action.urls.empty()) launch(model_.upload(action.urls, false));
}

// Returns while the question is still open; the answer arrives in the finished handler, which
// clears the flag whichever way the box was closed.
void SessionsActions::askBeforeSendingFlagged() {
    confirmFlagged_ = true;
    auto* box = new QMessageBox(QMessageBox::Warning, S::confirmTitle, S::confirmTitle, QMessageBox::NoButton, &page_);
    box->setObjectName(QStringLiteral("confirmFlagged"));
    box->setInformativeText(S::confirmMessage);
    QPushButton* sendAnyway = box->addButton(S::confirmSend, QMessageBox::AcceptRole);
    box->addButton(S::confirmCancel, QMessageBox::RejectRole);
    box->setDefaultButton(sendAnyway);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this, box, sendAnyway] {
        confirmFlagged_ = false;
        // Compares the button, so closing the box with Escape or Cancel sends nothing.
        if (box->clickedButton() == sendAnyway) sendFlagged();
    });
    confirm_ = box;
    box->open();
}

void SessionsActions::sendFlagged() {
    // The choice is read again after the answer, so rows no longer chosen or no longer flagged are
    // left out, and an empty result starts no upload.
    const P::Ids urls = P::ids(P::flagged(chosen_()));
    if (!urls.empty()) launch(model_.upload(urls, true));
}

}  // namespace vt
