/*
 * Paints a check box and reports its changes to assistive technology. The checked state lives in
 * QAbstractButton; painting reads it and places the tick and outline from boxRect().
 */
#include "theme/CheckBox.h"

#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/FocusRing.h"

#include <QPainter>
#include <QPainterPath>

namespace vt {

namespace {
constexpr qreal boxRadius = 3;
constexpr qreal tickWidth = 2;
}  // namespace

CheckBox::CheckBox(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    Accessibility::setButton(this, QAccessible::CheckBox, ButtonAccessible::Kind::Toggle);
    // toggled() comes for a click and for an owner's setChecked() alike, so both repaint and are
    // announced.
    connect(this, &QAbstractButton::toggled, this, [this] {
        update();
        Accessibility::notifyStateChanged(this, false);
    });
}

QRectF CheckBox::boxRect() const {
    // Integer division keeps the box on whole pixels: at 20 px the offset is (20 - 16) / 2 = 2.
    return QRectF((width() - boxSize) / 2, (height() - boxSize) / 2, boxSize, boxSize);
}

bool CheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void CheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (!isEnabled()) p.setOpacity(disabledOpacity);
    const QRectF box = boxRect();
    if (isChecked()) {
        BrandPainter::fill(p, box, boxRadius, Brand::ink.color());
        QPainterPath tick;
        // Offsets are for a 16-px box: with its corner at 2,2 the tick runs from 6,10.5 through
        // 9,13.5 to 14,7.
        tick.moveTo(box.left() + 4, box.top() + 8.5);
        tick.lineTo(box.left() + 7, box.top() + 11.5);
        tick.lineTo(box.left() + 12, box.top() + 5);
        QPen pen(Brand::inkReverse.color(), tickWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        BrandPainter::fill(p, box, boxRadius, Brand::card.color());
        BrandPainter::strokeInside(p, box, boxRadius, Brand::mutedText.color());
    }
    // The ring follows the widget's edge, 2 px outside the box, so its radius grows by the same 2
    // px.
    FocusRing::paintIfFocused(p, this, QRectF(rect()), boxRadius + 2);
}

} // namespace vt
