/*
 * Draws the sidebar's settings button by hand, as a lone symbol or as a row of symbol, label and
 * key hint. The compact flag is fixed at construction and decides the tooltip, the size policy,
 * the size hint and the branch paintEvent takes. Entering and leaving only tell the HoverFade,
 * whose level paintEvent reads as the strength of the background.
 */
#include "shell/SettingsSidebarLink.h"

#include "shell/HoverFade.h"
#include "shell/SidebarStrings.h"
#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/FocusRing.h"
#include "theme/Fonts.h"
#include "theme/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vt {

namespace {
constexpr qreal labelPx = 13.5;
constexpr qreal hintPx = 11.5;
}  // namespace

SettingsSidebarLink::SettingsSidebarLink(bool compact, QWidget* parent)
    : QAbstractButton(parent), compact_(compact), hover_(new HoverFade(this)) {
    setText(SidebarStrings::settings);
    setAccessibleName(SidebarStrings::settings);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab only: a mouse click does not move the focus here.
    setFocusPolicy(Qt::TabFocus);
    // The compact cell paints no words, so the tooltip has to name it.
    if (compact_) setToolTip(SidebarStrings::settingsHelp);
    setSizePolicy(compact_ ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    setProperty("symbol", SidebarStrings::settingsSymbol);
}

QSize SettingsSidebarLink::sizeHint() const {
    if (compact_) return QSize(44, 36);
    const QFontMetricsF metrics(Fonts::font(labelPx, Fonts::medium));
    // The taller of the text and the 18 wide symbol cell, plus 16: a text height of 20.3 gives
    // 36.3, rounded up to 37 so that nothing is cut.
    return QSize(200, static_cast<int>(std::ceil(std::max<qreal>(metrics.height(), 18) + 16)));
}

void SettingsSidebarLink::enterEvent(QEnterEvent* event) {
    hover_->setHovering(true);
    QAbstractButton::enterEvent(event);
}

void SettingsSidebarLink::leaveEvent(QEvent* event) {
    hover_->setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void SettingsSidebarLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    if (hover_->level() > 0)
        BrandPainter::fill(painter, area, BrandPainter::cornerRadius, Brand::muted.color(hover_->level()));
    // Painted after the hover fill, which would otherwise cover it.
    FocusRing::paintIfFocused(painter, this, area, BrandPainter::cornerRadius);
    if (compact_) {
        Symbols::draw(painter, area, SidebarStrings::settingsSymbol, 15, Brand::ink.color());
        return;
    }
    Symbols::draw(painter, QRectF(10, 0, 18, height()), SidebarStrings::settingsSymbol, labelPx, Brand::ink.color());
    painter.setFont(Fonts::font(labelPx, Fonts::medium));
    painter.setPen(Brand::ink.color());
    // 38 is the symbol's 10 inset, its 18 width and a gap of 10; taking 48 off the width leaves 10
    // free on the right.
    painter.drawText(QRectF(38, 0, width() - 48, height()), Qt::AlignVCenter | Qt::AlignLeft, SidebarStrings::settings);
    painter.setFont(Fonts::font(hintPx));
    painter.setPen(Brand::mutedText.color());
    painter.drawText(QRectF(38, 0, width() - 48, height()), Qt::AlignVCenter | Qt::AlignRight,
                     SidebarStrings::settingsKeyHint);
}

}  // namespace vt
