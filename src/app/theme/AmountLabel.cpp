/*
 * Shows an amount in digits of equal advance and animates it from one value to another. countTo
 * drives a single reusable animation from 0 to 1; each step turns that fraction into a whole
 * amount and passes it through the caller's formatter to setText. Size and painting both go
 * through TabularDigits with the same font and text, so the measured width matches what is drawn.
 */
#include "theme/AmountLabel.h"

#include "theme/ReduceMotion.h"
#include "theme/TabularDigits.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace vt {

namespace {
constexpr int countMilliseconds = 600;
}

AmountLabel::AmountLabel(const QString& text, qreal px, int weight, const BrandColor& color, QWidget* parent)
    : BrandLabel(text, px, weight, color, parent) {}

void AmountLabel::countTo(qint64 from, qint64 to, Format format) {
    // Stopped before anything else, so that a count still running cannot overwrite the text set
    // below.
    if (count_) count_->stop();
    const int duration = ReduceMotion::duration(countMilliseconds);
    if (from == to || duration <= 0) {
        setText(format(to));
        return;
    }
    if (!count_) count_ = new QVariantAnimation(this);
    // The reused animation still carries the handler of the previous count, with its old amounts
    // and formatter. Left connected, both handlers would write the text at every step.
    count_->disconnect(this);
    count_->setDuration(duration);
    count_->setEasingCurve(QEasingCurve::OutCubic);
    count_->setStartValue(0.0);
    count_->setEndValue(1.0);
    connect(count_, &QVariantAnimation::valueChanged, this, [this, from, to, format](const QVariant& value) {
        const double t = value.toDouble();
        // Only the difference is scaled, then rounded to a whole amount: from 1000 to 2000 at t =
        // 0.5 gives 1500. A smaller target makes the difference negative, so the same line counts
        // down.
        setText(format(from + std::llround(static_cast<double>(to - from) * t)));
    });
    setText(format(from));
    count_->start();
}

bool AmountLabel::isCounting() const {
    return count_ && count_->state() == QAbstractAnimation::Running;
}

QSize AmountLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // Rounded up, since a width cut to whole pixels could clip the last digit.
    const int width = static_cast<int>(std::ceil(TabularDigits::width(font(), text())));
    const QSize natural = BrandLabel::sizeHint();
    return {width + margins.left() + margins.right(), natural.height()};
}

QSize AmountLabel::minimumSizeHint() const {
    // Equal to the size hint, so that a layout respecting minimum sizes does not squeeze the
    // amount.
    return sizeHint();
}

void AmountLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(palette().color(foregroundRole()));
    TabularDigits::draw(painter, QRectF(contentsRect()), alignment(), font(), text());
}

}  // namespace vt
