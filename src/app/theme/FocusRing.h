#pragma once

#include <QRectF>
#include <Qt>

class QPainter;
class QWidget;

namespace vt {

// The keyboard focus mark every painted control shares: a 2-px Brand::ink
// ring along the control's edge with a 1-px Brand::inkReverse line inside
// it, so that it shows on light and dark fills alike, in both appearances.
// It is drawn inside the control's own rectangle, at full opacity, over
// everything else the control paints.
class FocusRing {
public:
    static constexpr qreal ringWidth = 2.0;
    static constexpr qreal innerWidth = 1.0;
    // Text links keep this much room around their text, so that the ring
    // does not cover it.
    static constexpr qreal linkMarginX = 3.0;
    static constexpr qreal linkMarginY = 2.0;
    static constexpr qreal linkRadius = 4.0;

    // Whether the widget shows its ring now: it holds the focus, and the
    // keyboard brought it there (Tab, Shift+Tab, a shortcut or the program),
    // not a click. Coming back to the window keeps what was shown.
    static bool shows(const QWidget* widget);
    // Whether the keyboard brought the focus of the widget's window to it:
    // the ring it shows whenever that window is active.
    static bool keyboardFocused(const QWidget* widget);
    // Gives the widget the focus for `reason` and notes how it came, also
    // while its window is not active: Qt then sends no focus-in until the
    // window is active again, and that one tells only of the activation.
    static void give(QWidget* widget, Qt::FocusReason reason);
    // Whether the last input was the pointer's (a press or release) rather
    // than a key: the focus a page change moves to the new page's first
    // control shows the ring only after a key.
    static bool pointerLast();
    static void paint(QPainter& painter, const QRectF& rect, qreal radius);
    // Paints the ring when the widget shows one.
    static void paintIfFocused(QPainter& painter, const QWidget* widget, const QRectF& rect, qreal radius);
};

} // namespace vt
