#include "theme/Announcer.h"

#include "theme/Accessibility.h"

#include <QTimer>
#include <QVariant>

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
// What a kept announcer was kept for.
constexpr const char* keptKind = "vtKeptFor";
}  // namespace

void Announcer::say(const QString& text) {
    if (text.isEmpty() || !parentWidget() || !parentWidget()->isVisible() || !isActiveWindow()) return;
    // Named only when it speaks: the bridge publishes every change of its name.
    setAccessibleName(text);
    // Hidden and shown again: a new "showing", which is what is spoken.
    hide();
    show();
}

void Announcer::outliveParent(const QString& kind) {
    QWidget* page = parentWidget();
    QWidget* window = page ? page->window() : nullptr;
    if (!window || window == page) return;  // it goes with its window
    if (text().isEmpty()) return;           // nothing to read: it goes with its page
    // Its page was left: what the one kept before said is older news.
    for (Announcer* kept : window->findChildren<Announcer*>(Qt::FindDirectChildrenOnly)) {
        if (kept != this && kept->property(keptKind).toString() == kind) delete kept;
    }
    setProperty(keptKind, kind);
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
