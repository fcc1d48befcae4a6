#pragma once

#include <QList>

class QWidget;

namespace vt {

// Tab and Shift+Tab in reading order. Qt's own focus chain follows the
// order widgets were created in, and pages rebuild their content, so the
// chain drifts from what is on screen. This walks the widget tree the way
// its layouts place it instead: a vertical layout top to bottom, a
// horizontal one leading to trailing, nested layouts where they sit, and
// children outside any layout (overlays, scroll area contents) after them.
class ReadingOrder {
public:
    // The visible, enabled widgets under root that take the focus by Tab,
    // in reading order.
    static QList<QWidget*> tabStops(QWidget* root);
    // Moves the focus from the focused widget to the next (or previous) tab
    // stop under root, wrapping around, and scrolls it into view. Returns
    // false when root has no tab stop.
    static bool moveFocus(QWidget* root, bool next);
    // The child widgets of w (windows left out) in reading order: those its
    // layouts place, where they place them, then the others in creation order.
    static QList<QWidget*> children(QWidget* w);
};

} // namespace vt
