#pragma once

#include "theme/BrandColor.h"

#include <QLabel>

namespace vt {

// A text in Inter at a pixel size and weight, coloured with a brand token
// that follows the appearance.
class BrandLabel : public QLabel {
    Q_OBJECT
public:
    BrandLabel(const QString& text, qreal px, int weight, const BrandColor& color, QWidget* parent = nullptr);
    explicit BrandLabel(QWidget* parent = nullptr);

    // The heading look (heavy, tracking -0.3, Brand::ink) at 30, 26 or 17.
    static BrandLabel* headline(const QString& text, qreal px, QWidget* parent = nullptr);

    void setColor(const BrandColor& color);
    void setOpacity(double opacity);
    void setPixelFont(qreal px, int weight, qreal tracking = 0);
    const BrandColor& brandColor() const { return color_; }

private:
    void applyColor();
    BrandColor color_;
    double opacity_ = 1.0;
};

} // namespace vt
