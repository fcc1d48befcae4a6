/*
 * Builds the confirm step once and then keeps it equal to the model. User clicks go to the model
 * through the two connections, and present() copies the model's state back onto the widgets, with
 * the wording and the button's state worked out by ConfirmPresenter. The widgets hold no decision
 * of their own, so present() has to run after a change in the model for it to show.
 */
#include "chats/ConfirmStep.h"

#include "chats/UploadChatsStrings.h"
#include "model/AppModel.h"
#include "model/Background.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandLabel.h"
#include "theme/Card.h"
#include "theme/CheckBox.h"
#include "theme/FocusKeeper.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vt {

namespace S = UploadChatsStrings;
namespace P = ConfirmPresenter;

ConfirmStep::ConfirmStep(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* explanation = new BrandLabel(S::explanation, 13, QFont::Normal, Brand::mutedText, this);
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    auto* card = new Card(this);
    card->setPadding(12);
    auto* toggleRow = new QWidget(card);
    auto* row = new QHBoxLayout(toggleRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    reviewed_ = new CheckBox(toggleRow);
    reviewed_->setAccessibleName(S::reviewed);
    reviewedLabel_ = new BrandLabel(S::reviewed, 13, QFont::Normal, Brand::ink, toggleRow);
    reviewedLabel_->setWordWrap(true);
    reviewedLabel_->setCursor(Qt::PointingHandCursor);
    // The label is not part of the check box, so its clicks are caught in eventFilter().
    reviewedLabel_->installEventFilter(this);
    row->addWidget(reviewed_, 0, Qt::AlignTop);
    row->addWidget(reviewedLabel_, 1);
    card->setContent(toggleRow);
    column->addWidget(card);

    warning_ = new BrandLabel(QString(), 12, QFont::Normal, Brand::danger, this);
    warning_->setWordWrap(true);
    warning_->hide();
    column->addWidget(warning_);

    send_ = new BrandButton(S::send, BrandButton::Kind::Primary, this);
    column->addWidget(send_, 0, Qt::AlignLeft);
    sendReason_ = new BrandLabel(QString(), 12, QFont::Normal, Brand::mutedText, this);
    sendReason_->setWordWrap(true);
    sendReason_->hide();
    column->addWidget(sendReason_);

    // Only the user's own clicks write the model.
    connect(reviewed_, &QAbstractButton::clicked, this, [this](bool on) { model_.setChatReviewed(on); });
    connect(send_, &QAbstractButton::clicked, this, [this] { launch(model_.sendChats()); });
    // Last, because it writes to every widget made above.
    present();
}

// Makes the label act as part of the check box. A left release counts only inside the label, so
// dragging off it before letting go cancels the click.
bool ConfirmStep::eventFilter(QObject* watched, QEvent* event) {
    if (watched == reviewedLabel_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && reviewedLabel_->rect().contains(mouse->position().toPoint())) {
            // click() emits clicked, which is what writes the model; setChecked() would tick the
            // box and leave the model behind.
            reviewed_->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Safe to repeat: setChecked() does not emit clicked, so showing the model's value never writes it
// back.
void ConfirmStep::present() {
    reviewed_->setChecked(model_.chatReviewed());
    const auto warning = P::flaggedWarning(P::flaggedCount(model_.chatRows(), model_.chatSelection()));
    warning_->setText(warning.value_or(QString()));
    warning_->setVisible(warning.has_value());
    const P::SendButton button = P::sendButton(model_.chatSelection().size(), model_.chatReviewed(),
                                               model_.chatSending(), model_.chatReading());
    sendReason_->setText(button.reason);
    sendReason_->setVisible(!button.reason.isEmpty());
    send_->setText(button.text);
    send_->setSymbol(button.symbol);
    send_->setBusy(button.busy);
    // A focused button that is disabled would hand the focus on to the next
    // control down the window, and the scrolling page would jump there, away
    // from the send's progress: the focus moves to the nearest control here.
    if (!button.enabled && send_->hasFocus()) {
        // The keeper is made while Send still has the focus and restores after the disabling, so
        // these three lines must stay in this order. The return skips the plain setEnabled()
        // below, which has nothing left to do.
        FocusKeeper keep(this, this);
        send_->setEnabled(false);
        keep.restore();
        return;
    }
    send_->setEnabled(button.enabled);
}

}  // namespace vt
