#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// Reads SVG 1.1 path data (M L H V C S Q T A Z, absolute and relative) into
// a list of path elements in absolute coordinates. Plain C++, so that it can
// be fuzzed. It never fails: on the first thing it cannot read it stops and
// returns the elements built so far. Arcs become cubic curves.
class SvgPath {
public:
    struct Point {
        double x = 0;
        double y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };

    struct Element {
        enum class Op { MoveTo, LineTo, QuadTo, CubicTo, Close };
        Op op;
        // MoveTo/LineTo: points[0] is the end point. QuadTo: control, end.
        // CubicTo: control 1, control 2, end. Close: none.
        std::array<Point, 3> points{};
        friend bool operator==(const Element&, const Element&) = default;
        Point end() const;
    };

    // A cursor over the path text.
    class Tokens {
    public:
        explicit Tokens(std::string_view text);
        // One number: optional sign, digits with at most one point, optional
        // exponent. On failure the position returns to the number's start
        // (separators before it stay skipped).
        std::optional<double> number();
        // One arc flag byte, "0" or "1", after separators.
        std::optional<bool> flag();
        // Skips separators; returns the byte there, or nothing at the end.
        std::optional<char> peekCommand();
        void advance() { ++position_; }
        std::size_t position() const { return position_; }

    private:
        void skipSeparators();
        std::string bytes_;
        std::size_t position_ = 0;
    };

    static std::vector<Element> parse(std::string_view text);
};

} // namespace vt
