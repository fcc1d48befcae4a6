/*
 * Lists the tab stops under a widget in the order its layouts place them, and moves the focus
 * along that list. Walk goes depth first and counts the stops it meets before an anchor widget;
 * moveFocus turns that count into the index of the stop to focus. Each call walks the tree afresh,
 * so no list goes stale when widgets are rebuilt.
 */
#include "theme/ReadingOrder.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QSet>
#include <QWidget>

#include <functional>

namespace vt {

namespace {

// Focus set on a widget with a focus proxy lands on the proxy, so such a widget is left out and
// the proxy is judged on its own.
bool isTabStop(const QWidget* w) {
    return w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy();
}

// Walks the tree in reading order. The anchor (where the focus is) is noted
// where it sits even when it is no stop, for instance because it was just
// disabled or hidden, so that Tab goes on from there.
class Walk {
public:
    explicit Walk(const QWidget* anchor = nullptr) : anchor_(anchor) {}

    void children(QWidget* w) {
        // Laid-out widgets also appear in w->children(); this set keeps them from being visited
        // twice.
        QSet<QWidget*> placed;
        if (QLayout* layout = w->layout()) items(layout, placed);
        for (QObject* object : w->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child && !placed.contains(child)) visit(child);
        }
    }

    QList<QWidget*> stops;
    bool anchorFound = false;
    bool anchorIsStop = false;
    // When the anchor is itself a stop, this is also its index in stops.
    qsizetype stopsBeforeAnchor = 0;

private:
    void items(QLayout* layout, QSet<QWidget*>& placed) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (QWidget* child = item->widget()) {
                placed.insert(child);
                visit(child);
            } else if (QLayout* inner = item->layout()) {
                items(inner, placed);
            }
        }
    }

    void visit(QWidget* w) {
        // A dialog can be a child object here yet is a window of its own, so its controls do not
        // belong to this order.
        if (w->isWindow()) return;
        const bool stop = w->isVisible() && isTabStop(w);
        // Noted before the visibility check and before the append: a hidden anchor still gets a
        // position, and the count leaves the anchor itself out.
        if (w == anchor_) {
            anchorFound = true;
            anchorIsStop = stop;
            stopsBeforeAnchor = stops.size();
        }
        if (!w->isVisible()) return;
        if (stop) stops.append(w);
        children(w);
    }

    const QWidget* anchor_;
};

}  // namespace

QList<QWidget*> ReadingOrder::tabStops(QWidget* root) {
    Walk walk(nullptr);
    if (root && root->isVisible()) walk.children(root);
    return walk.stops;
}

QList<QWidget*> ReadingOrder::children(QWidget* w) {
    QList<QWidget*> out;
    QSet<QWidget*> placed;
    const auto take = [&](QWidget* child) {
        if (!child->isWindow() && !placed.contains(child)) out.append(child);
        placed.insert(child);
    };
    std::function<void(QLayout*)> items = [&](QLayout* layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (QWidget* child = item->widget())
                take(child);
            else if (QLayout* inner = item->layout())
                items(inner);
        }
    };
    if (QLayout* layout = w->layout()) items(layout);
    for (QObject* object : w->children())
        if (auto* child = qobject_cast<QWidget*>(object)) take(child);
    return out;
}

bool ReadingOrder::moveFocus(QWidget* root, bool next) {
    // Anchor on the focused widget, or on the nearest container of it that
    // the walk meets.
    Walk walk;
    // Climbs because visit does not enter hidden widgets: a focused field in a container just
    // hidden is not met, but the container is. Focus outside root, or on root itself, ends the
    // loop without an anchor.
    for (QWidget* anchor = QApplication::focusWidget(); anchor && anchor != root; anchor = anchor->parentWidget()) {
        walk = Walk(anchor);
        walk.children(root);
        if (walk.anchorFound) break;
    }
    if (!walk.anchorFound) {
        walk = Walk();
        walk.children(root);
    }
    const qsizetype count = walk.stops.size();
    // Must come before the index arithmetic below, which divides by count.
    if (count == 0) return false;
    // With 4 stops and the anchor at index 3, next gives (3 + 1) % 4 = 0 and previous (3 + 3) % 4
    // = 2. If the anchor is no stop and has 2 stops before it, next gives 2 and previous 1. Adding
    // count keeps the step back from 0 from going negative.
    qsizetype to;
    if (!walk.anchorFound)
        to = next ? 0 : count - 1;
    else if (next)
        to = (walk.stopsBeforeAnchor + (walk.anchorIsStop ? 1 : 0)) % count;
    else
        to = (walk.stopsBeforeAnchor + count - 1) % count;
    QWidget* target = walk.stops.at(to);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Goes through every scroll area between the target and root, since with nested ones scrolling
    // the inner one alone may leave the target out of view.
    for (QWidget* w = target->parentWidget(); w && w != root; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) scroll->ensureWidgetVisible(target);
    return true;
}

} // namespace vt
