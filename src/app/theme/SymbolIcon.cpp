/*
 * Paints one symbol, centred in the widget, through Symbols::draw. The setters store a value and
 * ask for a repaint; the symbol and colour setters skip this when nothing changed.
 */
#include "theme/SymbolIcon.h"

#include "theme/Accessibility.h"
#include "theme/Symbols.h"

#include <QPainter>

#include <cmath>

namespace vt {

SymbolIcon::SymbolIcon(const QString& symbol, qreal px, const BrandColor& color, QWidget* parent)
    : QWidget(parent), symbol_(symbol), px_(px), color_(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::hide(this);
}

void SymbolIcon::setSymbol(const QString& symbol) {
    if (symbol == symbol_)
        return;
    symbol_ = symbol;
    update();
}

void SymbolIcon::setColor(const BrandColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void SymbolIcon::setPixelSize(qreal px) {
    px_ = px;
    // sizeHint depends on px_, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize SymbolIcon::sizeHint() const {
    // Rounded up so that a fractional size is not cut off: 16.5 asks for 17.
    const int side = static_cast<int>(std::ceil(px_));
    return {side, side};
}

void SymbolIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    Symbols::draw(p, QRectF(rect()), symbol_, px_, color_.color());
}

} // namespace vt
