/*
 * Draws a chevron and turns it between 0 and 90 degrees. setOpen() records the new state at once,
 * then either sets the angle directly or starts an animation whose steps write angle_ and ask for
 * a repaint. During a turn isOpen() therefore tells where it is heading and angle() how far it has
 * come.
 */
#include "earnings/DisclosureChevron.h"

#include "theme/Brand.h"
#include "theme/ReduceMotion.h"
#include "theme/RevealPane.h"
#include "theme/SpringEasing.h"
#include "theme/Symbols.h"

#include <QPainter>
#include <QVariantAnimation>

namespace vt {

namespace {
constexpr qreal openAngle = 90;
}

DisclosureChevron::DisclosureChevron(bool open, QWidget* parent)
    : QWidget(parent), open_(open), angle_(open ? openAngle : 0) {
    setFixedSize(sizeHint());
    // Mouse events pass through to the widget underneath, so a click on the chevron counts as one
    // on its row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DisclosureChevron::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    const qreal target = open ? openAngle : 0;
    const int duration = ReduceMotion::duration(SpringEasing::duration(RevealPane::springResponse));
    // Stopped before either path: a turn still running would overwrite the angle that the
    // immediate path sets.
    if (turn_) turn_->stop();
    if (duration <= 0) {
        angle_ = target;
        update();
        return;
    }
    if (!turn_) {
        turn_ = new QVariantAnimation(this);
        turn_->setEasingCurve(SpringEasing::curve());
        connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            angle_ = v.toDouble();
            update();
        });
    }
    turn_->setDuration(duration);
    // Starts from the angle drawn now, so closing halfway through an opening, at 60 degrees say,
    // turns back from 60 without a jump to 90.
    turn_->setStartValue(angle_);
    turn_->setEndValue(target);
    turn_->start();
}

void DisclosureChevron::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Moves the origin to the centre and back around the rotation; otherwise the chevron would
    // swing about the widget's top left corner.
    painter.translate(centre);
    painter.rotate(angle_);
    painter.translate(-centre);
    Symbols::draw(painter, QRectF(rect()), QStringLiteral("chevron.right"), 11, Brand::mutedText.color());
}

}  // namespace vt
