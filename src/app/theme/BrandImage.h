#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

namespace vt {

// Images of the brand mark for the window icon, the tray and the icon files.
class BrandImage {
public:
    // The colour mark, size x size logical pixels.
    static QImage mark(int size, qreal devicePixelRatio = 1);
    // The application icon.
    static QImage appIcon(int size, qreal devicePixelRatio = 1);
    // The 18 x 18 tray template: opaque where the mark is, transparent where
    // the initial and the outside are.
    static QImage menuBar(qreal devicePixelRatio = 1);
    // The template in one colour (trays show it on light or dark panels).
    static QImage tinted(const QImage& templateImage, const QColor& color);
    // The application icon at the usual sizes.
    static QIcon appIconSet();
};

} // namespace vt
