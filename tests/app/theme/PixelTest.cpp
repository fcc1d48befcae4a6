// Painted pixels that prove the drawing rules: strokes inside the edge,
// the primary button's bar clipped to its corners, square progress bars,
// holes under the even-odd rule, and the brand images.
#include "theme/Appearance.h"
#include "theme/Brand.h"
#include "theme/BrandButton.h"
#include "theme/BrandImage.h"
#include "theme/BrandMarkGeometry.h"
#include "theme/Card.h"
#include "theme/PayoutBar.h"
#include "theme/PlatformTile.h"
#include "theme/SvgPainterPath.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vt {
namespace {

// The widget painted onto a transparent image (no window background).
QImage painted(QWidget& widget, QSize size) {
    // The widget is never shown, so nothing else gives it a size. render() paints at the current
    // size, which has to match the image for the tests' pixel coordinates to hold.
    widget.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined memory. Starting from alpha 0 lets the tests tell an unpainted
    // pixel from a painted one.
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out DrawWindowBackground. With it the window colour would fill the
    // rounded corners, and the alpha checks there would fail.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

::testing::AssertionResult near(QRgb actual, const QColor& expected, int tolerance = 3) {
    // fromRgba keeps the alpha channel, where QColor's constructor from a QRgb would take the
    // pixel as opaque.
    const QColor a = QColor::fromRgba(actual);
    // The largest of the four channel differences decides. A pixel off by 2 in red and 5 in blue
    // gives 5 and fails at the default tolerance of 3.
    const int d = std::max({std::abs(a.red() - expected.red()), std::abs(a.green() - expected.green()),
                            std::abs(a.blue() - expected.blue()), std::abs(a.alpha() - expected.alpha())});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << a.name(QColor::HexArgb).toStdString() << " expected "
                                         << expected.name(QColor::HexArgb).toStdString();
}

// The parameter is true for dark and false for light, so each TEST_P below runs once per scheme.
class PixelRules : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Set before the test body runs, so the widgets and the expected Brand colours are taken
        // under the same scheme.
        Appearance::instance().setScheme(GetParam() ? Appearance::Scheme::Dark : Appearance::Scheme::Light);
    }
    // The appearance is one shared instance, so a dark run would otherwise carry over into later
    // tests.
    void TearDown() override { Appearance::instance().setScheme(Appearance::Scheme::Light); }
};

TEST_P(PixelRules, cardBorderIsOnePixelInsideTheEdge) {
    for (const bool highlighted : {false, true}) {
        SCOPED_TRACE(highlighted ? "highlighted" : "plain");
        Card card(nullptr);
        card.setHighlighted(highlighted);
        const QImage image = painted(card, QSize(60, 40));
        const QColor stroke = highlighted ? Brand::ink.color(0.55) : Brand::border.color();
        // Composited over the card fill, since the stroke lies on it.
        QImage expected(1, 1, QImage::Format_ARGB32);
        expected.fill(Brand::card.color());
        QPainter p(&expected);
        // The default source-over mode blends a translucent stroke with the card fill already in
        // the pixel, giving the colour the real border should have.
        p.fillRect(0, 0, 1, 1, stroke);
        p.end();
        const QColor edge = QColor::fromRgba(expected.pixel(0, 0));
        // On a 60 x 40 card the outermost columns are 0 and 59 and the outermost rows 0 and 39. A
        // stroke centred on the edge would lose its outer half. The card colour at column 1 then
        // shows that the border is one pixel wide.
        EXPECT_TRUE(near(image.pixel(0, 20), edge)) << "left edge";
        EXPECT_TRUE(near(image.pixel(59, 20), edge)) << "right edge";
        EXPECT_TRUE(near(image.pixel(30, 0), edge)) << "top edge";
        EXPECT_TRUE(near(image.pixel(30, 39), edge)) << "bottom edge";
        EXPECT_TRUE(near(image.pixel(1, 20), Brand::card.color())) << "just inside";
        EXPECT_TRUE(near(image.pixel(30, 20), Brand::card.color())) << "middle";
        // Antialiasing may leave some colour in the corner pixel, so the check asks for less than
        // half coverage and not for 0.
        EXPECT_LT(qAlpha(image.pixel(0, 0)), 128) << "rounded corner";
    }
}

