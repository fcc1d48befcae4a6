/*
 * Holds the mark as constant polygons in design space and draws it in three variants. The polygons
 * are built on first use and returned by reference. Each drawing routine scales the painter from
 * design units to the requested size and fills the shapes back to front, and it wraps its changes
 * in save and restore, so the caller's painter state survives. The letter is filled through
 * fillLetter() in all three.
 */
#include "theme/BrandMarkGeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vt {

namespace {
QPainterPath polygonPath(const QPolygonF& polygon) {
    QPainterPath path;
    // The outline is closed explicitly, since addPolygon leaves the last point unjoined to the
    // first.
    path.setFillRule(Qt::WindingFill);
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

void fillPolygon(QPainter& painter, const QPolygonF& polygon, const QColor& color) {
    painter.fillPath(polygonPath(polygon), color);
}

// The letter's blocks touch and overlap; filled one by one, antialiasing
// leaves faint seams where they meet. All blocks turn the same way, so one
// path under the non-zero rule is exactly their union.
void fillLetter(QPainter& painter, const QColor& color) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QPolygonF& block : BrandMarkGeometry::letter()) {
        path.addPolygon(block);
        path.closeSubpath();
    }
    painter.fillPath(path, color);
}
} // namespace

// Fixed colours, not tokens that follow the appearance, so the mark looks the same in light and
// dark.
const QColor BrandMarkGeometry::ink = QColor(17, 17, 17);
const QColor BrandMarkGeometry::yellow = QColor(255, 210, 63);

const QPolygonF& BrandMarkGeometry::edge() {
    // A square of side 108 turned 3 degrees about (59, 59); the four points must keep their order
    // around the outline.
    static const QPolygonF p = poly(std::array<qreal, 8>{2.25, 7.9, 110.1, 2.25, 115.75, 110.1, 7.9, 115.75});
    return p;
}

const QPolygonF& BrandMarkGeometry::face() {
    // The same centre and turn with side 100, which leaves a border of 4 units of the edge visible
    // all round.
    static const QPolygonF p = poly(std::array<qreal, 8>{6.45, 11.69, 106.31, 6.45, 111.55, 106.31, 11.69, 111.55});
    return p;
}

const QPolygonF& BrandMarkGeometry::shadow() {
    // The edge moved 6 right and 6 down; its largest coordinate, 121.75, still fits the design
    // space of 128.
    static const QPolygonF p = poly(std::array<qreal, 8>{8.25, 13.9, 116.1, 8.25, 121.75, 116.1, 13.9, 121.75});
    return p;
}

const std::array<QPolygonF, 8>& BrandMarkGeometry::letter() {
    // Four steps down each arm, turned 3 degrees with the squares about
    // their centre (59, 59); the two lowest blocks meet in the middle.
    static const std::array<QPolygonF, 8> blocks{
        poly(std::array<qreal, 8>{34.60, 28.44, 46.53, 27.82, 47.61, 48.47, 35.68, 49.10}),
        poly(std::array<qreal, 8>{38.89, 46.99, 50.82, 46.36, 51.74, 63.79, 39.81, 64.42}),
        poly(std::array<qreal, 8>{43.02, 62.31, 54.95, 61.68, 55.86, 79.11, 43.93, 79.73}),
        poly(std::array<qreal, 8>{47.15, 77.62, 61.06, 76.89, 61.84, 91.74, 47.92, 92.47}),
        poly(std::array<qreal, 8>{70.39, 26.57, 82.32, 25.94, 83.40, 46.60, 71.47, 47.22}),
        poly(std::array<qreal, 8>{68.06, 45.46, 79.98, 44.83, 80.90, 62.26, 68.97, 62.89}),
        poly(std::array<qreal, 8>{65.55, 61.12, 77.48, 60.50, 78.40, 77.93, 66.47, 78.55}),
        poly(std::array<qreal, 8>{61.06, 76.89, 74.98, 76.16, 75.76, 91.01, 61.84, 91.74}),
    };
    return blocks;
}

QRectF BrandMarkGeometry::letterBounds() {
    QRectF bounds;
    // The first block starts the box and the later ones widen it, to x 34.60 to 83.40 and y 25.94
    // to 92.47, a height of 66.53.
    for (const QPolygonF& block : letter())
        bounds = bounds.isNull() ? block.boundingRect() : bounds.united(block.boundingRect());
    return bounds;
}

void BrandMarkGeometry::drawColour(QPainter& painter, qreal size) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(size / designSize, size / designSize);
    // Order matters: the edge covers most of the shadow, the face covers all but the rim of the
    // edge, and the letter lies on top.
    fillPolygon(painter, shadow(), ink);
    fillPolygon(painter, edge(), ink);
    fillPolygon(painter, face(), yellow);
    fillLetter(painter, ink);
    painter.restore();
}

QRectF BrandMarkGeometry::appIconSquare(qreal size) {
    // For a size of 1024 the square is 824 wide with a margin of 100 on each side.
    const qreal v = size * 824 / 1024;
    const qreal u = (size - v) / 2;
    return {u, u, v, v};
}

void BrandMarkGeometry::drawAppIcon(QPainter& painter, qreal size) {
    const QRectF square = appIconSquare(size);
    const qreal v = square.width();
    QPainterPath rounded;
    rounded.setFillRule(Qt::WindingFill);
    rounded.addRoundedRect(square, 0.2237 * v, 0.2237 * v);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(rounded, yellow);
    // The inner half of a 0.045 v stroke: a 0.0225 v line just inside the
    // edge (the same look as stroking clipped to the shape, without the
    // clip's jagged edge).
    const qreal border = 0.0225 * v;
    // The pen straddles its path, so the path moves in by half the line width and the corner
    // radius shrinks by the same amount. The line's outer side then follows the square's edge: at
    // v = 824 the line is 18.54 wide and the inset 9.27.
    const QRectF inner = square.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(ink, border));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inner, 0.2237 * v - border / 2, 0.2237 * v - border / 2);
    painter.restore();

    const QRectF bounds = letterBounds();
    // Scales by the letter's own height, not the design size: at v = 824, 494.4 / 66.53 gives
    // about 7.43.
    const qreal k = 0.6 * v / bounds.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A letter point p lands at p * k plus this offset, so the centre of the letter's bounds falls
    // on the centre of the square. The translation comes before the scale and is therefore in icon
    // units, which is why the bounds' centre is multiplied by k here.
    painter.translate(square.center().x() - bounds.center().x() * k, square.center().y() - bounds.center().y() * k);
    painter.scale(k, k);
    fillLetter(painter, ink);
    painter.restore();
}

void BrandMarkGeometry::drawTemplate(QPainter& painter, qreal size) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(size / designSize, size / designSize);
    fillPolygon(painter, edge(), Qt::black);
    // Clear ignores the fill colour and erases whatever the letter covers, so the target needs an
    // alpha channel for the cut-out to be transparent. The restore below also brings back the
    // caller's composition mode.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    fillLetter(painter, Qt::black);
    painter.restore();
}

} // namespace vt
