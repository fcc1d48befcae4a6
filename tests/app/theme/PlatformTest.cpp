/*
 * Checks the platform tables, the symbol lookup and the logos that tiles draw, all by exact,
 * case-sensitive key. A key with path data becomes a cached vector shape, while a tile without one
 * falls back to a symbol. The logo cache is shared by the whole process, so its tests compare
 * sizes before and after a call and work in whatever order the tests run.
 */
#include "theme/BrowserIconPaths.h"
#include "theme/Platform.h"
#include "theme/PlatformIconPaths.h"
#include "theme/PlatformLogo.h"
#include "theme/PlatformTile.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// Keeps the table's order, so comparing the result with a list checks the order as well as the
// content.
QStringList keys(std::span<const Platform> rows) {
    QStringList out;
    for (const Platform& p : rows)
        out << p.key;
    return out;
}

TEST(PlatformCatalogue, listsThePlatformsInOrderWithTheirKinds) {
    EXPECT_EQ(keys(Platform::mac()), QStringList({"codex", "claude_code", "cursor"}));
    EXPECT_EQ(keys(Platform::browser()), QStringList({"chatgpt", "claude_chat", "gemini", "grok", "deepseek"}));
    for (const Platform& p : Platform::mac())
        EXPECT_EQ(p.kind, Platform::Kind::Mac);
    for (const Platform& p : Platform::browser()) {
        EXPECT_EQ(p.kind, Platform::Kind::Browser);
        EXPECT_TRUE(p.blurb.startsWith("Chats on ") && p.blurb.endsWith('.')) << p.blurb.toStdString();
    }
    EXPECT_EQ(Platform::mac()[0].blurb, "OpenAI's coding agent, in the terminal and the app.");
}

TEST(PlatformCatalogue, symbolLookupIsExactWithAFallback) {
    struct Case {
        const char* key;
        const char* symbol;
    };
    // "Codex" differs from "codex" only in case and still gets the fallback symbol. "chrome" gets
    // it too, although it has a logo: symbols and logos are looked up separately.
    for (const Case& c : {Case{"claude_chat", "text.bubble"}, Case{"codex", "terminal"}, Case{"grok", "bolt.horizontal"},
                          Case{"Codex", "square.stack.3d.up"}, Case{"", "square.stack.3d.up"},
                          Case{"chrome", "square.stack.3d.up"}}) {
        EXPECT_EQ(Platform::symbolFor(c.key), c.symbol) << c.key;
    }
}

TEST(PlatformLogos, everyLogoParsesIntoItsBox) {
    for (const auto* table : {&PlatformIconPaths::all(), &BrowserIconPaths::all()}) {
        for (auto it = table->cbegin(); it != table->cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const auto shape = PlatformLogo::path(it.key());
            // Stops here when the lookup fails, since the lines below dereference the optional.
            ASSERT_TRUE(shape.has_value());
            const QRectF box = shape->path.boundingRect();
            EXPECT_GT(shape->path.elementCount(), 10);
            EXPECT_GT(box.width() * box.height(), 100);  // a real drawing, not a stopped parse
            // The drawing box is 24 x 24. The rectangle reaches from -0.01 to 24.01 each way, so
            // rounding in curve bounds does not fail a logo that touches the edge.
            EXPECT_TRUE(QRectF(-0.01, -0.01, 24.02, 24.02).contains(box));
            EXPECT_EQ(shape->path.fillRule(), shape->evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
        }
    }
}

// With every key in one table at most, a lookup cannot depend on which table is searched first.
TEST(PlatformLogos, tablesDoNotOverlapAndSharedMarksDrawAlike) {
    for (auto it = PlatformIconPaths::all().cbegin(); it != PlatformIconPaths::all().cend(); ++it)
        EXPECT_FALSE(BrowserIconPaths::all().contains(it.key())) << it.key().toStdString();
    const auto code = PlatformLogo::path("claude_code");
    const auto chat = PlatformLogo::path("claude_chat");
    ASSERT_TRUE(code && chat);
    EXPECT_EQ(code->path, chat->path);
    EXPECT_TRUE(BrowserIconPaths::all().contains("apple"));
}

TEST(PlatformLogos, unknownKeysAreNotCachedAndKnownOnesOnce) {
    // Other tests may already have filled the cache, so only the change in size is meaningful.
    const int before = PlatformLogo::cacheSize();
    EXPECT_FALSE(PlatformLogo::path("no_such_platform").has_value());
    EXPECT_FALSE(PlatformLogo::path("no_such_platform").has_value());
    EXPECT_EQ(PlatformLogo::cacheSize(), before);
    PlatformLogo::path("firefox");
    // Taken after the first call, because "firefox" may or may not have been cached before it. The
    // second call must add nothing.
    const int withFirefox = PlatformLogo::cacheSize();
    PlatformLogo::path("firefox");
    EXPECT_EQ(PlatformLogo::cacheSize(), withFirefox);
    EXPECT_LE(withFirefox, 11);
}

TEST(PlatformTiles, showTheLogoWhenThereIsOneElseTheSymbol) {
    struct Case {
        std::optional<QString> source;
        bool logo;
    };
    // A missing source and an unknown one both lead to the symbol, and "Cursor" with a capital
    // counts as unknown.
    for (const Case& c : {Case{QString("cursor"), true}, Case{QString("chrome"), true}, Case{std::nullopt, false},
                          Case{QString("unknown"), false}, Case{QString("Cursor"), false}}) {
        PlatformTile tile(c.source, "terminal", 32);
        EXPECT_EQ(tile.showsLogo(), c.logo) << c.source.value_or("(none)").toStdString();
        EXPECT_EQ(tile.sizeHint(), QSize(32, 32));
    }
}

TEST(PlatformLogos, aNonSquareFrameKeepsTheLogoSquare) {
    // The side is the shorter one, 30, and the spare width is split evenly: (80 - 30) / 2 = 25 on
    // the left.
    const QRectF square = PlatformLogo::fittedSquare(QRectF(0, 0, 80, 30));
    EXPECT_EQ(square, QRectF(25, 0, 30, 30));
}

} // namespace
} // namespace vt
