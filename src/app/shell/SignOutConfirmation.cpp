/*
 * Builds and opens the sign-out question without blocking: the caller gets the box back at once,
 * and the answer arrives later through the callback.
 */
#include "shell/SignOutConfirmation.h"

#include <QPushButton>

namespace vt {

QMessageBox* SignOutConfirmation::open(QWidget* parent, const Texts& texts, std::function<void()> signOut) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Question);
    box->setTextFormat(Qt::PlainText);
    box->setText(texts.question);
    box->setInformativeText(texts.detail);
    QPushButton* confirm = box->addButton(texts.signOut, texts.signOutRole);
    QPushButton* cancel = box->addButton(texts.cancel, QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Every way of closing ends here, and only a click on the confirming button runs the callback;
    // Escape counts as Cancel.
    QObject::connect(box, &QMessageBox::finished, box, [box, confirm, signOut = std::move(signOut)] {
        if (box->clickedButton() == confirm) signOut();
    });
    box->open();
    // The box focuses its first button on showing; the focus belongs on Cancel.
    cancel->setFocus(Qt::OtherFocusReason);
    // The pointer dangles once the box has closed, so a caller that keeps it should use a
    // QPointer.
    return box;
}

}  // namespace vt
