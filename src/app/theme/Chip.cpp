/*
 * Draws a filter chip and passes its clicks to the owner's action without changing the selection.
 * The selection is the button's checked state, which setSelected() changes, repaints and
 * announces. The wait is kept by the WaitingButton helper; painting treats a waiting chip like a
 * disabled one, and the click handler skips the action meanwhile.
 */
#include "theme/Chip.h"

#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/FocusRing.h"
#include "theme/Fonts.h"
#include "theme/WaitingButton.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vt {

namespace {
constexpr qreal labelPx = 12.5;
constexpr qreal spacing = 5;
constexpr qreal hInset = 10;
constexpr qreal vInset = 5;
constexpr double selectedCountOpacity = 0.7;
} // namespace

Chip::Chip(const QString& title, std::optional<int> count, bool selected, QWidget* parent)
    : QAbstractButton(parent), count_(count), waiting_(new WaitingButton(this)) {
    setText(title);
    // Checkable has to come before setChecked(), which Qt ignores on a button that is not
    // checkable. A click still leaves the state alone, because nextCheckState() is empty.
    setCheckable(true);
    setChecked(selected);
    setFont(Fonts::font(labelPx, Fonts::medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover, true);
    Accessibility::setButton(this, QAccessible::RadioButton, ButtonAccessible::Kind::Choice);
    // The action is looked up at the click, so it may be set or replaced after construction.
    // Without one, clicked() is still emitted for other listeners.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_ && !waiting())
            action_();
    });
}

void Chip::setCount(std::optional<int> count) {
    if (count == count_)
        return;
    // The count is part of the width, so the layout has to ask for the size again. Zero is drawn
    // as "0"; no value leaves out both the number and its gap.
    count_ = count;
    updateGeometry();
    update();
}

void Chip::setSelected(bool selected) {
    if (selected == isChecked())
        return;
    setChecked(selected);
    update();
    // Checked: the change Qt's AT-SPI bridge passes on (it drops "selected").
    Accessibility::notifyStateChanged(this, false);
}

void Chip::setAction(std::function<void()> action) {
    action_ = std::move(action);
}

bool Chip::waiting() const {
    return waiting_->waiting();
}

void Chip::setWaiting(bool waiting) {
    // Forgets the pointer as a wait starts, so the chip does not come back with the hover fill
    // until the pointer enters again.
    if (waiting_->set(waiting) && waiting) hovering_ = false;
}

QString Chip::countText() const {
    return count_ ? QString::number(*count_) : QString();
}

QSize Chip::sizeHint() const {
    const QFontMetricsF fm(font());
    qreal w = fm.horizontalAdvance(text());
    if (count_)
        w += spacing + fm.horizontalAdvance(countText());
    // Rounded up so that fractional text widths still fit: a 40.3 title and a 7.2 count give 40.3
    // + 5 + 7.2 + 20 = 72.5, hence 73 px.
    return QSize(static_cast<int>(std::ceil(w + 2 * hInset)), static_cast<int>(std::ceil(fm.height() + 2 * vInset)));
}

void Chip::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Chip::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF r(rect());
    const bool on = selected();
    const bool enabled = isEnabled() && !waiting();
    const bool hovered = hovering_ && enabled;
    // A chip that cannot be used now dims its ink; its edge stays as clear
    // as its text.
    const QColor dimInk = Brand::ink.color(disabledInk);
    // Selection is tested before hover, so a selected chip looks the same under the pointer. Hover
    // already implies enabled, so an unusable, unselected chip gets the plain card fill.
    const QColor fill = on        ? (enabled ? Brand::ink.color() : dimInk)
                        : hovered ? Brand::muted.color()
                                  : Brand::card.color();
    BrandPainter::fill(p, r, BrandPainter::cornerRadius, fill);
    if (!on)
        BrandPainter::strokeInside(p, r, BrandPainter::cornerRadius, enabled ? Brand::border.color() : dimInk);
    const QFontMetricsF fm(font());
    p.setFont(font());
    p.setPen(on ? Brand::inkReverse.color() : enabled ? Brand::ink.color() : dimInk);
    const qreal titleWidth = fm.horizontalAdvance(text());
    // The extra pixel is slack against rounding, which could otherwise clip the last glyph.
    p.drawText(QRectF(hInset, 0, titleWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (count_) {
        const QColor countColor = on ? Brand::inkReverse.color(selectedCountOpacity)
                                  : enabled ? Brand::mutedText.color()
                                            : dimInk;
        p.setPen(countColor);
        // Only the left edge of this rectangle matters; its right edge lies beyond the chip, where
        // the widget clips.
        p.drawText(QRectF(hInset + titleWidth + spacing, 0, r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   countText());
    }
    FocusRing::paintIfFocused(p, this, r, BrandPainter::cornerRadius);
}

} // namespace vt
