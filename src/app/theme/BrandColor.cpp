/*
 * Unpacks 0xRRGGBB values into a QColor for light or dark, asking Appearance on each call instead
 * of caching; 0xFFD23F gives 255, 210, 63.
 */
#include "theme/BrandColor.h"

#include "theme/Appearance.h"

namespace vt {

namespace {
QColor fromRgb(std::uint32_t rgb, double alpha) {
    QColor c = QColor::fromRgb(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                               static_cast<int>(rgb & 0xFF));
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}
} // namespace

QColor BrandColor::resolve(bool dark) const {
    return dark ? fromRgb(dark_, darkAlpha_) : fromRgb(light_, 1.0);
}

QColor BrandColor::color() const {
    return resolve(Appearance::isDark());
}

QColor BrandColor::color(double opacity) const {
    QColor c = color();
    // Multiplied, not replaced: a dark alpha of 0.5 at opacity 0.5 gives 0.25.
    c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    return c;
}

} // namespace vt