TEST_P(PixelRules, primaryBarIsYellowAndClippedToTheRoundedCorners) {
    BrandButton button("Upload", BrandButton::Kind::Primary);
    const QSize size = button.sizeHint();
    const QImage image = painted(button, size);
    const int bottom = size.height() - 1;
    const int mid = size.width() / 2;
    // The bottom two rows are yellow and the third is ink, which fixes the bar at two pixels high.
    EXPECT_TRUE(near(image.pixel(mid, bottom), Brand::yellow.color()));
    EXPECT_TRUE(near(image.pixel(mid, bottom - 1), Brand::yellow.color()));
    EXPECT_TRUE(near(image.pixel(mid, bottom - 2), Brand::ink.color()));
    // An unclipped bar would give 255 here. The limit of 100 leaves room for antialiasing along
    // the curve.
    EXPECT_LT(qAlpha(image.pixel(0, bottom)), 100) << "bar leaks past the bottom-left corner";
    EXPECT_LT(qAlpha(image.pixel(size.width() - 1, bottom)), 100) << "bar leaks past the bottom-right corner";
    EXPECT_TRUE(near(image.pixel(1, size.height() / 2), Brand::ink.color())) << "primary has no border";
}

TEST_P(PixelRules, secondaryHasABorderAndNoBar) {
    BrandButton button("Cancel", BrandButton::Kind::Secondary);
    const QSize size = button.sizeHint();
    const QImage image = painted(button, size);
    const QColor mid = QColor::fromRgba(image.pixel(size.width() / 2, size.height() - 1));
    // The negated check makes the wide tolerance stricter: some channel has to differ from yellow
    // by more than 40.
    EXPECT_FALSE(near(mid.rgba(), Brand::yellow.color(), 40));
    // height - 3 is the row just above where a primary button has its two-pixel bar. Here it shows
    // the card fill.
    EXPECT_TRUE(near(image.pixel(size.width() / 2, size.height() - 3), Brand::card.color()));
}

TEST_P(PixelRules, payoutBarHasSquareCornersAndATrackBehindTheFill) {
    // Half of 100 pixels puts the end of the fill at x = 50, so the samples at 25 and 75 lie well
    // inside the fill and the track.
    PayoutBar bar(0.5, 8);
    const QImage image = painted(bar, QSize(100, 8));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255) << "square corner";
    EXPECT_TRUE(near(image.pixel(25, 4), Brand::yellow.color()));
    EXPECT_TRUE(near(image.pixel(75, 4), Brand::muted.color()));
}

// The lambda gives the runs readable suffixes, "light" for false and "dark" for true, in place of
// 0 and 1.
INSTANTIATE_TEST_SUITE_P(Appearances, PixelRules, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "dark" : "light"; });

