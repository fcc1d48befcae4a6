/*
 * Parses path text in one pass: parse takes a command letter from Tokens, reads its arguments,
 * makes them absolute and hands the segment to Builder, whose list becomes the result. The current
 * point, the start of the subpath and the last control point carry over between commands. Arcs go
 * through addArc, which appends cubic curves, or a straight line where no arc can be computed.
 */
#include "theme/SvgPath.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace vt {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;

bool isSeparator(char c) {
    return c == ' ' || c == ',' || c == '\n' || c == '\r' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}

// strtod in the "C" locale: the decimal point is always ".".
double toDouble(const std::string& text, std::size_t& consumed) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = strtod_l(begin, &end, cLocale);
    consumed = static_cast<std::size_t>(end - begin);
    return value;
}

using Point = SvgPath::Point;
using Element = SvgPath::Element;
using Op = Element::Op;

bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Collects elements the way a graphics path does: a segment or a close
// before the first move has no current point and adds nothing.
class Builder {
public:
    void moveTo(Point p) {
        started_ = true;
        elements_.push_back({Op::MoveTo, {p, {}, {}}});
    }
    void lineTo(Point p) { add({Op::LineTo, {p, {}, {}}}); }
    void quadTo(Point c, Point p) { add({Op::QuadTo, {c, p, {}}}); }
    void cubicTo(Point c1, Point c2, Point p) { add({Op::CubicTo, {c1, c2, p}}); }
    void close() { add({Op::Close, {}}); }
    std::vector<Element> take() { return std::move(elements_); }

private:
    void add(const Element& e) {
        if (started_)
            elements_.push_back(e);
    }
    std::vector<Element> elements_;
    bool started_ = false;
};

// SVG 1.1 endpoint-to-centre conversion, as cubic curves of at most 90°.
void addArc(Builder& path, Point p0, double rx, double ry, double angle, bool largeArc, bool sweep, Point p1) {
    // A zero radius or equal end points would put a zero divisor into the formulas below, so the
    // arc becomes a line to p1.
    if (rx == 0 || ry == 0 || p1 == p0) {
        path.lineTo(p1);
        return;
    }
    // Values too large or not numbers leave no arc to compute: draw the
    // chord so that the path still reaches its end point.
    if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(angle) || !finite(p0) || !finite(p1)) {
        path.lineTo(p1);
        return;
    }
    rx = std::abs(rx);
    ry = std::abs(ry);
    // The angle arrives in degrees. (xp, yp) is p0 seen from the chord's midpoint in the ellipse's
    // own axes, which puts p1 at (-xp, -yp).
    const double phi = angle * pi / 180;
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    const double dx = (p0.x - p1.x) / 2;
    const double dy = (p0.y - p1.y) / 2;
    const double xp = c * dx + s * dy;
    const double yp = -s * dx + c * dy;
    const double lambda = xp * xp / (rx * rx) + yp * yp / (ry * ry);
    // Above 1 the ellipse is too small to reach both end points, so both radii grow by the same
    // factor until it just does. Radii of 1 over a chord of 10 give lambda 25 and become 5.
    if (lambda > 1) {
        const double root = std::sqrt(lambda);
        rx *= root;
        ry *= root;
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    // Rounding can push q slightly below zero when the ellipse only just fits, and overflowing
    // products can make it NaN; either way k becomes 0, which puts the centre on the chord's
    // midpoint.
    const double q = (rx2 * ry2 - rx2 * yp * yp - ry2 * xp * xp) / (rx2 * yp * yp + ry2 * xp * xp);
    double k = std::isnan(q) ? 0.0 : std::sqrt(std::max(q, 0.0));
    if (std::isnan(k))
        k = 0;
    // Two such ellipses can pass through both points, their centres mirrored about the chord's
    // midpoint; the sign of k picks the one the flags ask for.
    if (largeArc == sweep)
        k = -k;
    const double cxp = k * rx * yp / ry;
    const double cyp = -k * ry * xp / rx;
    const double cx = c * cxp - s * cyp + (p0.x + p1.x) / 2;
    const double cy = s * cxp + c * cyp + (p0.y + p1.y) / 2;
    const double ux = (xp - cxp) / rx;
    const double uy = (yp - cyp) / ry;
    const double vx = (-xp - cxp) / rx;
    const double vy = (-yp - cyp) / ry;
    const double theta1 = std::atan2(uy, ux);
    // atan2 gives a signed turn of at most half a circle; a full turn is added or taken away where
    // its sign disagrees with sweep. A result of -90° with sweep set becomes 270°.
    double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    if (sweep && delta < 0)
        delta += twoPi;
    else if (!sweep && delta > 0)
        delta -= twoPi;
    // Has to come before the cast to int below, which is undefined for NaN.
    if (!std::isfinite(theta1) || !std::isfinite(delta) || !std::isfinite(cx) || !std::isfinite(cy)) {
        path.lineTo(p1);
        return;
    }
    // At least one piece avoids a division by zero when delta is 0, and four cover a full turn
    // even if rounding lifts the quotient above 4. A turn of 200° gives three pieces of about 67°.
    const int n = std::clamp(static_cast<int>(std::ceil(std::abs(delta) / (pi / 2))), 1, 4);
    const double step = delta / n;
    // Scales the derivative to the length of a control handle, about 0.552 for 90°. A negative
    // step makes t negative too, so the handles still follow the direction of travel.
    const double t = 4.0 / 3.0 * std::tan(step / 4);
    const auto pointAt = [&](double theta) {
        return Point{cx + rx * std::cos(theta) * c - ry * std::sin(theta) * s,
                     cy + rx * std::cos(theta) * s + ry * std::sin(theta) * c};
    };
    const auto derivativeAt = [&](double theta) {
        return Point{-rx * std::sin(theta) * c - ry * std::cos(theta) * s,
                     -rx * std::sin(theta) * s + ry * std::cos(theta) * c};
    };
    for (int i = 0; i < n; ++i) {
        const double a = theta1 + i * step;
        const double b = a + step;
        const Point ea = pointAt(a);
        const Point da = derivativeAt(a);
        const Point eb = pointAt(b);
        const Point db = derivativeAt(b);
        const Point c1{ea.x + t * da.x, ea.y + t * da.y};
        const Point c2{eb.x - t * db.x, eb.y - t * db.y};
        // The last piece ends on p1 itself, not on the computed point, so rounding leaves no gap
        // before the next segment.
        path.cubicTo(c1, c2, i == n - 1 ? p1 : eb);
    }
}

} // namespace

