#pragma once

#include "theme/Brand.h"

#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace vt {

// The vector logo of a platform or browser key, filled in one colour and
// fitted, square, into its frame. A platform without a logo shows its symbol
// instead, so no place is left empty. Decorative: hidden from assistive
// technology.
class PlatformLogo : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString key READ key)
public:
    struct Shape {
        QPainterPath path;  // in the 24 x 24 box, fill rule set
        bool evenOdd = false;
    };

    explicit PlatformLogo(const QString& key, const BrandColor& color = Brand::ink, QWidget* parent = nullptr);

    QString key() const { return key_; }
    void setColor(const BrandColor& color);

    // The parsed logo of key: platform table first, then the browser table.
    // Parsed once per key and kept; an unknown key is looked up again.
    // GUI thread only.
    static std::optional<Shape> path(const QString& key);
    static int cacheSize();
    // Draws the logo scaled by min(w, h) / 24 from rect's top-left corner.
    static void paint(QPainter& painter, const QRectF& rect, const QString& key, const QColor& color);
    // The logo of key in rect, or where it has none the platform's symbol,
    // sized to match a logo in the same rect.
    static void paintMark(QPainter& painter, const QRectF& rect, const QString& key, const QColor& color);
    // The largest square centred in rect.
    static QRectF fittedSquare(const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString key_;
    BrandColor color_;
};

} // namespace vt
