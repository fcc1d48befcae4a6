/*
 * Paints the mark from its vector geometry on each paint event, in a widget whose size is fixed on
 * construction.
 */
#include "theme/BrandMark.h"

#include "theme/Accessibility.h"
#include "theme/BrandMarkGeometry.h"

#include <QPainter>

namespace vt {

BrandMark::BrandMark(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(size, size);
    Accessibility::hide(this);
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    BrandMarkGeometry::drawColour(p, size_);
}

} // namespace vt