Point Element::end() const {
    switch (op) {
    case Op::MoveTo:
    case Op::LineTo:
        return points[0];
    case Op::QuadTo:
        return points[1];
    case Op::CubicTo:
        return points[2];
    // A close holds no point and yields (0, 0), not the start of its subpath.
    case Op::Close:
        break;
    }
    return {};
}

SvgPath::Tokens::Tokens(std::string_view text) : bytes_(text) {}

void SvgPath::Tokens::skipSeparators() {
    while (position_ < bytes_.size() && isSeparator(bytes_[position_]))
        ++position_;
}

std::optional<char> SvgPath::Tokens::peekCommand() {
    skipSeparators();
    if (position_ >= bytes_.size())
        return std::nullopt;
    return bytes_[position_];
}

std::optional<double> SvgPath::Tokens::number() {
    skipSeparators();
    const std::size_t start = position_;
    std::size_t i = start;
    const std::size_t size = bytes_.size();
    if (i < size && (bytes_[i] == '-' || bytes_[i] == '+'))
        ++i;
    bool digitSeen = false;
    bool dotSeen = false;
    while (i < size) {
        const char c = bytes_[i];
        if (isDigit(c)) {
            digitSeen = true;
            ++i;
        } else if (c == '.' && !dotSeen) {
            dotSeen = true;
            ++i;
        } else if (c == 'e' || c == 'E') {
            if (!digitSeen)
                return std::nullopt;
            ++i;
            if (i < size && (bytes_[i] == '-' || bytes_[i] == '+'))
                ++i;
        } else {
            break;
        }
    }
    if (!digitSeen)
        return std::nullopt;
    const std::string text = bytes_.substr(start, i - start);
    std::size_t consumed = 0;
    const double value = toDouble(text, consumed);
    // The scan is looser than strtod: "1e" passes it, but only the 1 is consumed, so it is refused
    // here. "1e999" is consumed whole and gives infinity, so callers must expect values that are
    // not finite.
    if (consumed != text.size())
        return std::nullopt;
    position_ = i;
    return value;
}

// Takes a single byte, since flags may be packed against what follows: "0110" reads as flags 0 and
// 1, then the number 10.
std::optional<bool> SvgPath::Tokens::flag() {
    skipSeparators();
    if (position_ < bytes_.size() && (bytes_[position_] == '0' || bytes_[position_] == '1'))
        return bytes_[position_++] == '1';
    return std::nullopt;
}

