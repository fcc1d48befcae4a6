#include "theme/SwitchToggle.h"

#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/ReduceMotion.h"

#include <QPainter>
#include <QVariantAnimation>

namespace vt {

SwitchToggle::SwitchToggle(bool on, QWidget* parent)
    : QAbstractButton(parent), slide_(new QVariantAnimation(this)), position_(on ? 1 : 0) {
    setCheckable(true);
    setChecked(on);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        position_ = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) { slideTo(checked ? 1 : 0); });
}

void SwitchToggle::checkStateSet() {
    QAbstractButton::checkStateSet();
    slideTo(isChecked() ? 1 : 0);
}

void SwitchToggle::slideTo(double target) {
    slide_->stop();
    const int ms = ReduceMotion::duration(120);
    if (ms == 0 || !isVisible()) {
        position_ = target;
        update();
        return;
    }
    slide_->setDuration(ms);
    slide_->setStartValue(position_);
    slide_->setEndValue(target);
    slide_->start();
}

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (!isEnabled())
        p.setOpacity(0.45);
    const QSizeF size = QSizeF(sizeHint()).boundedTo(QSizeF(this->size()));
    const QRectF track(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    const qreal radius = track.height() / 2;
    const bool on = isChecked();
    BrandPainter::fill(p, track, radius, on ? Brand::ink.color() : Brand::muted.color());
    if (!on)
        BrandPainter::strokeInside(p, track, radius, Brand::border.color());
    const qreal knob = track.height() - 4;
    const qreal x = track.left() + 2 + position_ * (track.width() - 4 - knob);
    const QRectF knobRect(x, track.top() + 2, knob, knob);
    BrandPainter::fill(p, knobRect, knob / 2, on ? Brand::inkReverse.color() : Brand::card.color());
    BrandPainter::strokeInside(p, knobRect, knob / 2, Brand::border.color());
    if (hasFocus()) {
        p.setOpacity(1);
        BrandPainter::strokeInside(p, track.adjusted(-1, -1, 1, 1), radius + 1, Brand::yellow.color());
    }
}

} // namespace vt
