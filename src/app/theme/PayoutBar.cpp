#include "theme/PayoutBar.h"

#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/ReduceMotion.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace vt {

namespace {
// A critically damped spring of 0.6 s response, run over 1.2 s (by then it
// is within 0.2 % of its target) and scaled to end exactly there.
constexpr int springMs = 1200;

qreal spring(qreal progress) {
    constexpr double omega = 2 * 3.141592653589793 / 0.6;
    constexpr double total = springMs / 1000.0;
    const auto x = [](double t) { return 1 - (1 + omega * t) * std::exp(-omega * t); };
    return x(progress * total) / x(total);
}
} // namespace

PayoutBar::PayoutBar(double fraction, int height, QWidget* parent)
    : QWidget(parent), fraction_(fraction), shown_(clamped(fraction)), animation_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
    QEasingCurve curve;
    curve.setCustomType(spring);
    animation_->setEasingCurve(curve);
    animation_->setDuration(springMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.toDouble();
        update();
    });
    Accessibility::setLeaf(this, QAccessible::ProgressBar, accessibleLabel);
    presentValue();
}

double PayoutBar::clamped(double fraction) {
    if (!(fraction < 1))  // also true for NaN
        return 1;
    return fraction < 0 ? 0 : fraction;
}

QString PayoutBar::valueText(double fraction) {
    return QString::number(percent(fraction)) + QStringLiteral(" percent");
}

void PayoutBar::setFraction(double fraction) {
    const bool same = fraction == fraction_ || (std::isnan(fraction) && std::isnan(fraction_));
    fraction_ = fraction;
    if (same)
        return;
    presentValue();
    const double target = clamped(fraction);
    animation_->stop();
    if (ReduceMotion::isOn() || !isVisible()) {
        shown_ = target;
        update();
        return;
    }
    animation_->setStartValue(shown_);
    animation_->setEndValue(target);
    animation_->start();
}

// The percent as a number from 0 to 100, which is what a screen reader reads
// out ("40 percent"), and the same as the value text.
void PayoutBar::presentValue() {
    Accessibility::setRangeValue(this, percent(fraction_), 0, 100, valueText(fraction_));
}

int PayoutBar::percent(double fraction) {
    return static_cast<int>(std::trunc(clamped(fraction) * 100));
}

void PayoutBar::setBarHeight(int height) {
    setFixedHeight(height);
}

double PayoutBar::fillWidth() const {
    return std::max(0, width()) * shown_;
}

QSize PayoutBar::sizeHint() const {
    return {120, height()};
}

void PayoutBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r(rect());
    p.fillRect(r, Brand::muted.color());
    p.fillRect(QRectF(r.left(), r.top(), fillWidth(), r.height()), Brand::yellow.color());
    BrandPainter::strokeInside(p, r, 0, Brand::border.color());
}

} // namespace vt