TEST(LogoPixels, aNestedSubpathIsAHoleUnderEvenOddOnly) {
    // Both squares run clockwise, so their windings add up. At (12, 12) the count is 2: non-zero
    // fills it, even-odd leaves a hole. At (4, 12) only the outer square counts, giving 1, which
    // both rules fill.
    const char* ring = "M2 2 H22 V22 H2 Z M8 8 H16 V16 H8 Z";
    for (const bool evenOdd : {false, true}) {
        QImage image(24, 24, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.fillPath(SvgPainterPath::fromData(ring, evenOdd), Qt::black);
        p.end();
        EXPECT_EQ(qAlpha(image.pixel(12, 12)), evenOdd ? 0 : 255) << (evenOdd ? "even-odd" : "non-zero");
        EXPECT_EQ(qAlpha(image.pixel(4, 12)), 255);
    }
}

TEST(LogoPixels, aTileDrawsTheLogoInInkOnYellowSoft) {
    PlatformTile tile(QString("cursor"), "cursorarrow.rays", 48);
    const QImage image = painted(tile, QSize(48, 48));
    EXPECT_TRUE(near(image.pixel(4, 24), Brand::yellowSoft.color())) << "margin around the half-size logo";
    int inkPixels = 0;
    // Half of 48 is 24, so the centred logo covers pixels 12 to 35 each way. Counting ink among
    // these 576 pixels proves that a logo was drawn without tying the test to its outline.
    for (int y = 12; y < 36; ++y)
        for (int x = 12; x < 36; ++x)
            inkPixels += near(image.pixel(x, y), Brand::ink.color(), 8) ? 1 : 0;
    EXPECT_GT(inkPixels, 50);
}

TEST(BrandImages, templateCutsTheInitialOutOfTheSquare) {
    // The image is 18 pixels wide per unit of scale, so 128 / 18 gives 128 pixels and the
    // coordinates below can be read as design units.
    const QImage image = BrandImage::menuBar(128.0 / 18.0);  // 128 px: design units
    ASSERT_EQ(image.width(), 128);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "outside the square";
    EXPECT_EQ(qAlpha(image.pixel(20, 60)), 255) << "square, beside the letter";
    EXPECT_EQ(qAlpha(image.pixel(40, 35)), 0) << "inside the letter's first block";
    EXPECT_EQ(qAlpha(image.pixel(56, 86)), 0) << "inside the letter's lowest block";
}

TEST(BrandImages, colourMarkScalesTheDesignSpace) {
    for (const int size : {128, 64}) {
        const QImage image = BrandImage::mark(size);
        // At size 64 the factor is 0.5, so design point (20, 60) is read at (10, 30), and x = 7
        // becomes 3.5, cut to 3.
        const qreal s = size / 128.0;
        EXPECT_TRUE(near(image.pixel(int(20 * s), int(60 * s)), BrandMarkGeometry::yellow)) << size;
        EXPECT_TRUE(near(image.pixel(int(7 * s), int(60 * s)), BrandMarkGeometry::ink)) << size;
        EXPECT_EQ(qAlpha(image.pixel(size - 1, 0)), 0) << size;
    }
}

TEST(BrandImages, appIconSquareAndLetterFollowTheirProportions) {
    constexpr int size = 1024;
    const QImage icon = BrandImage::appIcon(size);
    const QRectF square = BrandMarkGeometry::appIconSquare(size);
    // An 824 square centred in 1024 leaves (1024 - 824) / 2 = 100 on each side. Column 98 is
    // therefore outside, 105 in the border and 140 past it.
    EXPECT_DOUBLE_EQ(square.width(), 824);
    EXPECT_DOUBLE_EQ(square.left(), 100);
    EXPECT_EQ(qAlpha(icon.pixel(98, 512)), 0);
    EXPECT_TRUE(near(icon.pixel(105, 512), BrandMarkGeometry::ink)) << "inner border";
    EXPECT_TRUE(near(icon.pixel(140, 512), BrandMarkGeometry::yellow));
    // The letter: dark pixels in the middle band, clear of the border ring
    // and its rounded corners.
    int top = size, bottom = -1;
    // A red value below 128 tells ink from yellow. A transparent pixel would also read as dark, so
    // the scan has to stay inside the square.
    for (int y = 150; y < size - 150; ++y)
        for (int x = 300; x < size - 300; ++x)
            if (qRed(icon.pixel(x, y)) < 128) {
                // The start values, size and -1, give way to the first dark pixel. If none is
                // found the height comes out as -1024 and the check below fails.
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Both rows are inclusive, hence the + 1. The expected height is 494.4, with two pixels
    // allowed for soft edges.
    EXPECT_NEAR(bottom - top + 1, 0.6 * 824, 2);
    // The + 1 turns row numbers into edge positions: rows 0 to 1023 would give a centre of exactly
    // 512.
    EXPECT_NEAR((top + bottom + 1) / 2.0, 512, 1.5);
}

TEST(BrandGeometry, squaresAndLetterSitWhereTheMarkNeedsThem) {
    const QRectF letter = BrandMarkGeometry::letterBounds();
    EXPECT_NEAR(letter.left(), 34.6, 0.01);
    EXPECT_NEAR(letter.right(), 83.4, 0.01);
    EXPECT_NEAR(letter.top(), 25.94, 0.01);
    EXPECT_NEAR(letter.bottom(), 92.47, 0.01);
    // An assertion that stops the test, because the loop indexes four corners. Each shadow corner
    // is the matching edge corner moved by 6 both ways.
    ASSERT_EQ(BrandMarkGeometry::edge().size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(BrandMarkGeometry::shadow()[i], BrandMarkGeometry::edge()[i] + QPointF(6, 6));
    for (const QPolygonF& block : BrandMarkGeometry::letter())
        EXPECT_EQ(block.size(), 4);
}

} // namespace
} // namespace vt
