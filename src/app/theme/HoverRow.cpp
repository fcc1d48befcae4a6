/*
 * Turns pointer, keyboard and selection state into one painted background and a clicked() signal.
 * Entering and leaving start a fade that moves hoverLevel_ between 0 and 1; each step asks for a
 * repaint, and background() derives the colour from that level. Selection overrides the hover
 * colour but leaves the fade running beneath it.
 */
#include "theme/HoverRow.h"

#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/FocusRing.h"
#include "theme/ReduceMotion.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace vt {

namespace {
constexpr int fadeMs = 100;
constexpr double hoverOpacity = 0.6;
} // namespace

HoverRow::HoverRow(QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout(this)), fade_(new QVariantAnimation(this)) {
    layout_->setContentsMargins(12, 10, 12, 10);
    setAttribute(Qt::WA_Hover, true);
    // Tab reaches the row, but a click doesn't move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    Accessibility::setPressable(this, QAccessible::Button);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hoverLevel_ = v.toDouble();
        update();
    });
}

void HoverRow::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

// Halfway through the fade the level is 0.5, so the opacity is 0.6 * 0.5 = 0.3.
QColor HoverRow::background() const {
    if (selected_)
        return Brand::yellowSoft.color();
    return Brand::muted.color(hoverOpacity * hoverLevel_);
}

// Starts from the level reached so far, so a pointer that leaves in mid-fade reverses it without a
// jump.
void HoverRow::fadeTo(double target) {
    fade_->stop();
    const int ms = ReduceMotion::duration(fadeMs);
    // With no duration the level is set directly, since no animation runs to deliver it.
    if (ms == 0) {
        hoverLevel_ = target;
        update();
        return;
    }
    fade_->setDuration(ms);
    fade_->setStartValue(hoverLevel_);
    fade_->setEndValue(target);
    fade_->start();
}

void HoverRow::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    fadeTo(1);
    QWidget::enterEvent(event);
}

void HoverRow::leaveEvent(QEvent* event) {
    hovering_ = false;
    fadeTo(0);
    QWidget::leaveEvent(event);
}

// Accepting the press makes this row receive the matching release; an ignored press would go on to
// the parent.
void HoverRow::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void HoverRow::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging out of the row before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    event->accept();
}

void HoverRow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // A held key clicks once; its repeats go to the base class.
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && !event->isAutoRepeat()) {
        emit clicked();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HoverRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor bg = background();
    if (bg.alpha() != 0)
        p.fillRect(rect(), bg);
    FocusRing::paintIfFocused(p, this, QRectF(rect()), 0);
}

} // namespace vt
