#pragma once

#include "theme/SvgPath.h"

#include <QPainterPath>

#include <string_view>

namespace vt {

// SVG path data as a QPainterPath. Qt fills even-odd by default while path
// data fills non-zero unless it says otherwise, so the rule is always set.
class SvgPainterPath {
public:
    static QPainterPath fromElements(const std::vector<SvgPath::Element>& elements, bool evenOdd = false);
    static QPainterPath fromData(std::string_view d, bool evenOdd = false);
};

} // namespace vt
