#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace vt {

// The question asked before signing out, whichever window asks it: a box
// modal to that window, opened with Cancel as its default and focused
// button, so that Return pressed twice (once for the menu item, once more)
// never signs out.
class SignOutConfirmation {
public:
    struct Texts {
        QString question;
        QString detail;
        QString signOut;
        QString cancel;
        QMessageBox::ButtonRole signOutRole = QMessageBox::AcceptRole;
    };

    // Opens the box over `parent`; `signOut` runs when the user confirms.
    // The box deletes itself when it closes.
    static QMessageBox* open(QWidget* parent, const Texts& texts, std::function<void()> signOut);
};

}  // namespace vt
