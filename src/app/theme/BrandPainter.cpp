/*
 * Draws the shared shapes on a caller's painter: rounded() builds the path, fill() and
 * strokeInside() paint it, and the two cards combine them with brand colours resolved at paint
 * time. fill(), strokeInside() and card() leave the painter's state as they found it;
 * failureCard() does not.
 */
#include "theme/BrandPainter.h"

#include "theme/Brand.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace vt {

QPainterPath BrandPainter::rounded(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // Limited to half the shorter side: radius 4 on a 10 x 6 rectangle becomes 3.
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (r <= 0)
        path.addRect(rect);
    else
        path.addRoundedRect(rect, r, r);
    return path;
}

void BrandPainter::fill(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color) {
    if (rect.isEmpty() || color.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(rounded(rect, radius), color);
    painter.restore();
}

void BrandPainter::strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color) {
    // Below 1 px the inset would turn the size negative, and the radius limit with it.
    if (rect.width() < 1 || rect.height() < 1 || color.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half a pixel in, the line covers exactly the outermost pixel; radius 4 becomes 3.5 to stay
    // parallel to the edge.
    painter.drawPath(rounded(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, radius - 0.5)));
    painter.restore();
}

void BrandPainter::card(QPainter& painter, const QRectF& rect, bool highlighted) {
    fill(painter, rect, cornerRadius, Brand::card.color());
    strokeInside(painter, rect, cornerRadius,
                 highlighted ? Brand::ink.color(Brand::highlightedBorderOpacity) : Brand::border.color());
}

void BrandPainter::failureCard(QPainter& painter, const QRectF& rect) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Survives card(), whose own saves are balanced, and so rounds the bar's corners below. A
    // caller that draws on afterwards needs its own save and restore around this call.
    painter.setClipPath(rounded(rect, cornerRadius));
    card(painter, rect, false);
    painter.fillRect(QRectF(rect.left(), rect.top(), failureBarWidth, rect.height()), Brand::danger.color());
}

} // namespace vt
