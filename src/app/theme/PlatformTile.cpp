/*
 * Paints a fixed-size square tile: background, border, then the source's logo or the given symbol.
 * showsLogo makes that choice at each paint by asking PlatformLogo::path, whose cache keeps
 * repaints from parsing a logo again.
 */
#include "theme/PlatformTile.h"

#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/PlatformLogo.h"
#include "theme/Symbols.h"

#include <QPainter>

namespace vt {

PlatformTile::PlatformTile(std::optional<QString> source, const QString& symbol, int size, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), symbol_(symbol), size_(size) {
    setFixedSize(size, size);
    Accessibility::hide(this);
}

bool PlatformTile::showsLogo() const {
    // Testing source_ first also makes it valid for paintEvent to dereference it once this returns
    // true.
    return source_ && PlatformLogo::path(*source_).has_value();
}

void PlatformTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF tile(0, 0, size_, size_);
    BrandPainter::fill(p, tile, BrandPainter::cornerRadius, Brand::yellowSoft.color());
    BrandPainter::strokeInside(p, tile, BrandPainter::cornerRadius, Brand::border.color());
    const QColor ink = Brand::ink.color();
    if (showsLogo()) {
        // At the default size of 32 the logo's box is 16 px wide and starts at (8, 8); the
        // symbol's size would be 14.08.
        const qreal side = size_ * 0.5;
        QRectF logo(0, 0, side, side);
        logo.moveCenter(tile.center());
        PlatformLogo::paint(p, logo, *source_, ink);
    } else {
        Symbols::draw(p, tile, symbol_, size_ * 0.44, ink);
    }
}

} // namespace vt
