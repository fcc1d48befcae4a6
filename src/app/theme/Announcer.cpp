#include "theme/Announcer.h"

#include "theme/Accessibility.h"

namespace vt {

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
    Accessibility::setNotification(this);
    hide();
}

void Announcer::say(const QString& text) {
    if (text.isEmpty() || !parentWidget() || !parentWidget()->isVisible() || !isActiveWindow()) return;
    // Named only when it speaks: the bridge publishes every change of its name.
    setAccessibleName(text);
    // Hidden and shown again: a new "showing", which is what is spoken.
    hide();
    show();
}

// Hidden with its window, it stays hidden: shown again with it, it would
// repeat an old text.
void Announcer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!isHidden()) hide();
}

}  // namespace vt
