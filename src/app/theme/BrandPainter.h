#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace vt {

// The drawing rules every component shares: 4-px rounded shapes and 1-px
// strokes that lie inside the shape's edge, so a bordered and a borderless
// version of a component have the same size.
class BrandPainter {
public:
    static constexpr qreal cornerRadius = 4.0;
    static constexpr qreal badgeRadius = 3.0;

    // A rounded rectangle (radius 0 gives a plain one), non-zero fill rule.
    static QPainterPath rounded(const QRectF& rect, qreal radius);
    static void fill(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color);
    // A 1-px line inside the edge of the rounded rectangle.
    static void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color);
    // The card look: Brand::card fill and a Brand::border stroke, or
    // Brand::ink at 55 % when highlighted.
    static void card(QPainter& painter, const QRectF& rect, bool highlighted = false);
    // A failure's card: the card look with a bar of Brand::danger along its
    // leading edge, rounded with it; the painter is left clipped to the card.
    static constexpr qreal failureBarWidth = 3.0;
    static void failureCard(QPainter& painter, const QRectF& rect);
};

} // namespace vt
