#include "shell/ToastView.h"

#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/Fonts.h"
#include "theme/Symbols.h"
#include "theme/WrappedText.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {
constexpr qreal textPx = 13;
constexpr qreal paddingX = 14;
constexpr qreal paddingY = 9;
constexpr qreal iconGap = 7;
constexpr qreal textLeft = paddingX + textPx + iconGap;

QFont toastFont() {
    return Fonts::font(textPx, Fonts::medium);
}
}  // namespace

ToastView::ToastView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Spoken when it shows (Qt publishes every show) and when a new toast
    // takes its place while it shows.
    Accessibility::setNotification(this);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 51));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 3);
    setGraphicsEffect(shadow);
}

void ToastView::setToast(const Toast& toast) {
    const bool textChanged = toast.message != toast_.message;
    // A new toast is said even when its text repeats the last one (the same
    // failure again).
    const bool fresh = toast.id != toast_.id;
    toast_ = toast;
    setAccessibleName(toast_.message);
    resize(sizeHint());
    update();
    if (textChanged) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    if (fresh) Accessibility::announce(this);
}

void ToastView::setAvailableWidth(int width) {
    availableWidth_ = width;
}

void ToastView::setOpacity(qreal opacity) {
    opacity = std::clamp<qreal>(opacity, 0, 1);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();  // the drop shadow follows the drawn pixels, so it fades too
}

// Room left for the text once the padding and the symbol are taken.
qreal ToastView::textWidth() const {
    const int outer = std::min(maximumToastWidth, availableWidth_);
    return std::max<qreal>(textPx, outer - textLeft - paddingX);
}

QSize ToastView::sizeHint() const {
    const WrappedText text(toast_.message, toastFont(), textWidth());
    const qreal lineHeight = QFontMetricsF(toastFont()).height();
    const qreal width = textLeft + paddingX + text.size().width();
    const qreal height = paddingY * 2 + std::max(lineHeight, text.size().height());
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void ToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    const QRectF box(rect());
    const QPainterPath shape = BrandPainter::rounded(box, BrandPainter::cornerRadius);
    painter.fillPath(shape, Brand::ink.color());
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(QRectF(box.left(), box.bottom() - 2, box.width(), 2), Brand::yellow.color());
    painter.restore();
    const QColor foreground = Brand::inkReverse.color();
    // The symbol sits beside the first line.
    const qreal lineHeight = QFontMetricsF(toastFont()).height();
    Symbols::draw(painter, QRectF(paddingX, paddingY, textPx, lineHeight), toast_.symbol, textPx, foreground);
    painter.setPen(foreground);
    const WrappedText text(toast_.message, toastFont(), textWidth());
    const qreal top = (height() - text.size().height()) / 2;
    text.draw(painter, QPointF(textLeft, top));
}

}  // namespace vt
