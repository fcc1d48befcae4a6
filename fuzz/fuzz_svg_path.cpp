// SVG path data: any bytes must parse without a fault; huge exponents, arcs
// of non-finite sizes and truncated commands included. Every element the
// parser returns must be one it can describe.
#include "theme/SvgPath.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto elements = vt::SvgPath::parse(text);
    // Each command adds at most four elements (an arc of four quarter turns).
    if (elements.size() > 4 * size + 1)
        __builtin_trap();
    double sum = 0;
    for (const auto& e : elements)
        sum += e.end().x + e.end().y;
    volatile double sink = sum;
    (void)sink;
    return 0;
}
