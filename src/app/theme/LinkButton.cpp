/*
 * A click passes the stored address to the static open(), which checks it and then hands it to the
 * replaced opener or, by default, to the desktop. The check comes before both routes, so a
 * replaced opener sees only addresses that passed. Size and painting use the same text width,
 * spacing and margins, and must change together.
 */
#include "theme/LinkButton.h"

#include "theme/Brand.h"
#include "theme/FocusRing.h"
#include "theme/Fonts.h"
#include "theme/Symbols.h"
#include "theme/UnopenedLinkNote.h"

#include "platform/DesktopIntegration.h"
#include "platform/WebLink.h"

#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace vt {

namespace {
Q_LOGGING_CATEGORY(lcLinks, "vt.links")
constexpr qreal labelPx = 13;
constexpr qreal symbolSpacing = 4;

// The one opener shared by all links, created on first use. It starts empty, which selects the
// desktop route.
LinkButton::Opener& replacedOpener() {
    static LinkButton::Opener replaced;
    return replaced;
}

// Every web link leaves through the desktop integration, the one gate for
// addresses; one the desktop cannot open is told under the link, with its
// address to copy (in the link's window, should the page have gone since).
void openThroughDesktop(const QUrl& url, QWidget* link) {
    // The callback holds guarded pointers, which turn null if the link or its window is destroyed
    // before it runs.
    const QPointer<QWidget> from(link);
    const QPointer<QWidget> window(link ? link->window() : nullptr);
    DesktopIntegration::instance().openWebLinkOrReport(url.toString(QUrl::FullyEncoded), [from, window, url] {
        // The note goes to the link while that is visible, otherwise to its window. With neither
        // on show, or when no link was given, only the log tells of it.
        if (QWidget* anchor = from && from->isVisible() ? from.data() : window.data(); anchor && anchor->isVisible())
            UnopenedLinkNote::present(anchor, url);
        else
            qCWarning(lcLinks) << "the desktop did not open a link whose window is no longer shown";
    });
}
} // namespace

LinkButton::LinkButton(const QString& text, const QUrl& url, QWidget* parent) : QAbstractButton(parent), url_(url) {
    setText(text);
    setFont(Fonts::font(labelPx, Fonts::medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover, true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A link without an address still accepts clicks but opens nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!url_.isEmpty())
            open(url_, this);
    });
}

void LinkButton::setUrl(const QUrl& url) {
    url_ = url;
}

void LinkButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    // The symbol is part of sizeHint(), so the layout has to ask for the size again.
    updateGeometry();
    update();
}

// Checks the same fully encoded text that is later given to the desktop, so both judge one
// spelling of the address.
bool LinkButton::isOpenable(const QUrl& url) {
    return WebLink::checked(url.toString(QUrl::FullyEncoded)).has_value();
}

// Passing an empty function brings the desktop route back.
void LinkButton::setOpener(Opener newOpener) {
    replacedOpener() = std::move(newOpener);
}

void LinkButton::open(const QUrl& url, QWidget* link) {
    if (!isOpenable(url)) {
        // Logs the scheme alone, not the address.
        qCWarning(lcLinks) << "refusing to open" << url.scheme() << "link";
        return;
    }
    if (replacedOpener())
        replacedOpener()(url);
    else
        openThroughDesktop(url, link);
}

// A text 80.2 wide with a symbol needs 80.2 + 4 + 13 + 2 * 3 = 103.2, rounded up to 104 so that
// nothing is cut.
QSize LinkButton::sizeHint() const {
    const QFontMetricsF fm(font());
    qreal w = fm.horizontalAdvance(text());
    if (!symbol_.isEmpty())
        w += symbolSpacing + labelPx;
    return QSize(static_cast<int>(std::ceil(w + 2 * FocusRing::linkMarginX)),
                 static_cast<int>(std::ceil(fm.height() + 2 * FocusRing::linkMarginY)));
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (!isEnabled())
        p.setOpacity(0.45);
    QFont f = font();
    f.setUnderline(underMouse());
    p.setFont(f);
    const QColor fg = isDown() ? Brand::mutedText.color() : Brand::ink.color();
    p.setPen(fg);
    const QFontMetricsF fm(f);
    const qreal textWidth = fm.horizontalAdvance(text());
    const qreal x = FocusRing::linkMarginX;
    // The extra pixel of width leaves room for rounding; the symbol's place is reckoned without
    // it.
    p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (!symbol_.isEmpty())
        Symbols::draw(p, QRectF(x + textWidth + symbolSpacing, 0, labelPx, height()), symbol_, labelPx, fg);
    FocusRing::paintIfFocused(p, this, QRectF(rect()), FocusRing::linkRadius);
}

} // namespace vt
