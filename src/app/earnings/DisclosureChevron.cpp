#include "earnings/DisclosureChevron.h"

#include "theme/Brand.h"
#include "theme/Symbols.h"

#include <QPainter>

namespace vt {

DisclosureChevron::DisclosureChevron(bool open, QWidget* parent) : QWidget(parent), open_(open) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DisclosureChevron::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    update();
}

void DisclosureChevron::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    if (open_) painter.rotate(90);
    painter.translate(-centre);
    Symbols::draw(painter, QRectF(rect()), QStringLiteral("chevron.right"), 11, Brand::mutedText.color());
}

}  // namespace vt
