#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace vt {

// Where the tray panel (a parentless popup) opens: under, or over, the tray
// icon when the tray host says where the icon is; else by the pointer; and
// where the pointer position is unknown too (Wayland tells a client nothing
// about the pointer outside its own windows), at the top right of the primary
// screen's free area, where most desktops keep their tray. Always inside the
// chosen screen's free area.
class TrayPanelPlacement {
public:
    struct Screen {
        QRect geometry;   // the whole screen
        QRect available;  // without panels and docks
    };

    // Distance kept from the icon or pointer and from the free area's edge.
    static constexpr int gap = 4;

    // screens: the primary first. icon: invalid when the host does not say.
    static QPoint position(const QRect& icon, std::optional<QPoint> pointer, QSize panel, const QList<Screen>& screens);

    // Whether the platform reports the pointer's position outside our own windows.
    static bool pointerKnown(const QString& platformName);
};

}  // namespace vt
