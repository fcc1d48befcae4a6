/*
 * Draws three quarters of a ring and turns it clockwise once a second. A looping animation writes
 * angle_ and asks for a repaint, and paintEvent hands that angle to the static paint. The
 * animation is started on show and stopped on hide, so a hidden spinner asks for no repaints.
 */
#include "theme/Spinner.h"

#include "theme/Accessibility.h"
#include "theme/ReduceMotion.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace vt {

Spinner::Spinner(int side, QWidget* parent) : QWidget(parent), side_(side), turn_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(1000);
    // -1 repeats until stop is called.
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toDouble();
        update();
    });
    Accessibility::setRole(this, QAccessible::Animation);
    setAccessibleName(QStringLiteral("Loading"));
}

void Spinner::setColor(const BrandColor& color) {
    color_ = color;
    update();
}

bool Spinner::isTurning() const {
    return turn_->state() == QAbstractAnimation::Running;
}

QSize Spinner::sizeHint() const {
    return {side_, side_};
}

void Spinner::showEvent(QShowEvent* event) {
    // With reduced motion the ring is still drawn, but stands still.
    if (!ReduceMotion::isOn())
        turn_->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    turn_->stop();
    QWidget::hideEvent(event);
}

// At angle 0 the arc starts at twelve o'clock; at 90 the start value is 0, which is three o'clock,
// so a growing angle turns it clockwise.
void Spinner::paint(QPainter& painter, const QRectF& rect, qreal angle, const QColor& color) {
    const qreal side = std::min(rect.width(), rect.height());
    // A side of 16 gives a 2 px line; a side of 8 would give 1 and is raised to 1.5.
    const qreal width = std::max<qreal>(1.5, side / 8);
    // The pen is centred on the arc, half its width on each side, so the ring shrinks by one full
    // width: 14 px for a side of 16.
    QRectF ring(0, 0, side - width, side - width);
    ring.moveCenter(rect.center());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Qt's angles run counter-clockwise in 1/16 degree.
    painter.drawArc(ring, static_cast<int>((90 - angle) * 16), -270 * 16);
    painter.restore();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), angle_, color_.color());
}

} // namespace vt
