/*
 * Feeds path data to the parser and compares the elements that come out, then turns some of them
 * into a QPainterPath to check shape and fill. Most cases go through a compact text form, so one
 * string shows the operations, their order and their points. Arcs are checked by number of curves,
 * exact end point and control points, as they are rewritten as cubics. Bad input is part of the
 * contract: the parse stops there and keeps the elements already built. The number reader is also
 * tested alone, including where it leaves its position after a failure.
 */
#include "theme/SvgPainterPath.h"
#include "theme/SvgPath.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace vt {
namespace {

// Elements as compact text: "M10,10 L30,30 C1,1 2,2 3,3 Q1,1 2,0 Z".
std::string describe(const std::vector<SvgPath::Element>& elements) {
    using Op = SvgPath::Element::Op;
    std::ostringstream out;
    const auto pt = [&out](const SvgPath::Point& p) {
        // Values closer to zero than 5e-10 print as a plain 0, which also drops the sign of a
        // negative zero. Others are rounded to four decimals, so noise such as 0.50000001 still
        // prints as 0.5.
        const auto clean = [](double v) { return std::abs(v) < 5e-10 ? 0.0 : std::round(v * 1e4) / 1e4; };
        out << clean(p.x) << ',' << clean(p.y);
    };
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& e = elements[i];
        if (i)
            out << ' ';
        // The end point comes last in each operation, after its control points: Q prints one
        // control point and the end, C prints two and the end. Z has no point to read.
        switch (e.op) {
        case Op::MoveTo: out << 'M'; pt(e.points[0]); break;
        case Op::LineTo: out << 'L'; pt(e.points[0]); break;
        case Op::QuadTo: out << 'Q'; pt(e.points[0]); out << ' '; pt(e.points[1]); break;
        case Op::CubicTo: out << 'C'; pt(e.points[0]); out << ' '; pt(e.points[1]); out << ' '; pt(e.points[2]); break;
        case Op::Close: out << 'Z'; break;
        }
    }
    return out.str();
}

struct ParseCase {
    const char* d;
    const char* expected;
};

class SvgPathParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SvgPathParse, buildsTheExpectedElements) {
    EXPECT_EQ(describe(SvgPath::parse(GetParam().d)), GetParam().expected) << "d = '" << GetParam().d << "'";
}

// A smooth curve mirrors the previous control point about the current point: after C with control
// 2,2 ending at 3,3, S starts with 2*3-2 = 4, so C4,4. In the chained T case, control 1,1 about
// 2,0 gives 3,-1, and that one about 4,0 gives 5,1. After another kind of segment the current
// point itself is the control. A segment whose numbers run out or are malformed is dropped whole,
// so "L 10" leaves only the move.
INSTANTIATE_TEST_SUITE_P(
    Cases, SvgPathParse,
    ::testing::Values(
        ParseCase{"", ""},
        ParseCase{" ,\n\r\t ", ""},
        // Implicit repetition: pairs after a move are lines, relative for m.
        ParseCase{"M10 10 20 20 30 10", "M10,10 L20,20 L30,10"},
        ParseCase{"m10 10 20 20", "M10,10 L30,30"},
        // Numbers without separators.
        ParseCase{"M0,0L10-5", "M0,0 L10,-5"},
        ParseCase{"M0 0 .5.5", "M0,0 L0.5,0.5"},
        ParseCase{"M0 0 L1.5.5", "M0,0 L1.5,0.5"},
        ParseCase{"M0 0 L+1e1-2E-1", "M0,0 L10,-0.2"},
        ParseCase{"M0 0 L5. -.5", "M0,0 L5,-0.5"},
        // Smooth curves reflect only after their own kind.
        ParseCase{"M0 0 C 1 1 2 2 3 3 S 5 5 6 6", "M0,0 C1,1 2,2 3,3 C4,4 5,5 6,6"},
        ParseCase{"M0 0 Q 1 1 3 3 S 5 5 6 6", "M0,0 Q1,1 3,3 C3,3 5,5 6,6"},
        ParseCase{"M0 0 L 3 3 S 5 5 6 6", "M0,0 L3,3 C3,3 5,5 6,6"},
        ParseCase{"M0 0 Q 1 1 2 0 T 4 0", "M0,0 Q1,1 2,0 Q3,-1 4,0"},
        ParseCase{"M0 0 T 4 0", "M0,0 Q0,0 4,0"},
        ParseCase{"M0 0 Q 1 1 2 0 T 4 0 6 0", "M0,0 Q1,1 2,0 Q3,-1 4,0 Q5,1 6,0"},
        ParseCase{"M0 0 c 1 1 2 2 3 3 s 2 2 3 3", "M0,0 C1,1 2,2 3,3 C4,4 5,5 6,6"},
        // Degenerate arcs are straight lines.
        ParseCase{"M0 0 A 0 5 0 0 1 10 0", "M0,0 L10,0"},
        ParseCase{"M5 5 A 5 5 0 0 1 5 5", "M5,5 L5,5"},
        // Stops keep what was built.
        ParseCase{"M0 0 L 10 10 X 5 5", "M0,0 L10,10"},
        ParseCase{"M0 0 L 10", "M0,0"},
        ParseCase{"M0 0 L 1e", "M0,0"},
        ParseCase{"M0 0 L 1e+", "M0,0"},
        ParseCase{"M0 0 L 1e5.5 2", "M0,0"},
        ParseCase{"M0 0 L . 2", "M0,0"},
        ParseCase{"M0 0 L - 2", "M0,0"},
        ParseCase{"M0 0 A 5 5 0 2 1 10 0", "M0,0"},
        ParseCase{"M0 0 A 5 5 0 1", "M0,0"},
        ParseCase{"M0 0 L10 10 Z 5", "M0,0 L10,10 Z"},
        ParseCase{"M0 0 L1 1\f L2 2", "M0,0 L1,1"},
        ParseCase{"M0 0 L1 1 \xC3\xA9 2 2", "M0,0 L1,1"},
        ParseCase{"5 5", ""},
        ParseCase{"M0 0 e5", "M0,0"},
        // Horizontal, vertical and close; a relative move after Z starts at
        // the subpath's start.
        ParseCase{"M1 1 h 5 v 5 H 0 V 0 z", "M1,1 L6,1 L6,6 L0,6 L0,0 Z"},
        ParseCase{"M1 1 L5 5 Z m 2 2 l 1 0", "M1,1 L5,5 Z M3,3 L4,3"},
        // A segment before any move has no current point and adds nothing.
        ParseCase{"L 5 5 M 1 1 L 2 2", "M1,1 L2,2"}));

