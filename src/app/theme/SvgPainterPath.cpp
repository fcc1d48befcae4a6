/*
 * Replays parsed path elements into a QPainterPath, one Qt call per element and in their order.
 * fromData gets the elements from SvgPath::parse first, so both entry points treat points that are
 * not finite in the same way.
 */
#include "theme/SvgPainterPath.h"

#include <cmath>

namespace vt {

namespace {
bool finite(const SvgPath::Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

QPointF toQt(const SvgPath::Point& p) {
    return {p.x, p.y};
}
} // namespace

QPainterPath SvgPainterPath::fromElements(const std::vector<SvgPath::Element>& elements, bool evenOdd) {
    using Op = SvgPath::Element::Op;
    QPainterPath path;
    path.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    for (const auto& e : elements) {
        // Qt refuses points that are not finite (and warns every time);
        // such a segment is left out.
        switch (e.op) {
        case Op::MoveTo:
            if (finite(e.points[0]))
                path.moveTo(toQt(e.points[0]));
            break;
        case Op::LineTo:
            if (finite(e.points[0]))
                path.lineTo(toQt(e.points[0]));
            break;
        case Op::QuadTo:
            if (finite(e.points[0]) && finite(e.points[1]))
                path.quadTo(toQt(e.points[0]), toQt(e.points[1]));
            break;
        case Op::CubicTo:
            // One bad control point drops the whole curve, and the next segment then starts from
            // the last point that was kept. The parser can deliver such points: it reads 1e999 as
            // infinity.
            if (finite(e.points[0]) && finite(e.points[1]) && finite(e.points[2]))
                path.cubicTo(toQt(e.points[0]), toQt(e.points[1]), toQt(e.points[2]));
            break;
        case Op::Close:
            path.closeSubpath();
            break;
        }
    }
    return path;
}

QPainterPath SvgPainterPath::fromData(std::string_view d, bool evenOdd) {
    return fromElements(SvgPath::parse(d), evenOdd);
}

} // namespace vt
