/*
 * Fills a rounded card over the widget's whole area and then strokes its border, in that order so
 * that the fill does not cover the line.
 */
#include "chats/ConversationListBox.h"

#include "theme/Brand.h"
#include "theme/BrandPainter.h"

#include <QPainter>

namespace vt {

ConversationListBox::ConversationListBox(QWidget* parent) : QWidget(parent) {}

void ConversationListBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(rect());
    BrandPainter::fill(p, r, BrandPainter::cornerRadius, Brand::card.color());
    BrandPainter::strokeInside(p, r, BrandPainter::cornerRadius, Brand::border.color());
}

}  // namespace vt
