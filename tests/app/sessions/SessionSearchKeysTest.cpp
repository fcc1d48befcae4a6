// The sessions search's folded keys match exactly where the plain
// case-insensitive, NFC test does: letters whose folding is special (ß, İ,
// the Kelvin sign, final sigma, long s), letters outside the basic plane,
// combining marks and blanks included.
#include "sessions/SessionSearchKeys.h"

#include "sessions/SessionsPresenter.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(SessionSearchKeys, FoldedContainsAgreesWithThePlainTestOnEveryPair) {
    const QStringList texts = {
        QString(),
        QStringLiteral(" "),
        QStringLiteral("  "),
        QStringLiteral("Café au lait"),
        QStringLiteral("Cafe\u0301 au lait"),  // decomposed é
        QStringLiteral("CAFÉ"),
        QStringLiteral("cafe"),
        QStringLiteral("é"),
        QStringLiteral("e\u0301"),
        QStringLiteral("Straße"),
        QStringLiteral("STRASSE"),
        QStringLiteral("ß"),
        QStringLiteral("ss"),
        QStringLiteral("ẞ"),
        QStringLiteral("İstanbul"),
        QStringLiteral("istanbul"),
        QStringLiteral("ı"),
        QStringLiteral("i\u0307"),
        QStringLiteral("\u212A"),  // Kelvin sign
        QStringLiteral("k"),
        QStringLiteral("ΣΊΣΥΦΟΣ"),
        QStringLiteral("σίσυφος"),
        QStringLiteral("ς"),
        QStringLiteral("σ"),
        QStringLiteral("ſ"),
        QStringLiteral("S"),
        QStringLiteral("ﬀ"),
        QStringLiteral("ff"),
        QStringLiteral("\U00010400 Deseret"),  // 𐐀
        QStringLiteral("\U00010428"),          // 𐐨
        QStringLiteral("\U00010400"),
        QStringLiteral("Ǆ"),
        QStringLiteral("ǅ"),
        QStringLiteral("ǆ"),
        QStringLiteral("Ω"),
        QStringLiteral("\u2126"),  // Ohm sign
        QStringLiteral("ω"),
        QStringLiteral("한국어"),
        QStringLiteral("Fix the checkout flow"),
        QStringLiteral("CHECKOUT"),
    };
    int agreements = 0;
    for (const QString& haystack : texts) {
        const QString key = SessionSearchKeys::fold(haystack);
        for (const QString& needle : texts) {
            if (needle.isEmpty()) continue;  // an empty search matches everything before any test
            const bool plain = SessionsPresenter::containsText(haystack, needle);
            EXPECT_EQ(key.contains(SessionSearchKeys::fold(needle)), plain)
                << "\"" << needle.toStdString() << "\" in \"" << haystack.toStdString() << "\"";
            agreements += plain ? 1 : 0;
        }
    }
    EXPECT_GT(agreements, static_cast<int>(texts.size())) << "the table holds matches beyond each text itself";
}

}  // namespace
}  // namespace vt
