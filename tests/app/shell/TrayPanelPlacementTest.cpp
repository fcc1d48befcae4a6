// Where the tray panel opens, from what the tray host and the platform tell.
#include "shell/TrayPanelPlacement.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using Screen = TrayPanelPlacement::Screen;

// Half the width, 180, is what the expected positions below subtract to centre the panel on an
// icon or pointer.
const QSize panel(360, 480);
// A 1920x1080 screen with a 28-pixel top bar, and one to its right.
const Screen topBar{{0, 0, 1920, 1080}, {0, 28, 1920, 1052}};
const Screen bottomBar{{0, 0, 1920, 1080}, {0, 0, 1920, 1052}};
// Its x range is 1920 to 4479, since QRect's right edge is inclusive. That is why 1919 and 1051
// serve as the last free pixels on the other screens.
const Screen right{{1920, 0, 2560, 1440}, {1920, 0, 2560, 1440}};

struct Case {
    const char* name;
    // A null rectangle stands for a tray host that reports no geometry.
    QRect icon;
    std::optional<QPoint> pointer;
    QList<Screen> screens;  // the primary first
    QPoint expected;
};

TEST(TrayPanelPlacementTest, OpensByTheIconElseThePointerElseAtTheTopRightOfThePrimaryScreen) {
    // In the first case the icon's centre is x 1891, and 1891 - 180 = 1711 would push the panel
    // past the screen, so it is pulled back to 1559. A pointer adds a 4-pixel gap: at y 1000 the
    // panel would end near 1484, below the free area's 1051, so it flips above to 516.
    const Case cases[] = {
        {"under an icon in a top bar, kept inside the free area", QRect(1880, 0, 24, 24), QPoint(5, 5), {topBar},
         QPoint(1919 - 360, 28)},
        {"over an icon in a bottom bar, kept inside the free area", QRect(1880, 1056, 24, 24), std::nullopt,
         {bottomBar},
         QPoint(1919 - 360, 1051 - 480)},
        {"the icon wins over the pointer", QRect(900, 0, 24, 24), QPoint(100, 700), {topBar}, QPoint(911 - 180, 28)},
        {"over the pointer when there is no room below it", QRect(), QPoint(500, 1000), {bottomBar},
         QPoint(320, 1000 - 480 - 4)},
        {"by the pointer when the host gives no geometry", QRect(), QPoint(500, 500), {topBar}, QPoint(320, 504)},
        {"on the screen the pointer is on", QRect(), QPoint(3000, 10), {topBar, right}, QPoint(2820, 14)},
        {"pointer unknown: top right of the primary's free area", QRect(), std::nullopt, {topBar, right},
         QPoint(1919 - 360 - 4, 32)},
        {"pointer unknown: the primary need not be the leftmost", QRect(), std::nullopt, {right, topBar},
         QPoint(1920 + 2559 - 360 - 4, 4)},
        {"a screen smaller than the panel: its top left", QRect(), std::nullopt, {Screen{{0, 0, 300, 200},
         {0, 0, 300, 200}}}, QPoint(0, 0)},
        {"no screen at all", QRect(), std::nullopt, {}, QPoint(0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrayPanelPlacement::position(c.icon, c.pointer, panel, c.screens), c.expected) << c.name;
}

TEST(TrayPanelPlacementTest, OnlyWaylandHidesThePointer) {
    EXPECT_FALSE(TrayPanelPlacement::pointerKnown("wayland"));
    // Platform names with a suffix count as Wayland too, so comparing with "wayland" alone would
    // not be enough.
    EXPECT_FALSE(TrayPanelPlacement::pointerKnown("wayland-egl"));
    EXPECT_TRUE(TrayPanelPlacement::pointerKnown("xcb"));
    EXPECT_TRUE(TrayPanelPlacement::pointerKnown("offscreen"));
}

}  // namespace
}  // namespace vt
