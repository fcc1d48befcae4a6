#include "theme/WaitingButton.h"

#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace vt {

bool WaitingButton::presses(const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<const QKeyEvent*>(event)->key();
            return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
        }
        default:
            return false;
    }
}

void WaitingButton::changed(QWidget* button, bool waiting) {
    button->setAttribute(Qt::WA_Hover, !waiting);
    button->update();
    if (!QAccessible::isActive()) return;
    QAccessible::State state;
    state.disabled = true;
    QAccessibleStateChangeEvent event(button, state);
    QAccessible::updateAccessibility(&event);
}

}  // namespace vt
