/*
 * Paints a small rounded label with an optional symbol, sized to its content. Setters skip
 * unchanged values where they compare them, and ask for a new layout only when the text or symbol
 * changes, since colours and edges do not affect the size. sizeHint and paintEvent use the same
 * insets, symbol size and spacing, so a change to one must be made in the other.
 */
#include "theme/Badge.h"

#include "theme/BrandPainter.h"
#include "theme/Fonts.h"
#include "theme/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vt {

namespace {
constexpr qreal textPx = 11.5;
constexpr qreal symbolPx = 10;
constexpr qreal spacing = 4;
constexpr qreal hInset = 7;
constexpr qreal vInset = 2.5;
} // namespace

Badge::Badge(const QString& text, const QString& symbol, const BrandColor& foreground, const BrandColor& background,
             QWidget* parent)
    : QWidget(parent), text_(text), symbol_(symbol), foreground_(foreground), background_(background) {
    setFont(Fonts::font(textPx, Fonts::semibold));
    // Fixed in both directions: layouts keep to sizeHint, which is why the text is never cut or
    // stretched.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void Badge::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    // The accessible name follows the text; a name set separately by a caller is replaced here.
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Badge::setSymbol(const QString& symbol) {
    if (symbol == symbol_)
        return;
    symbol_ = symbol;
    updateGeometry();
    update();
}

void Badge::setColors(const BrandColor& foreground, const BrandColor& background) {
    foreground_ = foreground;
    background_ = background;
    // A repaint is enough, as the colours have no part in sizeHint.
    update();
}

void Badge::setOutlined(bool outlined) {
    if (outlined == outlined_)
        return;
    outlined_ = outlined;
    update();
}

void Badge::setEdged(bool edged) {
    if (edged == edged_)
        return;
    edged_ = edged;
    update();
}

QSize Badge::sizeHint() const {
    const QFontMetricsF fm(font());
    qreal w = fm.horizontalAdvance(text_);
    if (!symbol_.isEmpty())
        w += symbolPx + spacing;
    // For a text 40 wide with a symbol: 40 + 10 + 4 + 2 * 7 = 68 pixels. Fractions round up so
    // that the last letter fits.
    return QSize(static_cast<int>(std::ceil(w + 2 * hInset)), static_cast<int>(std::ceil(fm.height() + 2 * vInset)));
}

void Badge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF r(rect());
    const QColor fg = foreground_.color();
    if (!outlined_)
        BrandPainter::fill(p, r, BrandPainter::badgeRadius, background_.color());
    // One stroke serves both flags. With both set the badge stays unfilled, because outlined alone
    // decides about the fill.
    if (outlined_ || edged_)
        BrandPainter::strokeInside(p, r, BrandPainter::badgeRadius, fg);
    qreal x = r.left() + hInset;
    if (!symbol_.isEmpty()) {
        Symbols::draw(p, QRectF(x, r.top(), symbolPx, r.height()), symbol_, symbolPx, fg);
        x += symbolPx + spacing;
    }
    p.setFont(font());
    p.setPen(fg);
    // The box runs to the widget's edge, past the right inset, leaving slack for small differences
    // in text measurement.
    p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

} // namespace vt
