/*
 * Draws a switch whose whole look derives from position_, a fraction from 0 (off) to 1 (on). A
 * change of the checked state reaches slideTo, which either jumps to the new end or runs slide_,
 * and each value of the animation is stored in position_ and repainted.
 */
#include "theme/SwitchToggle.h"

#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/FocusRing.h"
#include "theme/ReduceMotion.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace vt {

namespace {
constexpr qreal knobInset = 2;
// The off knob is this much smaller than the on knob.
constexpr qreal offKnobShrink = 4;

QColor mix(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t),
                            static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}
}  // namespace

// slide_ is created in the initialiser list because setChecked can already reach slideTo through
// checkStateSet. setCheckable must come before setChecked, which a button that is not checkable
// ignores. toggled is connected last, so the initial state sends no accessibility notice.
SwitchToggle::SwitchToggle(bool on, QWidget* parent)
    : QAbstractButton(parent), slide_(new QVariantAnimation(this)), position_(on ? 1 : 0) {
    setCheckable(true);
    setChecked(on);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    Accessibility::setButton(this, QAccessible::CheckBox, ButtonAccessible::Kind::Toggle);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        position_ = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        slideTo(checked ? 1 : 0);
        Accessibility::notifyStateChanged(this, false);
    });
}

void SwitchToggle::setFadesWhenDisabled(bool fades) {
    fadesWhenDisabled_ = fades;
    update();
}

// Moves the knob on setChecked even while signals are blocked and toggled would not arrive.
void SwitchToggle::checkStateSet() {
    QAbstractButton::checkStateSet();
    slideTo(isChecked() ? 1 : 0);
}

void SwitchToggle::slideTo(double target) {
    // Stopped first, so that a running slide cannot overwrite a position set directly below.
    slide_->stop();
    const int ms = ReduceMotion::duration(120);
    if (ms == 0 || !isVisible()) {
        position_ = target;
        update();
        return;
    }
    slide_->setDuration(ms);
    // Starting from the present position lets a switch flipped halfway turn back without a jump.
    slide_->setStartValue(position_);
    slide_->setEndValue(target);
    slide_->start();
}

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (!isEnabled() && fadesWhenDisabled_)
        p.setOpacity(disabledOpacity);
    const QSizeF size = QSizeF(sizeHint()).boundedTo(QSizeF(this->size()));
    const QRectF track(QPointF(std::round((width() - size.width()) / 2), std::round((height() - size.height()) / 2)),
                       size);
    const qreal radius = track.height() / 2;
    // The track's look follows the knob, so that the two change together.
    const double t = position_;
    BrandPainter::fill(p, track, radius, mix(Brand::muted.color(), Brand::ink.color(), t));
    if (t < 1)
        BrandPainter::strokeInside(p, track, radius, Brand::mutedText.color(1 - t));
    // With a 34 by 20 track the on knob is 16 wide, the off knob 12, and travel is 14. The centre
    // moves from 10 to 24 after the track's left edge; it is placed by the on knob's size, so
    // growth does not shift it.
    const qreal onKnob = track.height() - 2 * knobInset;
    const qreal knob = onKnob - offKnobShrink * (1 - t);
    const qreal travel = track.width() - 2 * knobInset - onKnob;
    const QPointF centre(track.left() + knobInset + onKnob / 2 + t * travel, track.center().y());
    const QRectF knobRect(centre.x() - knob / 2, centre.y() - knob / 2, knob, knob);
    BrandPainter::fill(p, knobRect, knob / 2, mix(Brand::ink.color(), Brand::inkReverse.color(), t));
    FocusRing::paintIfFocused(p, this, track, radius);
}

} // namespace vt
