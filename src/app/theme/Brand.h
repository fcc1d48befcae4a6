#pragma once

#include "theme/BrandColor.h"

#include <span>
#include <string_view>

// The fourteen colour tokens every screen draws with.
namespace vt::Brand {

inline constexpr BrandColor paper{0xF8F7F2, 0x141413};
inline constexpr BrandColor card{0xFFFFFF, 0x1D1D1B};
inline constexpr BrandColor muted{0xEFEEE8, 0x2A2A27};
inline constexpr BrandColor ink{0x111111, 0xF8F7F2};
inline constexpr BrandColor inkReverse{0xF8F7F2, 0x111111};
inline constexpr BrandColor mutedText{0x5C5C58, 0xA3A29C};
inline constexpr BrandColor yellow{0xFFD23F, 0xFFD23F};
inline constexpr BrandColor yellowSoft{0xFFF1B8, 0x3A3214};
inline constexpr BrandColor border{0xDCDAD2, 0xF8F7F2, 0.14};
inline constexpr BrandColor danger{0xC8102E, 0xF2726C};
inline constexpr BrandColor good{0x166534, 0x86EFAC};
inline constexpr BrandColor goodSoft{0xDCFCE7, 0x14301F};
inline constexpr BrandColor warn{0x92400E, 0xFCD34D};
inline constexpr BrandColor warnSoft{0xFEF3C7, 0x3A3214};

// Opacity of Brand::ink as the border of a highlighted card.
inline constexpr double highlightedBorderOpacity = 0.55;

struct NamedToken {
    std::string_view name;
    const BrandColor* color;
};

// Every token with its name, in declaration order.
std::span<const NamedToken> all();

} // namespace vt::Brand