// The count leaves out the leading move. In "a2 2 0 0110 10" the flags are single digits that need
// no separator: 0, then 1, then x = 10 and y = 10. Its radius of 2 is too short for the chord, so
// it is scaled up to a half circle and takes two cubics.
struct ArcCase {
    const char* d;
    std::size_t cubics;
    double endX, endY;
};

class SvgPathArc : public ::testing::TestWithParam<ArcCase> {};

TEST_P(SvgPathArc, splitsIntoQuarterTurnsAndEndsExactly) {
    const auto elements = SvgPath::parse(GetParam().d);
    // One more than the cubics, for the move. It is an assertion because back() below must not be
    // called on an empty list.
    ASSERT_EQ(elements.size(), GetParam().cubics + 1) << describe(elements);
    for (std::size_t i = 1; i < elements.size(); ++i)
        EXPECT_EQ(elements[i].op, SvgPath::Element::Op::CubicTo);
    // Compared exactly, not nearly: the last cubic has to end on the coordinates as given, since
    // an end point recomputed from angles could differ in its last bits and leave a gap before the
    // next segment.
    EXPECT_EQ(elements.back().end().x, GetParam().endX);
    EXPECT_EQ(elements.back().end().y, GetParam().endY);
}

// Sweeps: half circle 180° -> 2; 100° -> 2; small 90° -> 1; 300° -> 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, SvgPathArc,
    ::testing::Values(ArcCase{"M0 0 A 5 5 0 0 1 10 0", 2, 10, 0},
                      ArcCase{"M10 0 A 10 10 0 0 1 -1.7364817766693041 9.848077530122081", 2, -1.7364817766693041,
                              9.848077530122081},
                      ArcCase{"M10 0 A 10 10 0 0 1 0 10", 1, 0, 10},
                      ArcCase{"M10 0 A 10 10 0 1 1 5 -8.660254037844386", 4, 5, -8.660254037844386},
                      ArcCase{"M0 0 a2 2 0 0110 10", 2, 10, 10},
                      ArcCase{"M0 0 A 1 1 0 0 1 10 0", 2, 10, 0}));

TEST(SvgPathArcGeometry, radiiTooSmallAreScaledToAHalfEllipse) {
    // Radius 1 cannot span a chord of 10: scaled to 5, the arc passes
    // through (5, -5) or (5, 5) halfway.
    const QPainterPath path = SvgPainterPath::fromData("M0 0 A 1 1 0 0 1 10 0");
    // Half a circle of radius 5 is as wide as the chord, 10, and half as tall as the full circle,
    // 5. The height gets a looser tolerance because cubics only approximate an arc.
    const QRectF box = path.boundingRect();
    EXPECT_NEAR(box.width(), 10, 1e-6);
    EXPECT_NEAR(box.height(), 5, 0.05);
}

