/*
 * Draws a store button's logo, title and arrow itself, on top of the frame that BrandButton
 * paints. The base gets an empty text, so the title is kept here and also set as the accessible
 * name. sizeHint and paintEvent add up the same constants and must change together.
 */
#include "sources/StoreLink.h"

#include "sources/SourcesPresenter.h"
#include "theme/Brand.h"
#include "theme/Fonts.h"
#include "theme/LinkButton.h"
#include "theme/PlatformLogo.h"
#include "theme/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vt {

namespace {
constexpr qreal hInset = 12;
constexpr qreal logoSide = 14;
constexpr qreal spacing = 7;
constexpr qreal arrowPx = 10;
}  // namespace

StoreLink::StoreLink(const QString& title, const QString& logo, const QUrl& url, QWidget* parent)
    : BrandButton(QString(), Kind::Secondary, parent), title_(title), logo_(logo), url_(url) {
    setToolTip(SourcesPresenter::storeHelp(logo));
    setAccessibleName(title);
    // Reads the tooltip back, so it must already be set.
    setAccessibleDescription(toolTip());
    connect(this, &QAbstractButton::clicked, this,
            [this] { LinkButton::open(url_, this); });
}

QSize StoreLink::sizeHint() const {
    const QFontMetricsF fm(font());
    // Comes to 62 plus the title's width: a title of 80.3 gives 142.3, rounded up to 143 so that
    // nothing is cut off.
    const qreal w = 2 * hInset + logoSide + spacing + fm.horizontalAdvance(title_) + spacing + arrowPx;
    return {static_cast<int>(std::ceil(w)), BrandButton::sizeHint().height()};
}

void StoreLink::paintEvent(QPaintEvent* event) {
    BrandButton::paintEvent(event);  // the frame; the label is drawn here
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setOpacity(currentOpacity());
    const QRectF r(rect());
    const QColor fg = Brand::ink.color();
    qreal x = hInset;
    PlatformLogo::paintMark(p, QRectF(x, r.center().y() - logoSide / 2, logoSide, logoSide), logo_, fg);
    x += logoSide + spacing;
    const QFontMetricsF fm(font());
    p.setFont(font());
    p.setPen(fg);
    const qreal textWidth = fm.horizontalAdvance(title_);
    // The extra pixel keeps rounding from clipping the last letter; the arrow's position below
    // leaves it out.
    p.drawText(QRectF(x, r.top(), textWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
    x += textWidth + spacing;
    Symbols::draw(p, QRectF(x, r.top(), arrowPx, r.height()), QStringLiteral("arrow.up.right"), arrowPx, fg);
}

}  // namespace vt
