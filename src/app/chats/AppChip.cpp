/*
 * Draws a chat app as a pill-like button with a logo and a label, and keeps its look in step with
 * the checked state. A click leaves that state alone, since nextCheckState() is empty;
 * setSelected() changes it, repaints and tells assistive technology. sizeHint() and paintEvent()
 * share the same paddings and font, so a change to one needs the other.
 */
#include "chats/AppChip.h"

#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/FocusRing.h"
#include "theme/Fonts.h"
#include "theme/PlatformLogo.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vt {

namespace {
constexpr qreal hPad = 10;
constexpr qreal vPad = 6;
constexpr qreal logoSide = 15;
constexpr qreal spacing = 7;
}  // namespace

AppChip::AppChip(const QString& platform, const QString& label, QWidget* parent)
    : QAbstractButton(parent), platform_(platform) {
    setText(label);
    setCheckable(true);
    setFont(Fonts::font(12.5, Fonts::medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(label);
    // The model holds the choice: assistive technology sees one option of
    // several, checked while chosen, and its action is a click.
    Accessibility::setButton(this, QAccessible::RadioButton, ButtonAccessible::Kind::Choice);
}

// The early return keeps a repeated call with the same value from repainting or announcing a
// change that did not happen.
void AppChip::setSelected(bool selected) {
    if (selected == isChecked()) return;
    setChecked(selected);
    update();
    Accessibility::notifyStateChanged(this, false);
}

// Rounded up so that fractional text widths are not cut: a label 40.2 wide gives 20 + 15 + 7 +
// 40.2 = 82.2, so 83 pixels.
QSize AppChip::sizeHint() const {
    const QFontMetricsF fm(font());
    const qreal w = 2 * hPad + logoSide + spacing + fm.horizontalAdvance(text());
    const qreal h = 2 * vPad + std::max(fm.height(), logoSide);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

void AppChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(rect());
    const QColor fg = isChecked() ? Brand::inkReverse.color() : Brand::ink.color();
    BrandPainter::fill(p, r, BrandPainter::cornerRadius, isChecked() ? Brand::ink.color() : Brand::card.color());
    if (!isChecked()) BrandPainter::strokeInside(p, r, BrandPainter::cornerRadius, Brand::border.color());
    qreal x = hPad;
    PlatformLogo::paintMark(p, QRectF(x, r.center().y() - logoSide / 2, logoSide, logoSide), platform_, fg);
    // The label starts at 10 + 15 + 7 = 32, the same sum sizeHint() reserves.
    x += logoSide + spacing;
    p.setFont(font());
    p.setPen(fg);
    p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    FocusRing::paintIfFocused(p, this, r, BrandPainter::cornerRadius);
}

}  // namespace vt