TEST(SvgPathArcGeometry, quarterCircleControlPointsFollowTheTangent) {
    const auto e = SvgPath::parse("M10 0 A 10 10 0 0 1 0 10");
    ASSERT_EQ(e.size(), 2u);
    // For a turn of angle a the control points lie 4/3 * tan(a/4) radii along the tangents. A
    // quarter turn gives about 0.5523, so with radius 10 the first control point is (10, 5.523)
    // and the second (5.523, 10).
    const double t = 4.0 / 3.0 * std::tan(3.141592653589793 / 8);
    EXPECT_NEAR(e[1].points[0].x, 10, 1e-9);
    EXPECT_NEAR(e[1].points[0].y, 10 * t, 1e-9);
    EXPECT_NEAR(e[1].points[1].x, 10 * t, 1e-9);
    EXPECT_NEAR(e[1].points[1].y, 10, 1e-9);
}

TEST(SvgPathHostileInput, hugeAndNonFiniteValuesNeverBreakTheParse) {
    // These mix values near the limit of a double, ones beyond it such as 1e400, and ones too
    // small for full precision. An arc needs at most four quarter turns, so with its move it stays
    // within the bound of six elements.
    for (const char* d : {"M0 0 A 1e308 1e308 0 0 1 1e308 -1e308", "M0 0 A 1e400 5 0 0 1 10 0",
                          "M0 0 A 5 5 1e400 0 1 10 0", "M1e400 0 A 5 5 0 0 1 10 0", "M0 0 A 1e-320 1e-320 0 1 0 1 1",
                          "M0 0 L1e99999 1e-99999", "M0 0 C1e308 1e308 -1e308 -1e308 1e308 0"}) {
        SCOPED_TRACE(d);
        const auto elements = SvgPath::parse(d);
        EXPECT_FALSE(elements.empty());
        EXPECT_LE(elements.size(), 6u);
        const QPainterPath path = SvgPainterPath::fromElements(elements);
        EXPECT_GE(path.elementCount(), 0);
    }
}

TEST(SvgPathNumbers, readAsTheCursorRules) {
    struct Case {
        const char* text;
        std::optional<double> value;
        std::size_t positionAfter;
    };
    // A failed read gives back the number's characters but not the blanks before it: " ." ends at
    // 1, "1e" at 0. A second dot ends a plain number, so "1.5.5" reads 1.5 and stops at 3, whereas
    // after an exponent, as in "1e5.5", it makes the whole number fail.
    for (const Case& c : {Case{"  12.5x", 12.5, 6}, Case{"-.5", -0.5, 3}, Case{"+5", 5, 2}, Case{"1e", std::nullopt, 0},
                          Case{" .", std::nullopt, 1}, Case{"1e5.5", std::nullopt, 0}, Case{"1.5.5", 1.5, 3},
                          Case{"e5", std::nullopt, 0}, Case{"", std::nullopt, 0}}) {
        SCOPED_TRACE(c.text);
        SvgPath::Tokens tokens(c.text);
        EXPECT_EQ(tokens.number(), c.value);
        EXPECT_EQ(tokens.position(), c.positionAfter);
    }
}

TEST(SvgPainterPathRules, fillRuleIsNonZeroUnlessAskedForEvenOdd) {
    EXPECT_EQ(SvgPainterPath::fromData("M0 0 L1 0 L1 1 Z").fillRule(), Qt::WindingFill);
    EXPECT_EQ(SvgPainterPath::fromData("M0 0 L1 0 L1 1 Z", true).fillRule(), Qt::OddEvenFill);
}

TEST(SvgPainterPathRules, nestedSquaresLeaveAHoleOnlyUnderEvenOdd) {
    const char* d = "M0 0 H10 V10 H0 Z M3 3 H7 V7 H3 Z";  // same direction: non-zero fills both
    // The point (5, 5) is enclosed twice in the same direction: a winding number of 2 is not zero,
    // so it is filled, but 2 is even, so the other rule leaves it out. (1, 1) is enclosed only
    // once and is filled either way.
    EXPECT_TRUE(SvgPainterPath::fromData(d).contains(QPointF(5, 5)));
    EXPECT_FALSE(SvgPainterPath::fromData(d, true).contains(QPointF(5, 5)));
    EXPECT_TRUE(SvgPainterPath::fromData(d, true).contains(QPointF(1, 1)));
}

} // namespace
} // namespace vt
