#include "theme/FocusKeeper.h"

#include "theme/FocusRing.h"
#include "theme/ReadingOrder.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdlib>
#include <vector>

namespace vt {

namespace {

bool usable(const QWidget* widget) {
    return widget && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The focusable controls inside `scope`, in tab order.
std::vector<QWidget*> tabOrder(QWidget* scope) {
    std::vector<QWidget*> out;
    if (!scope) return out;
    QWidget* at = scope;
    // The focus chain is circular across the window: walk it once round.
    for (int guard = 0; guard < 100000; ++guard) {
        at = at->nextInFocusChain();
        if (!at || at == scope) break;
        if (scope->isAncestorOf(at) && (at->focusPolicy() & Qt::TabFocus)) out.push_back(at);
    }
    return out;
}

int indexOf(const std::vector<QWidget*>& list, const QWidget* widget) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == widget) return static_cast<int>(i);
    return -1;
}

// The usable control of `list` nearest to position `at`: the one after it
// before the one before it.
QWidget* nearest(const std::vector<QWidget*>& list, int at) {
    const int size = static_cast<int>(list.size());
    for (int distance = 0; distance < size; ++distance) {
        if (at + distance >= 0 && at + distance < size && usable(list[at + distance])) return list[at + distance];
        if (distance > 0 && at - distance >= 0 && at - distance < size && usable(list[at - distance]))
            return list[at - distance];
    }
    return nullptr;
}

// The control that has, or gets back, the focus of the window `scope` is
// in: while a dialog over the window is active, the window keeps that
// control for when it is active again.
QWidget* focusOf(const QWidget* scope) {
    const QWidget* window = scope ? scope->window() : nullptr;
    if (!window || window->isActiveWindow()) return QApplication::focusWidget();
    return window->focusWidget();
}

// Whether `widget` has the focus, or gets it back when its window is active again.
bool holdsFocus(const QWidget* widget) {
    return widget && (widget->hasFocus() || focusOf(widget) == widget);
}

// Whether `focused`, the focus of `window`, rests on no control: on the
// window itself or on nothing.
bool onNoControl(const QWidget* focused, const QWidget* window) {
    return window && (!focused || focused == window);
}

// Gives a park its own focus policy back once the focus has left it: at
// once when it has, else when the focus moves or its window is activated.
class ParkRelease final : public QObject {
public:
    explicit ParkRelease(QWidget* park) : QObject(park), park_(park), window_(park->window()) {
        connect(qApp, &QApplication::focusChanged, this, &ParkRelease::check);
        park->installEventFilter(this);
        if (window_ != park) window_->installEventFilter(this);
    }
    ~ParkRelease() override {
        if (window_) window_->removeEventFilter(this);
    }

    // The release still waiting on `park`, if any.
    static ParkRelease* of(QWidget* park) {
        // Not findChildren: without a meta-object of its own, that would take any child.
        for (QObject* child : park->children())
            if (auto* release = dynamic_cast<ParkRelease*>(child); release && !release->done_) return release;
        return nullptr;
    }

    void check() {
        if (done_ || holdsFocus(park_)) return;
        done_ = true;
        park_->setFocusPolicy(Qt::NoFocus);
        deleteLater();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut || event->type() == QEvent::WindowActivate)
            QMetaObject::invokeMethod(this, &ParkRelease::check, Qt::QueuedConnection);
        return false;
    }

private:
    QWidget* park_;
    QPointer<QWidget> window_;
    bool done_ = false;
};

} // namespace

FocusKeeper::FocusKeeper(QWidget* scope, QWidget* parkOn) : scope_(scope), park_(parkOn) {
    QWidget* focused = focusOf(scope);
    if (scope) window_ = scope->window();
    unplaced_ = scope && onNoControl(focused, window_);
    if (!scope || !focused || (focused != scope && !scope->isAncestorOf(focused))) return;
    held_ = true;
    focused_ = focused;
    group_ = focused->parentWidget();
    kind_ = QString::fromLatin1(focused->metaObject()->className());
    name_ = accessibleName(focused);
    objectName_ = focused->objectName();
    order_ = indexOf(tabOrder(scope), focused);
    reason_ = reasonFor(focused);
    if (parkOn && focused != parkOn) hold(parkOn);
}

void FocusKeeper::hold(QWidget* park) {
    if (park != park_) {
        // The park before gets its own policy back once the focus leaves it.
        releasePark();
        park_ = park;
    }
    if (park->focusPolicy() == Qt::NoFocus && !ParkRelease::of(park)) {
        park->setFocusPolicy(Qt::ClickFocus);
        parkPolicyChanged_ = true;
    }
    FocusRing::give(park, reason_);
}

bool FocusKeeper::waiting() const {
    return held_ && park_ && holdsFocus(park_);
}

FocusKeeper::~FocusKeeper() {
    releasePark();
}

void FocusKeeper::releasePark() {
    if (!park_) return;
    ParkRelease* release = ParkRelease::of(park_);
    if (!parkPolicyChanged_ && !release) return;
    parkPolicyChanged_ = false;
    // Still holding the focus (nothing else could take it), the park keeps
    // it, and its policy goes back once the focus moves on.
    if (!release) release = new ParkRelease(park_);
    release->check();
}

