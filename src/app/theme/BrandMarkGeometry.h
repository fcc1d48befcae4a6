#pragma once

#include <QColor>
#include <QPolygonF>

#include <array>

class QPainter;

namespace vt {

// The product's mark, drawn in code: a dark tilted square with a shadow, a
// yellow face and the blocky initial "V" made of eight turned rectangles.
// All points lie in a 128 x 128 design space, y down. Each routine draws
// into the square of side size at the painter's origin.
class BrandMarkGeometry {
public:
    static constexpr qreal designSize = 128;
    static const QColor ink;     // #111111
    static const QColor yellow;  // #FFD23F

    static const QPolygonF& edge();
    static const QPolygonF& face();
    static const QPolygonF& shadow();
    static const std::array<QPolygonF, 8>& letter();
    // The bounding box of all letter points.
    static QRectF letterBounds();

    // The colour mark: shadow, edge in ink, face in yellow, letter in ink.
    static void drawColour(QPainter& painter, qreal size);
    // The application icon: a yellow rounded square (824/1024 of the side,
    // radius 0.2237 of its own side) with a dark inner border and the
    // initial, 0.6 of the square high, centred.
    static void drawAppIcon(QPainter& painter, qreal size);
    // The tray template: the tilted square with the initial cut out, in
    // opaque black on transparent.
    static void drawTemplate(QPainter& painter, qreal size);

    // The app icon's rounded square for size.
    static QRectF appIconSquare(qreal size);

    // Points as a polygon from (x, y) pairs.
    template <std::size_t N>
    static QPolygonF poly(const std::array<qreal, N>& xy) {
        static_assert(N % 2 == 0, "pairs of numbers");
        QPolygonF p;
        for (std::size_t i = 0; i < N; i += 2)
            p << QPointF(xy[i], xy[i + 1]);
        return p;
    }
};

} // namespace vt
