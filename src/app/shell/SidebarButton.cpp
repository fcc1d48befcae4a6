/*
 * Draws one page button by hand and keeps its geometry, click area and accessibility state in step
 * with the selection and badge pushed into it. setSelected() and setBadge() ignore unchanged
 * values, so the sidebar can call them on every refresh. In compact form compactBadgeRect() serves
 * both the painting and the mask, so the badge takes clicks where it is drawn. A click doesn't
 * select the button; the selection changes only through setSelected().
 */
#include "shell/SidebarButton.h"

#include "shell/HoverFade.h"
#include "shell/SidebarPresenter.h"
#include "shell/SidebarStrings.h"
#include "theme/Accessibility.h"
#include "theme/Brand.h"
#include "theme/BrandPainter.h"
#include "theme/FocusRing.h"
#include "theme/Fonts.h"
#include "theme/Symbols.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

namespace vt {

namespace {
constexpr qreal rowPaddingX = 10;
constexpr qreal rowPaddingY = 8;
constexpr qreal iconFrame = 18;
constexpr qreal spacing = 10;
constexpr qreal labelPx = 13.5;
constexpr qreal fullBadgePx = 11;
constexpr qreal compactBadgePx = 9.5;
constexpr qreal compactTop = SidebarButton::compactBadgeRoom;
const QColor badgeText(Qt::black);

// Leaves its font and pen set on the painter, so a caller that draws text afterwards must set its
// own.
void paintBadge(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font) {
    BrandPainter::fill(painter, rect, BrandPainter::badgeRadius, Brand::yellow.color());
    painter.setFont(font);
    painter.setPen(badgeText);
    painter.drawText(rect, Qt::AlignCenter, text);
}
}  // namespace

SidebarButton::SidebarButton(SidebarItem item, bool compact, QWidget* parent)
    : QAbstractButton(parent), item_(item), compact_(compact), hover_(new HoverFade(this)) {
    // Not checkable: the model's section is the one selection, and a click
    // (or a screen reader's action) only asks to switch to this page.
    setFocusPolicy(Qt::TabFocus);
    Accessibility::setButton(this, QAccessible::PageTab, ButtonAccessible::Kind::Press);
    setCursor(Qt::PointingHandCursor);
    setText(SidebarStrings::title(item));
    setAccessibleName(SidebarStrings::title(item));
    // The compact form paints no title, so the tooltip is where a mouse user reads it.
    if (compact_) setToolTip(SidebarStrings::title(item));
    setSizePolicy(compact_ ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    setProperty("symbol", SidebarStrings::symbol(item));
}

// Compact cells stand 36 + 2 apart, so the badge room above a cell lies over
// the cell before it: only the cell and the badge take clicks and paint, and
// the rest passes through to the cell underneath.
void SidebarButton::updateCompactMask() {
    if (!compact_) return;
    // The strip covers the button's full width, not just the 44 px cell, so clicks beside the cell
    // count too.
    QRegion shape(QRectF(0, compactTop, width(), compactCellHeight).toAlignedRect());
    if (badge_) shape += compactBadgeRect().toAlignedRect();
    setMask(shape);
}

void SidebarButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    updateCompactMask();
}

// Sized from the text, with 4 px at either side, and hung 6 px past the cell's right edge and 4 px
// above its top. In a button 68 wide the cell runs from 12 to 56, so the badge ends at 62 and
// grows leftwards with longer text.
QRectF SidebarButton::compactBadgeRect() const {
    const QFontMetricsF metrics(Fonts::font(compactBadgePx, Fonts::bold));
    const QSizeF size(metrics.horizontalAdvance(badgeText()) + 8, metrics.height() + 2);
    const QRectF cell = cellRect();
    return QRectF(cell.right() + 6 - size.width(), cell.top() - 4, size.width(), size.height());
}

void SidebarButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
    Accessibility::notifyStateChanged(this, true);
}

