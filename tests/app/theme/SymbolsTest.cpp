/*
 * Checks the symbol table against the icon font it draws from: each entry's icon name and code
 * point must match the installed font's list, and the font must have the glyph. It then checks
 * that lookups find the table's names and those used by components and platforms, and that drawing
 * leaves ink only for a known name. The last test checks the sizes, weights and families the fonts
 * resolve to.
 */
#include "theme/Fonts.h"
#include "theme/Platform.h"
#include "theme/Symbols.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vt {
namespace {

// The icon font's own list of names and code points.
std::map<std::string, char32_t> fontCodePoints() {
    // Stays empty when the list cannot be opened, which the caller reports as a missing
    // installation instead of as many missing icons.
    std::map<std::string, char32_t> points;
    QFile file("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss");
    if (!file.open(QIODevice::ReadOnly))
        return points;
    // Matches a quoted name, a colon and lower-case hex digits up to a comma. A line such as
    // "name": e123, is stored as name with the value 0xe123.
    const QRegularExpression line(R"re("([a-z0-9_]+)":\s*([0-9a-f]+),)re");
    for (const auto& match : line.globalMatch(QString::fromUtf8(file.readAll())))
        points[match.captured(1).toStdString()] = match.captured(2).toUInt(nullptr, 16);
    return points;
}

TEST(SymbolTable, everyEntryNamesAGlyphTheFontHas) {
    const auto points = fontCodePoints();
    ASSERT_FALSE(points.empty()) << "icon list not installed";
    const QRawFont raw = QRawFont::fromFont(Fonts::icons(24));
    ASSERT_TRUE(raw.isValid());
    for (const auto& e : Symbols::table()) {
        SCOPED_TRACE(std::string(e.symbol));
        const auto it = points.find(std::string(e.material));
        // Has to stop the test here, as the next check dereferences the iterator.
        ASSERT_NE(it, points.end()) << "no icon named " << e.material;
        EXPECT_EQ(it->second, e.codePoint);
        EXPECT_TRUE(raw.supportsCharacter(static_cast<uint>(e.codePoint)));
    }
}

TEST(SymbolTable, isSortedAndUniqueSoThatLookupsFindEveryName) {
    const auto table = Symbols::table();
    // Strictly less, so a repeated name fails just as a misplaced one does.
    for (std::size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].symbol, table[i].symbol) << table[i].symbol;
    for (const auto& e : table)
        EXPECT_TRUE(Symbols::contains(QString::fromUtf8(e.symbol.data(), static_cast<qsizetype>(e.symbol.size()))));
}

TEST(SymbolTable, coversEverySymbolTheSharedComponentsName) {
    QStringList names{Platform::fallbackSymbol, "exclamationmark.triangle.fill", "checkmark.circle.fill",
                      "arrow.clockwise", "chart.bar.xaxis", "tray.full", "square.and.arrow.up.on.square",
                      "checklist", "giftcard", "gearshape", "sidebar.left", "xmark"};
    for (const auto& rows : {Platform::mac(), Platform::browser()})
        for (const Platform& p : rows)
            names << p.symbol;
    for (const QString& name : names)
        EXPECT_TRUE(Symbols::contains(name)) << name.toStdString();
}

TEST(SymbolDrawing, anUnknownNameDrawsNothing) {
    EXPECT_TRUE(Symbols::glyph("no.such.symbol").isEmpty());
    EXPECT_TRUE(Symbols::glyph("").isEmpty());
    EXPECT_FALSE(Symbols::contains("Tray"));  // exact names only
    // The known name is the control: the same scan has to find ink for it, otherwise a blank image
    // would prove nothing about the unknown one.
    for (const char* name : {"no.such.symbol", "tray"}) {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so without this the scan could find ink that nobody
        // drew.
        image.fill(Qt::transparent);
        QPainter p(&image);
        Symbols::draw(p, QRectF(0, 0, 32, 32), name, 24, Qt::black);
        p.end();
        bool painted = false;
        for (int y = 0; y < 32 && !painted; ++y)
            for (int x = 0; x < 32 && !painted; ++x)
                painted = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_EQ(painted, std::string(name) == "tray") << name;
    }
}

TEST(FontSizes, pixelSizesComeOutAsPixelsOnScreen) {
    ASSERT_TRUE(Fonts::loaded());
    for (const qreal px : {11.0, 13.0, 17.0, 26.0}) {
        // QFontInfo describes the font actually resolved, not the one requested, so a silent
        // substitution shows up as another family or size.
        const QFontInfo info(Fonts::font(px, Fonts::semibold));
        EXPECT_EQ(info.pixelSize(), qRound(px)) << px;
        EXPECT_EQ(info.family(), "Inter");
    }
    EXPECT_EQ(QFontInfo(Fonts::headline(26)).weight(), Fonts::heavy);
    EXPECT_EQ(QFontInfo(Fonts::icons(20)).family(), "Material Icons");
}

} // namespace
} // namespace vt
