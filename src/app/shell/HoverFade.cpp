/*
 * Turns hover changes into a level between 0 and 1 that a painted widget reads while drawing
 * itself.
 */
#include "shell/HoverFade.h"

#include "theme/ReduceMotion.h"

#include <QVariantAnimation>
#include <QWidget>

namespace vt {

HoverFade::HoverFade(QWidget* widget) : QObject(widget), widget_(widget), animation_(new QVariantAnimation(this)) {
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        level_ = value.toDouble();
        widget_->update();
    });
}

void HoverFade::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    const double target = hovering ? 1.0 : 0.0;
    // Stopped before either branch: an animation left running would overwrite the level set at
    // once below.
    animation_->stop();
    const int duration = ReduceMotion::duration(120);
    if (duration <= 0) {
        level_ = target;
        widget_->update();
        return;
    }
    animation_->setDuration(duration);
    // Starts from the present level, so leaving at 0.4 fades from 0.4 to 0 without first jumping
    // to 1.
    animation_->setStartValue(level_);
    animation_->setEndValue(target);
    animation_->start();
}

}  // namespace vt