void SidebarButton::setBadge(std::optional<int> badge) {
    if (badge == badge_) return;
    badge_ = badge;
    Accessibility::setValue(this, badge ? QString::number(*badge) : QString());
    setAccessibleDescription(badge ? SidebarStrings::badgeDescription(item_, *badge) : QString());
    // The mask is cut from the badge's measured text, so it is renewed after badge_ is set;
    // otherwise a wider badge would be clipped to the old outline.
    updateCompactMask();
    updateGeometry();
    update();
}

QString SidebarButton::badgeText() const {
    if (!badge_) return {};
    return compact_ ? SidebarPresenter::compactBadgeText(*badge_) : SidebarPresenter::fullBadgeText(*badge_);
}

QSize SidebarButton::sizeHint() const {
    if (compact_) return QSize(68, compactCellHeight + static_cast<int>(compactTop));
    // Measured in semibold, the weight of a selected title, so that selecting a row doesn't change
    // its height. With text 16 high the 18 px icon decides: 18 + 2 * 8 = 34.
    const QFontMetricsF metrics(Fonts::font(labelPx, Fonts::semibold));
    const qreal height = std::max(metrics.height(), iconFrame) + 2 * rowPaddingY;
    return QSize(200, static_cast<int>(std::ceil(height)));
}

QRectF SidebarButton::cellRect() const {
    if (!compact_) return QRectF(rect());
    return QRectF((width() - compactCellWidth) / 2.0, compactTop, compactCellWidth, compactCellHeight);
}

void SidebarButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Enter on the keypad carries KeypadModifier, so that one is left out of the test; any other
    // modifier sends the key on to the base class.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A held key clicks once; its repeats are accepted without effect.
        if (!event->isAutoRepeat()) click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SidebarButton::enterEvent(QEnterEvent* event) {
    hover_->setHovering(true);
    QAbstractButton::enterEvent(event);
}

void SidebarButton::leaveEvent(QEvent* event) {
    hover_->setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void SidebarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cell = cellRect();
    if (selected_) {
        BrandPainter::fill(painter, cell, BrandPainter::cornerRadius, Brand::yellowSoft.color());
    } else if (hover_->level() > 0) {
        BrandPainter::fill(painter, cell, BrandPainter::cornerRadius, Brand::muted.color(hover_->level()));
    }
    if (selected_) painter.fillRect(QRectF(cell.left(), cell.top() + 4, 3, cell.height() - 8), Brand::ink.color());
    FocusRing::paintIfFocused(painter, this, cell, BrandPainter::cornerRadius);

    const QString symbol = SidebarStrings::symbol(item_);
    if (compact_) {
        Symbols::draw(painter, cell, symbol, 15, Brand::ink.color());
        if (badge_) paintBadge(painter, compactBadgeRect(), badgeText(), Fonts::font(compactBadgePx, Fonts::bold));
        return;
    }
    // The title begins at 10 + 18 + 10 = 38 and ends 10 short of the row's edge or of the badge.
    // In a row 200 wide with a badge 24 wide, the badge starts at 166 and the title stops at 156,
    // leaving it 118.
    qreal x = rowPaddingX;
    Symbols::draw(painter, QRectF(x, 0, iconFrame, height()), symbol, labelPx, Brand::ink.color());
    x += iconFrame + spacing;
    qreal right = width() - rowPaddingX;
    if (badge_) {
        const QFont font = Fonts::font(fullBadgePx, Fonts::bold);
        const QString text = badgeText();
        const QFontMetricsF metrics(font);
        const QSizeF size(metrics.horizontalAdvance(text) + 12, metrics.height() + 3);
        const QRectF badge(right - size.width(), (height() - size.height()) / 2, size.width(), size.height());
        paintBadge(painter, badge, text, font);
        right = badge.left() - spacing;
    }
    // Set after the badge, whose painting changes both font and pen; the elision below measures
    // with this font.
    painter.setFont(Fonts::font(labelPx, selected_ ? Fonts::semibold : Fonts::medium));
    painter.setPen(Brand::ink.color());
    const QRectF titleRect(x, 0, std::max<qreal>(0, right - x), height());
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, static_cast<int>(titleRect.width())));
}

}  // namespace vt
