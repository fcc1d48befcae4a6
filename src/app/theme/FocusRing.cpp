#include "theme/FocusRing.h"

#include "theme/Brand.h"
#include "theme/BrandPainter.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <map>

namespace vt {

namespace {

// Remembers, per window, which widget the keyboard last gave the focus to,
// from the reason of every focus-in in the application and of every focus
// given through FocusRing::give (in a window that is not active, Qt sends
// none until it is active again). Per window, because
// a dialog over the window (a file chooser) gives its own first control a
// keyboard focus, and closing it must bring the ring back where it was.
class KeyboardFocus : public QObject {
public:
    static KeyboardFocus& instance() {
        static KeyboardFocus* tracker = [] {
            auto* t = new KeyboardFocus(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(t);
            return t;
        }();
        return *tracker;
    }

    bool holds(const QWidget* widget) const {
        const auto found = byWindow_.find(widget->window());
        return found != byWindow_.end() && found->second.window && found->second.widget == widget;
    }

    void note(QWidget* widget, Qt::FocusReason reason) {
        switch (reason) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
            case Qt::OtherFocusReason:
                remember(widget, widget);
                break;
            case Qt::MouseFocusReason:
                remember(widget, nullptr);
                break;
            default:
                // Back from another window, a menu or a popup: as it was.
                break;
        }
    }

    bool pointerLast() const { return pointerLast_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::FocusIn:
                if (watched->isWidgetType())
                    note(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::TouchBegin:
            case QEvent::TouchEnd:
                pointerLast_ = true;
                break;
            case QEvent::KeyPress:
            case QEvent::ShortcutOverride:
                pointerLast_ = false;
                break;
            default:
                break;
        }
        return false;
    }

private:
    using QObject::QObject;

    void remember(QWidget* widget, QWidget* keyboard) {
        // Windows that have gone leave no entries behind.
        std::erase_if(byWindow_, [](const auto& entry) { return !entry.second.window; });
        byWindow_[widget->window()] = {widget->window(), keyboard};
    }

    struct Entry {
        QPointer<const QWidget> window;
        QPointer<QWidget> widget;
    };
    std::map<const QWidget*, Entry> byWindow_;
    // From a press or release until the next key.
    bool pointerLast_ = false;
};

// From the start: a tracker made at the first paint of a focused control
// would miss the focus-in of that very control (the first Tab after start).
void trackFromStart() {
    KeyboardFocus::instance();
}
Q_COREAPP_STARTUP_FUNCTION(trackFromStart)

}  // namespace

bool FocusRing::shows(const QWidget* widget) {
    return widget && widget->hasFocus() && keyboardFocused(widget);
}

bool FocusRing::keyboardFocused(const QWidget* widget) {
    return widget && QCoreApplication::instance() && KeyboardFocus::instance().holds(widget);
}

void FocusRing::give(QWidget* widget, Qt::FocusReason reason) {
    if (!widget) return;
    widget->setFocus(reason);
    // Only where it took (a disabled widget takes none); the window's own
    // focus child is where the focus goes when the window is active again.
    if (QCoreApplication::instance() && widget->window()->focusWidget() == widget)
        KeyboardFocus::instance().note(widget, reason);
}

bool FocusRing::pointerLast() {
    return QCoreApplication::instance() && KeyboardFocus::instance().pointerLast();
}

void FocusRing::paint(QPainter& painter, const QRectF& rect, qreal radius) {
    if (rect.width() < 2 * (ringWidth + innerWidth) || rect.height() < 2 * (ringWidth + innerWidth)) return;
    painter.save();
    // Over the control's own fades and press scale: the ring is never dimmed.
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath outer = BrandPainter::rounded(rect, radius);
    const QRectF ringInside = rect.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth);
    const QPainterPath middle = BrandPainter::rounded(ringInside, std::max<qreal>(0, radius - ringWidth));
    const QRectF lineInside = ringInside.adjusted(innerWidth, innerWidth, -innerWidth, -innerWidth);
    const QPainterPath inner =
        BrandPainter::rounded(lineInside, std::max<qreal>(0, radius - ringWidth - innerWidth));
    painter.fillPath(outer.subtracted(middle), Brand::ink.color());
    painter.fillPath(middle.subtracted(inner), Brand::inkReverse.color());
    painter.restore();
}

void FocusRing::paintIfFocused(QPainter& painter, const QWidget* widget, const QRectF& rect, qreal radius) {
    if (shows(widget)) paint(painter, rect, radius);
}

} // namespace vt
