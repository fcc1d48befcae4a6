/*
 * Holds a button in a waiting state by filtering its events instead of disabling it. set() changes
 * the flag first and publishes afterwards, because the published state and the event filter both
 * read that flag.
 */
#include "theme/WaitingButton.h"

#include "theme/AtspiStateEvent.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>

namespace vt {

WaitingButton::WaitingButton(QAbstractButton* button) : QObject(button), button_(button) {
    button->installEventFilter(this);
}

bool WaitingButton::set(bool waiting) {
    if (waiting == waiting_) return false;
    waiting_ = waiting;
    // A button held down as the wait begins would never see its release, which the filter
    // swallows, and would stay drawn as pressed.
    if (waiting) button_->setDown(false);
    button_->setAttribute(Qt::WA_Hover, !waiting);
    button_->update();
    publish();
    return true;
}

bool WaitingButton::presses(const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        // Releases count as well, since a button clicks on release.
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<const QKeyEvent*>(event)->key();
            return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
        }
        default:
            return false;
    }
}

QString WaitingButton::busyWord() {
    return QStringLiteral("busy");
}

bool WaitingButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched != button_ || !waiting_ || !presses(event)) return false;
    // Accepted as well as filtered, so that the key or click is not offered to the parent widget.
    event->accept();
    return true;
}

// Unavailable and busy, on the interface the button already has. Qt's
// bridge passes on the first ("enabled", "sensitive") and drops the second.
void WaitingButton::publish() const {
    if (!QAccessible::isActive()) return;
    // The flags say which states changed, so both are set when the wait ends as well as when it
    // begins.
    QAccessible::State changed;
    changed.disabled = true;
    changed.busy = true;
    QAccessibleStateChangeEvent event(button_, changed);
    QAccessible::updateAccessibility(&event);
    AtspiStateEvent::publish(button_, QStringLiteral("busy"), waiting_);
    // Orca says a new description of the focused control, and neither of
    // the states.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button_);
    if (iface)
        AtspiStateEvent::publishText(button_, QStringLiteral("accessible-description"),
                                     iface->text(QAccessible::Description));
}

}  // namespace vt
