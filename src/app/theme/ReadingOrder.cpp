#include "theme/ReadingOrder.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QSet>
#include <QWidget>

namespace vt {

namespace {

bool isTabStop(const QWidget* w) {
    return w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy();
}

void visit(QWidget* w, QList<QWidget*>& out);

void visitLayout(QLayout* layout, QList<QWidget*>& out, QSet<QWidget*>& placed) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* child = item->widget()) {
            placed.insert(child);
            visit(child, out);
        } else if (QLayout* inner = item->layout()) {
            visitLayout(inner, out, placed);
        }
    }
}

void visitChildren(QWidget* w, QList<QWidget*>& out) {
    QSet<QWidget*> placed;
    if (QLayout* layout = w->layout()) visitLayout(layout, out, placed);
    for (QObject* object : w->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !placed.contains(child)) visit(child, out);
    }
}

void visit(QWidget* w, QList<QWidget*>& out) {
    if (w->isWindow() || !w->isVisible()) return;
    if (isTabStop(w)) out.append(w);
    visitChildren(w, out);
}

}  // namespace

QList<QWidget*> ReadingOrder::tabStops(QWidget* root) {
    QList<QWidget*> out;
    if (root && root->isVisible()) visitChildren(root, out);
    return out;
}

bool ReadingOrder::moveFocus(QWidget* root, bool next) {
    const QList<QWidget*> stops = tabStops(root);
    if (stops.isEmpty()) return false;
    // The stop that holds the focus, or the one whose inside holds it.
    QWidget* current = QApplication::focusWidget();
    qsizetype at = -1;
    for (QWidget* w = current; w && at < 0 && w != root; w = w->parentWidget()) at = stops.indexOf(w);
    const qsizetype count = stops.size();
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    QWidget* target = stops.at(to);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QWidget* w = target->parentWidget(); w && w != root; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) scroll->ensureWidgetVisible(target);
    return true;
}

} // namespace vt
