#include "theme/Announcer.h"

#include "theme/Accessibility.h"

#include <QTimer>

namespace vt {

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
    Accessibility::setNotification(this);
    hide();
}

namespace {
// Longer than a screen reader at a backlog of events takes to get to one.
constexpr int outlivesMs = 15'000;
}  // namespace

void Announcer::say(const QString& text) {
    if (text.isEmpty() || !parentWidget() || !parentWidget()->isVisible() || !isActiveWindow()) return;
    // Named only when it speaks: the bridge publishes every change of its name.
    setAccessibleName(text);
    // Hidden and shown again: a new "showing", which is what is spoken.
    hide();
    show();
}

void Announcer::outliveParent() {
    QWidget* page = parentWidget();
    QWidget* window = page ? page->window() : nullptr;
    if (!window || window == page) return;  // it goes with its window
    setParent(window);  // hidden by it
    QTimer::singleShot(outlivesMs, this, &QObject::deleteLater);
}

// Hidden with its window, it stays hidden: shown again with it, it would
// repeat an old text.
void Announcer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!isHidden()) hide();
}

}  // namespace vt
