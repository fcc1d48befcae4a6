/*
 * Draws one line of text, shortened to the current width. shownText() does the shortening for both
 * painting and the tooltip, so the tooltip appears just when something is left out. Text, elide
 * mode and width all affect that result, so a change to any of them refreshes the tooltip.
 */
#include "theme/ElidedLabel.h"

#include "theme/Fonts.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vt {

ElidedLabel::ElidedLabel(const QString& text, qreal px, int weight, const BrandColor& color, QWidget* parent)
    : QWidget(parent), color_(color) {
    // The font is set before the text, because setText() measures with it for the tooltip.
    setFont(Fonts::font(px, weight));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    refreshTooltip();
    update();
}

void ElidedLabel::setColor(const BrandColor& color) {
    color_ = color;
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    mode_ = mode;
    refreshTooltip();
    update();
}

QString ElidedLabel::shownText() const {
    return QFontMetrics(font()).elidedText(text_, mode_, width());
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetricsF fm(font());
    // Rounded up plus one spare pixel, so the text is not elided at its own preferred width: 80.2
    // becomes 82.
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(text_))) + 1, static_cast<int>(std::ceil(fm.height()))};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics fm(font());
    // Room for three ellipses, so the label can shrink far below its text.
    return {fm.horizontalAdvance(QStringLiteral("…")) * 3, fm.height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    refreshTooltip();
    QWidget::resizeEvent(event);
}

void ElidedLabel::refreshTooltip() {
    setToolTip(shownText() == text_ ? QString() : text_);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(font());
    p.setPen(color_.color());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

} // namespace vt
