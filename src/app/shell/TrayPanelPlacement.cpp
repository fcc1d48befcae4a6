/*
 * Computes the panel's top left corner from plain rectangles, without asking the platform. An
 * anchor is chosen, its screen found, a spot below or above it tried, and the result pushed into
 * that screen's free area.
 */
#include "shell/TrayPanelPlacement.h"

#include <algorithm>

namespace vt {

namespace {

QPoint clampedInto(QPoint at, QSize panel, const QRect& area) {
    // std::clamp needs its upper bound not below the lower one. A panel wider than the area would
    // break that, so the inner max pins it to the left edge; the vertical line does the same at
    // the top.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - panel.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - panel.height())));
    return at;
}

const TrayPanelPlacement::Screen& screenAt(QPoint point, const QList<TrayPanelPlacement::Screen>& screens) {
    for (const auto& screen : screens)
        if (screen.geometry.contains(point)) return screen;
    return screens.first();
}

}  // namespace

QPoint TrayPanelPlacement::position(const QRect& icon, std::optional<QPoint> pointer, QSize panel,
                                    const QList<Screen>& screens) {
    if (screens.isEmpty()) return {0, 0};
    if (!icon.isValid() && !pointer) {
        const QRect area = screens.first().available;
        return clampedInto(QPoint(area.right() - panel.width() - gap, area.top() + gap), panel, area);
    }
    const QPoint anchor = icon.isValid() ? icon.center() : *pointer;
    // The screen is found by its whole geometry, since a tray icon usually sits in a desktop panel
    // outside the free area.
    const QRect area = screenAt(anchor, screens).available;
    // Centred on the anchor: an anchor at x 1000 and a panel 300 wide give x 850.
    QPoint at(anchor.x() - panel.width() / 2, icon.isValid() ? icon.bottom() + gap : anchor.y() + gap);
    // No room below: open above instead.
    if (at.y() + panel.height() > area.bottom())
        at.setY((icon.isValid() ? icon.top() : anchor.y()) - panel.height() - gap);
    return clampedInto(at, panel, area);
}

bool TrayPanelPlacement::pointerKnown(const QString& platformName) {
    return !platformName.startsWith(QLatin1String("wayland"));
}

}  // namespace vt
