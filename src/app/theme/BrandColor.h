#pragma once

#include <QColor>

#include <cstdint>

namespace vt {

// A colour with a light and a dark value. It is resolved whenever it is
// used, so a change of appearance recolours everything at the next paint.
// The light value is always opaque; the dark value takes darkAlpha.
class BrandColor {
public:
    constexpr BrandColor(std::uint32_t light, std::uint32_t dark, double darkAlpha = 1.0) noexcept
        : light_(light), dark_(dark), darkAlpha_(darkAlpha) {}

    // The value for an explicit appearance.
    QColor resolve(bool dark) const;
    // The value for the current appearance (Appearance::isDark()).
    QColor color() const;
    // The current value with its alpha multiplied by opacity (0 to 1).
    QColor color(double opacity) const;
    operator QColor() const { return color(); }

    constexpr std::uint32_t lightRgb() const noexcept { return light_; }
    constexpr std::uint32_t darkRgb() const noexcept { return dark_; }
    constexpr double darkAlpha() const noexcept { return darkAlpha_; }

    friend constexpr bool operator==(const BrandColor&, const BrandColor&) = default;

private:
    std::uint32_t light_;
    std::uint32_t dark_;
    double darkAlpha_;
};

} // namespace vt
