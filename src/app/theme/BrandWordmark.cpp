/*
 * Paints the name as a filled outline instead of text, so it scales smoothly to the widget's
 * frame. The path is shared by all instances and built at the first paint; the colour is looked up
 * at each paint and follows the appearance.
 */
#include "theme/BrandWordmark.h"

#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/Fonts.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vt {

namespace {
// The lettering as outlines, made once and scaled to the frame.
const QPainterPath& lettering() {
    // Keeps the font that Fonts returns at the first call for the rest of the run.
    static const QPainterPath path = [] {
        QPainterPath p;
        QFont font = Fonts::font(100, Fonts::heavy, -2);
        p.addText(0, 0, font, BrandWordmark::accessibleLabel);
        p.setFillRule(Qt::WindingFill);
        return p;
    }();
    return path;
}
} // namespace

BrandWordmark::BrandWordmark(int height, QWidget* parent) : QWidget(parent), height_(height) {
    setFixedSize(sizeHint());
    Accessibility::setLeaf(this, QAccessible::Graphic, accessibleLabel);
}

QSize BrandWordmark::sizeHint() const {
    // A height of 24 gives 213.69, rounded to 214.
    return {static_cast<int>(std::lround(height_ * aspectRatio)), height_};
}

void BrandWordmark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF frame(rect());
    const QRectF bounds = lettering().boundingRect();
    // Empty bounds would make the scale below divide by zero.
    if (bounds.isEmpty())
        return;
    // The smaller ratio keeps the proportions and fits the whole lettering in the frame.
    const qreal scale = std::min(frame.width() / bounds.width(), frame.height() / bounds.height());
    // Subtracting the scaled bounds cancels the path's baseline origin: left-aligned, centred
    // vertically.
    p.translate(frame.left() - bounds.left() * scale, frame.center().y() - bounds.center().y() * scale);
    p.scale(scale, scale);
    p.fillPath(lettering(), Brand::ink.color());
}

} // namespace vt
