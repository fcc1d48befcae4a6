#include "theme/FocusRing.h"

#include "theme/Brand.h"
#include "theme/BrandPainter.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace vt {

bool FocusRing::shows(const QWidget* widget) {
    return widget && widget->hasFocus();
}

void FocusRing::paint(QPainter& painter, const QRectF& rect, qreal radius) {
    if (rect.width() < 2 * (ringWidth + innerWidth) || rect.height() < 2 * (ringWidth + innerWidth)) return;
    painter.save();
    // Over the control's own fades and press scale: the ring is never dimmed.
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath outer = BrandPainter::rounded(rect, radius);
    const QRectF ringInside = rect.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth);
    const QPainterPath middle = BrandPainter::rounded(ringInside, std::max<qreal>(0, radius - ringWidth));
    const QRectF lineInside = ringInside.adjusted(innerWidth, innerWidth, -innerWidth, -innerWidth);
    const QPainterPath inner =
        BrandPainter::rounded(lineInside, std::max<qreal>(0, radius - ringWidth - innerWidth));
    painter.fillPath(outer.subtracted(middle), Brand::ink.color());
    painter.fillPath(middle.subtracted(inner), Brand::inkReverse.color());
    painter.restore();
}

void FocusRing::paintIfFocused(QPainter& painter, const QWidget* widget, const QRectF& rect, qreal radius) {
    if (shows(widget)) paint(painter, rect, radius);
}

} // namespace vt
