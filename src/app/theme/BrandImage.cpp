/*
 * Renders the vector drawings of the mark into square transparent images. mark, appIcon and
 * menuBar hand a drawing function to render(), which sets up pixels and scale, so the drawing
 * works in logical units only. tinted() recolours a finished image instead.
 */
#include "theme/BrandImage.h"

#include "theme/BrandMarkGeometry.h"

#include <QPainter>

#include <cmath>

namespace vt {

namespace {
template <typename Draw>
QImage render(int size, qreal dpr, Draw draw) {
    // A size of 18 at ratio 1.5 gives 27 pixels.
    const int pixels = static_cast<int>(std::lround(size * dpr));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter opens, so that it draws in logical units.
    image.setDevicePixelRatio(dpr);
    QPainter painter(&image);
    draw(painter, static_cast<qreal>(size));
    painter.end();
    return image;
}
} // namespace

QImage BrandImage::mark(int size, qreal devicePixelRatio) {
    return render(size, devicePixelRatio, [](QPainter& p, qreal s) { BrandMarkGeometry::drawColour(p, s); });
}

QImage BrandImage::appIcon(int size, qreal devicePixelRatio) {
    return render(size, devicePixelRatio, [](QPainter& p, qreal s) { BrandMarkGeometry::drawAppIcon(p, s); });
}

QImage BrandImage::menuBar(qreal devicePixelRatio) {
    return render(18, devicePixelRatio, [](QPainter& p, qreal s) { BrandMarkGeometry::drawTemplate(p, s); });
}

QImage BrandImage::tinted(const QImage& templateImage, const QColor& color) {
    QImage out = templateImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    // SourceIn keeps the image's alpha and takes only the new colour; painting detaches the copy,
    // so the template stays unchanged.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), color);
    painter.end();
    return out;
}

QIcon BrandImage::appIconSet() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512})
        icon.addPixmap(QPixmap::fromImage(appIcon(size)));
    return icon;
}

} // namespace vt
