/*
 * Paints a plain block whose opacity follows an endless animation. The animation runs only between
 * the show and hide events, so a hidden block costs no timer ticks, and each tick stores a new
 * opacity_ for paintEvent to use.
 */
#include "theme/Placeholder.h"

#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/ReduceMotion.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

namespace vt {

namespace {
constexpr int halfCycleMs = 900;
}

Placeholder::Placeholder(std::optional<int> width, int height, QWidget* parent)
    : QWidget(parent), pulse_(new QVariantAnimation(this)) {
    setFixedHeight(height);
    if (width)
        setFixedWidth(*width);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // One loop is dim and back again, each half eased in and out.
    pulse_->setStartValue(0.0);
    pulse_->setEndValue(2.0);
    pulse_->setDuration(2 * halfCycleMs);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double phase = v.toDouble();
        // Folds the 0 to 2 run into a rise and a fall. Phase 1.5 gives 0.5, which the sine curve
        // leaves at 0.5, so the opacity is 1 - 0.45 * 0.5 = 0.775.
        const double towardsDim = phase <= 1 ? phase : 2 - phase;
        opacity_ = 1 - (1 - dimOpacity) * QEasingCurve(QEasingCurve::InOutSine).valueForProgress(towardsDim);
        update();
    });
    Accessibility::hide(this);
}

bool Placeholder::isPulsing() const {
    return pulse_->state() == QAbstractAnimation::Running;
}

void Placeholder::showEvent(QShowEvent* event) {
    // The setting is read at each showing, so a change made while the block is visible takes
    // effect the next time it is shown.
    if (!ReduceMotion::isOn())
        pulse_->start();
    QWidget::showEvent(event);
}

void Placeholder::hideEvent(QHideEvent* event) {
    pulse_->stop();
    // Back to full, so the next showing doesn't begin with a dimmed block, even if no pulse runs
    // then.
    opacity_ = 1.0;
    QWidget::hideEvent(event);
}

void Placeholder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Brand::muted.color(opacity_));
}

} // namespace vt
