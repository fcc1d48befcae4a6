#pragma once

#include <string_view>

namespace vt {

// One logo: SVG path data in a 24 x 24 box (y down) and its fill rule.
struct PlatformIconPath {
    std::string_view d;
    bool evenOdd = false;
};

} // namespace vt
