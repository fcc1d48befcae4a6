#include "shell/ToastView.h"

#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/Fonts.h"
#include "theme/Symbols.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

namespace vt {

namespace {
constexpr qreal textPx = 13;
constexpr qreal paddingX = 14;
constexpr qreal paddingY = 9;
constexpr qreal iconGap = 7;
}  // namespace

ToastView::ToastView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 51));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 3);
    setGraphicsEffect(shadow);
}

void ToastView::setToast(const Toast& toast) {
    const bool textChanged = toast.message != toast_.message;
    toast_ = toast;
    setAccessibleName(toast_.message);
    resize(sizeHint());
    update();
    if (textChanged) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QSize ToastView::sizeHint() const {
    const QFontMetricsF metrics(Fonts::font(textPx, Fonts::medium));
    const qreal width = paddingX * 2 + textPx + iconGap + metrics.horizontalAdvance(toast_.message);
    const qreal height = paddingY * 2 + metrics.height();
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void ToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const QPainterPath shape = BrandPainter::rounded(box, BrandPainter::cornerRadius);
    painter.fillPath(shape, Brand::ink.color());
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(QRectF(box.left(), box.bottom() - 2, box.width(), 2), Brand::yellow.color());
    painter.restore();
    const QColor foreground = Brand::inkReverse.color();
    Symbols::draw(painter, QRectF(paddingX, 0, textPx, height()), toast_.symbol, textPx, foreground);
    painter.setFont(Fonts::font(textPx, Fonts::medium));
    painter.setPen(foreground);
    painter.drawText(QRectF(paddingX + textPx + iconGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     toast_.message);
}

}  // namespace vt