void FocusKeeper::restore(QWidget* within) {
    if (!held_) return;
    QWidget* area = within ? within : scope_.data();
    if (!area) return;
    // Something outside took the focus meanwhile (another window, a field
    // the user moved to): leave it there.
    QWidget* now = focusOf(area);
    if (now && !ours(now, area)) {
        releasePark();
        return;
    }
    QWidget* target = usable(focused_) ? focused_.data() : standIn(area);
    if (target && target != now) FocusRing::give(target, reason_);
    releasePark();
}

bool FocusKeeper::replaced(QWidget* next, QWidget* parkOn) {
    if (!held_ || !next) return true;
    QWidget* now = focusOf(next);
    if (now && !ours(now, next)) {
        releasePark();
        return true;
    }
    if (QWidget* same = remade(next)) {
        if (same != now) FocusRing::give(same, reason_);
    } else if (!enterFirst(next, reason_)) {
        // Said by its name while it waits ("Loading your dashboard"), the
        // block holds the focus itself.
        QWidget* park = next->isVisible() && !accessibleName(next).isEmpty() ? next : parkOn;
        if (park) hold(park);
        return false;
    }
    releasePark();
    return true;
}

bool FocusKeeper::ours(const QWidget* widget, const QWidget* area) const {
    return widget == park_ || (scope_ && (widget == scope_ || scope_->isAncestorOf(widget))) || widget == area ||
           area->isAncestorOf(widget);
}

void FocusKeeper::enter(QWidget* area) {
    if ((!held_ && !unplaced_) || !area) return;
    QWidget* now = focusOf(area);
    const bool ours = !now || now == park_ || (scope_ && (now == scope_ || scope_->isAncestorOf(now))) ||
                      (unplaced_ && onNoControl(now, window_));
    // The ring follows the last input: brought by a click (a sidebar item)
    // the focus comes with no ring, even from a control the keyboard
    // reached; brought by a key (Ctrl+2), with its ring, even from one a
    // click focused.
    const Qt::FocusReason reason = FocusRing::pointerLast() ? Qt::MouseFocusReason : Qt::OtherFocusReason;
    if (ours && !enterFirst(area, reason)) {
        // Nothing to take it yet: the area itself holds it, else the park.
        if (area->focusPolicy() != Qt::NoFocus) FocusRing::give(area, reason);
    }
    releasePark();
}

bool FocusKeeper::enterFirst(QWidget* area, Qt::FocusReason reason) {
    // Tab goes by reading order in the windows: so does the first stop.
    const QList<QWidget*> stops = ReadingOrder::tabStops(area);
    if (stops.isEmpty()) return false;
    FocusRing::give(stops.first(), reason);
    return true;
}

QWidget* FocusKeeper::remade(QWidget* area) const {
    for (QWidget* widget : tabOrder(area)) {
        if (!usable(widget) || QString::fromLatin1(widget->metaObject()->className()) != kind_) continue;
        if (!objectName_.isEmpty() && widget->objectName() == objectName_) return widget;
        if (!name_.isEmpty() && accessibleName(widget) == name_) return widget;
    }
    return nullptr;
}

QWidget* FocusKeeper::standIn(QWidget* area) const {
    if (QWidget* same = remade(area)) return same;
    const std::vector<QWidget*> order = tabOrder(area);
    // The nearest of its group, while the group lives on.
    if (group_) {
        std::vector<QWidget*> group;
        for (QWidget* widget : order)
            if (group_->isAncestorOf(widget)) group.push_back(widget);
        const int at = focused_ ? indexOf(group, focused_) : -1;
        if (QWidget* near = nearest(group, at < 0 ? 0 : at)) return near;
    }
    // The control now standing at its place in the scope's tab order.
    if (QWidget* near = nearest(order, order_ < 0 ? 0 : order_)) return near;
    if (area->isVisible() && area->focusPolicy() != Qt::NoFocus) return area;
    return park_ && park_->isVisible() ? park_.data() : nullptr;
}

QWidget* FocusKeeper::successor(QWidget* root, QWidget* control) {
    const QList<QWidget*> stops = ReadingOrder::tabStops(root);
    const qsizetype at = stops.indexOf(control);
    if (at < 0) return nullptr;
    if (at + 1 < stops.size()) return stops.at(at + 1);
    return at > 0 ? stops.at(at - 1) : nullptr;
}

Qt::FocusReason FocusKeeper::reasonFor(const QWidget* focused) {
    return FocusRing::keyboardFocused(focused) ? Qt::OtherFocusReason : Qt::MouseFocusReason;
}

void FocusKeeper::keepNear(QWidget* control, Qt::FocusReason reason) {
    if (!control) return;
    if (usable(control)) {
        if (!control->hasFocus()) FocusRing::give(control, reason);
        return;
    }
    // A hidden or disabled control stays in the focus chain: its neighbours
    // there are the nearest, first within its group, then further out.
    for (QWidget* group = control->parentWidget(); group; group = group->parentWidget()) {
        const std::vector<QWidget*> order = tabOrder(group);
        const int at = indexOf(order, control);
        if (QWidget* near = nearest(order, at < 0 ? 0 : at)) {
            FocusRing::give(near, reason);
            return;
        }
    }
}

} // namespace vt
