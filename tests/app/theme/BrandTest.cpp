/*
 * Checks the colour tokens against a table of design values, their contrast as text and
 * background, and the way a change of appearance reaches the application palette and a live label.
 * The appearance is one shared object, so the tests that switch it use a fixture that goes back to
 * light afterwards. The token tests instead resolve each colour for light or dark by argument, and
 * so don't depend on the current appearance.
 */
#include "app/screens/Contrast.h"
#include "theme/Appearance.h"
#include "theme/Brand.h"
#include "theme/BrandLabel.h"

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace vt {
namespace {

// Restores the light appearance whatever a test did.
class AppearanceTest : public ::testing::Test {
protected:
    void TearDown() override { Appearance::instance().setScheme(Appearance::Scheme::Light); }
};

// Unpacks 0xRRGGBB: 0xF8F7F2 gives red 248, green 247 and blue 242. The red shift is not masked,
// so the value must have nothing above its low 24 bits.
QColor rgb(std::uint32_t v, double alpha = 1) {
    QColor c(static_cast<int>(v >> 16), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

TEST(BrandTokens, resolveToTheDesignValuesInEachAppearance) {
    struct Row {
        const char* name;
        std::uint32_t light, dark;
        double darkAlpha;
    };
    const Row rows[] = {
        {"paper", 0xF8F7F2, 0x141413, 1},     {"card", 0xFFFFFF, 0x1D1D1B, 1},
        {"muted", 0xEFEEE8, 0x2A2A27, 1},     {"ink", 0x111111, 0xF8F7F2, 1},
        {"inkReverse", 0xF8F7F2, 0x111111, 1}, {"mutedText", 0x5C5C58, 0xA3A29C, 1},
        {"yellow", 0xFFD23F, 0xFFD23F, 1},    {"yellowSoft", 0xFFF1B8, 0x3A3214, 1},
        {"border", 0xDCDAD2, 0xF8F7F2, 0.14}, {"danger", 0xC8102E, 0xF2726C, 1},
        {"good", 0x166534, 0x86EFAC, 1},      {"goodSoft", 0xDCFCE7, 0x14301F, 1},
        {"warn", 0x92400E, 0xFCD34D, 1},      {"warnSoft", 0xFEF3C7, 0x3A3214, 1},
    };
    const auto tokens = Brand::all();
    // Rows and tokens are matched by index, so the table must keep the order of Brand::all(). The
    // sizes are asserted first because a longer token list would read past the end of the rows.
    ASSERT_EQ(tokens.size(), std::size(rows));
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(tokens[i].name, rows[i].name);
        // Comparing whole colours also holds every light value to full opacity, since rgb()
        // defaults to an alpha of 1.
        EXPECT_EQ(tokens[i].color->resolve(false), rgb(rows[i].light));
        EXPECT_EQ(tokens[i].color->resolve(true).rgb(), rgb(rows[i].dark).rgb());
        // Alpha is checked apart from the colour and to within one 8-bit step, because a value
        // such as 0.14 falls between two steps (0.14 × 255 = 35.7).
        EXPECT_NEAR(tokens[i].color->resolve(true).alphaF(), rows[i].darkAlpha, 1.0 / 255);
    }
}

using test::contrast;

TEST(BrandTokens, everyTextTokenReadsOnItsBackgroundAtWcagAA) {
    // The pairs the components draw text with. The design's own values all
    // pass; no exception is needed.
    struct Pair {
        const char* what;
        const BrandColor& text;
        const BrandColor& background;
        double textOpacity;
    };
    const Pair pairs[] = {
        {"ink on paper", Brand::ink, Brand::paper, 1},
        {"ink on card", Brand::ink, Brand::card, 1},
        {"ink on muted (hover, chips)", Brand::ink, Brand::muted, 1},
        {"ink on yellowSoft (selected rows, tiles)", Brand::ink, Brand::yellowSoft, 1},
        {"inkReverse on ink (primary button, chip)", Brand::inkReverse, Brand::ink, 1},
        {"chip count on ink", Brand::inkReverse, Brand::ink, 0.7},
        {"mutedText on paper", Brand::mutedText, Brand::paper, 1},
        {"mutedText on card", Brand::mutedText, Brand::card, 1},
        {"mutedText on muted", Brand::mutedText, Brand::muted, 1},
        {"mutedText on yellowSoft", Brand::mutedText, Brand::yellowSoft, 1},
        {"danger on paper", Brand::danger, Brand::paper, 1},
        {"danger on card", Brand::danger, Brand::card, 1},
        {"good on goodSoft", Brand::good, Brand::goodSoft, 1},
        {"good on card", Brand::good, Brand::card, 1},
        {"warn on warnSoft", Brand::warn, Brand::warnSoft, 1},
        {"warn on card", Brand::warn, Brand::card, 1},
        {"ink on muted badge", Brand::ink, Brand::muted, 1},
    };
    for (const bool dark : {false, true}) {
        for (const Pair& p : pairs) {
            QColor text = p.text.resolve(dark);
            // The extra opacity multiplies the token's own alpha, so the chip count, drawn at 0.7
            // in an opaque ink, is measured at 0.7.
            text.setAlphaF(static_cast<float>(text.alphaF() * p.textOpacity));
            const double ratio = contrast(text, p.background.resolve(dark));
            // 4.5 to 1 is the WCAG AA minimum for text of normal size.
            EXPECT_GE(ratio, 4.5) << p.what << (dark ? " (dark)" : " (light)") << ": " << ratio;
        }
    }
}

TEST_F(AppearanceTest, aChangeRecoloursTokensPaletteAndLabelsOnce) {
    auto& appearance = Appearance::instance();
    // The switch to dark must be a real change for the count below to be 1, so the test sets light
    // before the spy starts to listen.
    appearance.setScheme(Appearance::Scheme::Light);
    BrandLabel label("Balance", 13, QFont::Normal, Brand::mutedText);
    QSignalSpy spy(&appearance, &Appearance::changed);

    appearance.setScheme(Appearance::Scheme::Dark);
    appearance.setScheme(Appearance::Scheme::Dark);  // no change, no signal
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_EQ(Brand::paper.color(), rgb(0x141413));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), rgb(0x141413));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), rgb(0xF8F7F2));
    // The label was built while light was in force, so this dark value shows that existing labels
    // are recoloured too, not just new ones.
    EXPECT_EQ(label.palette().color(QPalette::WindowText), rgb(0xA3A29C));

    appearance.setScheme(Appearance::Scheme::Light);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), rgb(0xF8F7F2));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), rgb(0x5C5C58));
}

TEST_F(AppearanceTest, theEnvironmentOverrideWinsWithoutAskingTheDesktop) {
    qputenv("VT_APPEARANCE", "dark");
    Appearance::instance().start();  // returns at once: no portal call
    // The variable belongs to the whole process, so it is removed as soon as start() has read it
    // and cannot steer a later test.
    qunsetenv("VT_APPEARANCE");
    EXPECT_TRUE(Appearance::isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), rgb(0x1D1D1B));
}

TEST(AppearancePortal, colorSchemeValuesMapToAppearances) {
    // 0 no preference, 1 prefer dark, 2 prefer light; anything else: light.
    EXPECT_EQ(Appearance::schemeFromPortal(0), Appearance::Scheme::Light);
    EXPECT_EQ(Appearance::schemeFromPortal(1), Appearance::Scheme::Dark);
    EXPECT_EQ(Appearance::schemeFromPortal(2), Appearance::Scheme::Light);
    EXPECT_EQ(Appearance::schemeFromPortal(7), Appearance::Scheme::Light);
}

} // namespace
} // namespace vt
