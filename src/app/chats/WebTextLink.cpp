/*
 * Draws a link-like button, symbol first and then text, inside margins kept for the focus ring.
 * sizeHint and paintEvent use the same margins, px_ and symbolGap, so a change to the layout has
 * to be made in both. The enter and leave handlers set the flag that decides the underline.
 */
#include "chats/WebTextLink.h"

#include "theme/FocusRing.h"
#include "theme/Fonts.h"
#include "theme/LinkButton.h"
#include "theme/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vt {

namespace {
constexpr qreal symbolGap = 5;
}  // namespace

WebTextLink::WebTextLink(const QString& title, const QString& address, const QString& symbol, qreal px,
                         QWidget* parent)
    : QAbstractButton(parent), address_(address), symbol_(symbol), px_(px) {
    setText(title);
    setFont(Fonts::font(px));
    setCursor(Qt::PointingHandCursor);
    // The link can be reached with Tab, but a click doesn't give it the focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    setToolTip(address);
    connect(this, &QAbstractButton::clicked, this, [this] { LinkButton::open(QUrl(address_), this); });
}

QSize WebTextLink::sizeHint() const {
    const QFontMetricsF fm(font());
    qreal w = fm.horizontalAdvance(text());
    if (!symbol_.isEmpty()) w += px_ + symbolGap;
    // Fractions are rounded up, and the width gets one pixel more, so the text has room.
    return {static_cast<int>(std::ceil(w + 2 * FocusRing::linkMarginX)) + 1,
            static_cast<int>(std::ceil(std::max(fm.height(), px_) + 2 * FocusRing::linkMarginY))};
}

void WebTextLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor fg = Brand::ink.color();
    const QRectF r = QRectF(rect()).adjusted(FocusRing::linkMarginX, FocusRing::linkMarginY, -FocusRing::linkMarginX,
                                             -FocusRing::linkMarginY);
    qreal x = r.left();
    if (!symbol_.isEmpty()) {
        Symbols::draw(p, QRectF(x, r.top(), px_, r.height()), symbol_, px_, fg);
        x += px_ + symbolGap;
    }
    // The underline goes on a copy; changing the widget's own font would trigger a change event
    // and a new layout on each hover.
    QFont f = font();
    f.setUnderline(hovering_);
    p.setFont(f);
    p.setPen(fg);
    p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    // Painted last and on the full rectangle, so the ring lies around the inset text.
    FocusRing::paintIfFocused(p, this, QRectF(rect()), FocusRing::linkRadius);
}

void WebTextLink::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    // Setting the flag doesn't repaint by itself.
    update();
    QAbstractButton::enterEvent(event);
}

void WebTextLink::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace vt
