/*
 * Draws a platform's logo from SVG path data, or its symbol where there is no such data. path
 * parses a logo on first use and keeps it in a hash shared by the whole process; paintMark asks it
 * whether a logo exists and hands the drawing to paint or to Symbols. The widget adds a key and a
 * colour and repaints through paintMark.
 */
#include "theme/PlatformLogo.h"

#include "theme/Accessibility.h"
#include "theme/BrowserIconPaths.h"
#include "theme/Platform.h"
#include "theme/PlatformIconPaths.h"
#include "theme/SvgPainterPath.h"
#include "theme/Symbols.h"

#include <QHash>
#include <QPainter>

#include <algorithm>

namespace vt {

namespace {
constexpr qreal viewBox = 24;
// A tile shows a logo at 0.5 and a symbol at 0.44 of its side: the symbol's
// size for a logo's box keeps that proportion.
constexpr qreal symbolToLogo = 0.44 / 0.5;

// The hash has no lock, which is why path is bound to one thread.
QHash<QString, PlatformLogo::Shape>& cache() {
    static QHash<QString, PlatformLogo::Shape> shapes;
    return shapes;
}
} // namespace

PlatformLogo::PlatformLogo(const QString& key, const BrandColor& color, QWidget* parent)
    : QWidget(parent), key_(key), color_(color) {
    Accessibility::hide(this);
}

void PlatformLogo::setColor(const BrandColor& color) {
    color_ = color;
    update();
}

std::optional<PlatformLogo::Shape> PlatformLogo::path(const QString& key) {
    if (const auto it = cache().constFind(key); it != cache().constEnd())
        return *it;
    const PlatformIconPath* entry = nullptr;
    const auto& platforms = PlatformIconPaths::all();
    const auto& browsers = BrowserIconPaths::all();
    if (const auto it = platforms.constFind(key); it != platforms.constEnd())
        entry = &*it;
    else if (const auto it2 = browsers.constFind(key); it2 != browsers.constEnd())
        entry = &*it2;
    // A miss is not stored, so cacheSize counts parsed logos and not failed lookups.
    if (!entry)
        return std::nullopt;
    Shape shape{SvgPainterPath::fromData(entry->d, entry->evenOdd), entry->evenOdd};
    cache().insert(key, shape);
    return shape;
}

int PlatformLogo::cacheSize() {
    return static_cast<int>(cache().size());
}

// A 40 x 24 rect at the origin gives a 24 x 24 square whose left edge is at x = 8.
QRectF PlatformLogo::fittedSquare(const QRectF& rect) {
    const qreal side = std::min(rect.width(), rect.height());
    QRectF square(0, 0, side, side);
    square.moveCenter(rect.center());
    return square;
}

void PlatformLogo::paint(QPainter& painter, const QRectF& rect, const QString& key, const QColor& color) {
    const auto shape = path(key);
    if (!shape)
        return;
    // A 12 x 12 rect gives 0.5, so the box's corner (24, 24) lands 12 px right of and below the
    // rect's top-left.
    const qreal s = std::min(rect.width(), rect.height()) / viewBox;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Translate comes before scale; the other way round, the offset would be scaled too and the
    // logo would land in the wrong place.
    painter.translate(rect.topLeft());
    painter.scale(s, s);
    painter.fillPath(shape->path, color);
    painter.restore();
}

void PlatformLogo::paintMark(QPainter& painter, const QRectF& rect, const QString& key, const QColor& color) {
    if (path(key)) {
        paint(painter, rect, key, color);
        return;
    }
    const QRectF square = fittedSquare(rect);
    Symbols::draw(painter, square, Platform::symbolFor(key), square.width() * symbolToLogo, color);
}

void PlatformLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintMark(p, fittedSquare(QRectF(rect())), key_, color_.color());
}

} // namespace vt
