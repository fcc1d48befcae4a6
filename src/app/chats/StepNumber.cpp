/*
 * Builds a fixed-size badge that paints its number itself: the constructor sets the font on the
 * widget, and paintEvent takes it from there.
 */
#include "chats/StepNumber.h"

#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/Fonts.h"

#include <QPainter>

namespace vt {

StepNumber::StepNumber(int number, QWidget* parent) : QWidget(parent), number_(number) {
    // The same size that sizeHint reports, so a layout can neither stretch nor squeeze the square.
    setFixedSize(22, 22);
    QFont font = Fonts::font(12, Fonts::bold);
    setFont(font);
    Accessibility::hide(this);
}

void StepNumber::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    BrandPainter::fill(p, QRectF(rect()), BrandPainter::cornerRadius, Brand::yellow.color());
    p.setFont(font());
    p.setPen(QColor(Qt::black));
    p.drawText(rect(), Qt::AlignCenter, QString::number(number_));
}

}  // namespace vt