std::vector<SvgPath::Element> SvgPath::parse(std::string_view text) {
    Tokens tokens(text);
    Builder path;
    Point current;
    Point subpathStart;
    Point reflection;
    char previous = 0;

    for (;;) {
        const std::optional<char> next = tokens.peekCommand();
        if (!next)
            break;
        char command = 0;
        if (isAsciiLetter(*next) && *next != 'e' && *next != 'E') {
            command = *next;
            tokens.advance();
        } else {
            // Arguments without a letter repeat the previous command. After a close, or before the
            // first command, there is nothing to repeat and the parse ends.
            if (previous == 0 || previous == 'Z' || previous == 'z')
                break;
            command = previous;
        }
        const bool relative = isLower(command);
        // Fixed once per command, so all points of a relative curve are offsets from its start and
        // not from each other.
        const Point base = relative ? current : Point{};
        const auto pair = [&tokens, base]() -> std::optional<Point> {
            const auto x = tokens.number();
            if (!x)
                return std::nullopt;
            const auto y = tokens.number();
            if (!y)
                return std::nullopt;
            return Point{*x + base.x, *y + base.y};
        };
        Point newReflection;

        switch (command) {
        case 'M':
        case 'm': {
            const auto p = pair();
            if (!p)
                return path.take();
            path.moveTo(*p);
            current = subpathStart = *p;
            break;
        }
        case 'L':
        case 'l': {
            const auto p = pair();
            if (!p)
                return path.take();
            path.lineTo(*p);
            current = *p;
            break;
        }
        case 'H':
        case 'h': {
            const auto x = tokens.number();
            if (!x)
                return path.take();
            current = {*x + base.x, current.y};
            path.lineTo(current);
            break;
        }
        case 'V':
        case 'v': {
            const auto y = tokens.number();
            if (!y)
                return path.take();
            current = {current.x, *y + base.y};
            path.lineTo(current);
            break;
        }
        case 'C':
        case 'c': {
            const auto c1 = pair();
            const auto c2 = c1 ? pair() : std::nullopt;
            const auto p = c2 ? pair() : std::nullopt;
            if (!p)
                return path.take();
            path.cubicTo(*c1, *c2, *p);
            current = *p;
            newReflection = *c2;
            break;
        }
        case 'S':
        case 's': {
            const auto c2 = pair();
            const auto p = c2 ? pair() : std::nullopt;
            if (!p)
                return path.take();
            const bool follows = previous == 'C' || previous == 'c' || previous == 'S' || previous == 's';
            // Mirrors the last control point through the current point to keep the joint smooth:
            // at (10, 0) with the last control at (8, 3), c1 is (12, -3). Unless a cubic curve
            // came just before, reflection holds no cubic control point and the current point
            // serves instead.
            const Point c1 = follows ? Point{2 * current.x - reflection.x, 2 * current.y - reflection.y} : current;
            path.cubicTo(c1, *c2, *p);
            current = *p;
            newReflection = *c2;
            break;
        }
        case 'Q':
        case 'q': {
            const auto c = pair();
            const auto p = c ? pair() : std::nullopt;
            if (!p)
                return path.take();
            path.quadTo(*c, *p);
            current = *p;
            newReflection = *c;
            break;
        }
        case 'T':
        case 't': {
            const auto p = pair();
            if (!p)
                return path.take();
            const bool follows = previous == 'Q' || previous == 'q' || previous == 'T' || previous == 't';
            const Point c = follows ? Point{2 * current.x - reflection.x, 2 * current.y - reflection.y} : current;
            path.quadTo(c, *p);
            current = *p;
            // Keeps the control worked out here, although it was not in the text, so that a chain
            // of T commands goes on reflecting.
            newReflection = c;
            break;
        }
        case 'A':
        case 'a': {
            const auto rx = tokens.number();
            const auto ry = rx ? tokens.number() : std::nullopt;
            const auto angle = ry ? tokens.number() : std::nullopt;
            const auto largeArc = angle ? tokens.flag() : std::nullopt;
            const auto sweep = largeArc ? tokens.flag() : std::nullopt;
            const auto p = sweep ? pair() : std::nullopt;
            if (!p)
                return path.take();
            addArc(path, current, *rx, *ry, *angle, *largeArc, *sweep, *p);
            current = *p;
            break;
        }
        case 'Z':
        case 'z':
            path.close();
            current = subpathStart;
            break;
        default:
            return path.take();
        }
        reflection = newReflection;
        // Further pairs after a move are lines: "M0 0 5 5" is a move and then a line to (5, 5).
        // The case is kept, so pairs after m stay relative.
        previous = command == 'M' ? 'L' : command == 'm' ? 'l' : command;
    }
    return path.take();
}

} // namespace vt
