// The chat screen's prefilter must never hide a match. These tests compare it,
// and the screen built on it, with plain ICU searches under the chat screen's
// rules over texts generated to sit right at the edge of the patterns.

#include "chats/ChatContentScreen.h"
#include "chats/ChatScreenPrefilter.h"
#include "text/EcmaString.h"
#include "text/ScreenRules.h"

#include "support/LookaroundScreen.h"
#include "support/ScreenNearMiss.h"

#include <gtest/gtest.h>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vt {
namespace {

using PlainIcu = test::LookaroundScreen;

// Characters that may stand for ASCII letters under the screen's folding, or
// look as if they might, by the letters they replace.
const std::vector<test::ScreenNearMiss::Lookalike> kLookalikes = {
    {"s", "\xC5\xBF"},      // ſ folds to s
    {"k", "\xE2\x84\xAA"},  // Kelvin sign folds to k
    {"i", "\xC4\xB0"},      // İ reads as i
    {"i", "\xC4\xB1"},      // ı reads as i
    {"ss", "\xC3\x9F"},     // ß: one letter, never "ss"
    {"ss", "\xE1\xBA\x9E"},  // ẞ folds to ß
    {"st", "\xEF\xAC\x86"},  // ﬆ: no simple folding to ASCII
    {"fl", "\xEF\xAC\x82"},  // ﬂ
    {"e", "\xC3\xA9"},       // é
    {"o", "\xD0\xBE"},       // Cyrillic o
    {"a", "\xEF\xBD\x81"},   // fullwidth a
    {"1", "\xEF\xBC\x91"},   // fullwidth 1
};

const std::vector<std::string> kContexts = {
    "", " ", "x", "_", "7", "1", "-", "'", "*", "\n", "\t", ".", "\xC2\xA0", "\xCC\x81" /* combining acute */,
    "\xE2\x80\x8B" /* ZWSP */, "\xC2\xAD" /* soft hyphen */, "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
    "\xF0\x9D\x90\x80" /* mathematical bold A, a letter */, "\xD9\xA3" /* Arabic-Indic three */, "\xFF",
};

class NearMissGenerator {
public:
    explicit NearMissGenerator(uint32_t seed) : nearMiss_(seed, kLookalikes) {}

    std::u16string text() {
        test::ScreenNearMiss& n = nearMiss_;
        std::u16string out;
        const int parts = n.pick(1, 4);
        for (int p = 0; p < parts; ++p) {
            if (n.chance(40)) out += EcmaString::fromUtf8(n.padding(n.pick(0, 40)));
            if (n.chance(30)) out += EcmaString::fromUtf8(n.any(n.filler()) + " ");
            out += context();
            out += EcmaString::fromUtf8(n.phrase());
            out += context();
        }
        return out;
    }

private:
    // A lone surrogate now and then: the screen's text is UTF-16 as the export held it.
    std::u16string context() {
        test::ScreenNearMiss& n = nearMiss_;
        if (n.chance(3)) return std::u16string(1, n.chance(50) ? u'\xD83D' : u'\xDE00');
        return EcmaString::fromUtf8(n.any(kContexts));
    }

    test::ScreenNearMiss nearMiss_;
};

// The text with every escape character replaced by a control character, so
// that only ASCII case can still make a match.
std::u16string withoutEscapes(std::u16string_view text, const ChatScreenPrefilter& prefilter) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        size_t length = 1;
        if (U16_IS_LEAD(c) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
            c = static_cast<char32_t>(U16_GET_SUPPLEMENTARY(text[i], text[i + 1]));
            length = 2;
        }
        if (prefilter.isEscape(c)) {
            out += u'\x01';
        } else {
            out += text.substr(i, length);
        }
        i += length - 1;
    }
    return out;
}

TEST(ChatScreenPrefilter, NeverHidesAMatchFromPlainIcu) {
    const PlainIcu icu;
    const ChatScreenPrefilter& prefilter = ChatScreenPrefilter::shared();
    NearMissGenerator generator(20261216);
    int sexualMatches = 0, minorMatches = 0, escapeOnlyMatches = 0, skipped = 0;
    for (int i = 0; i < 40000; ++i) {
        const std::u16string text = generator.text();
        const bool sexual = icu.sexual(text);
        const bool minor = icu.minor(text);
        const ChatScreenPrefilter::Verdict verdict = prefilter.check(text);
        if (sexual) {
            EXPECT_TRUE(verdict.sexual) << "missed sexual match in: " << EcmaString::toUtf8(text);
        }
        if (minor) {
            EXPECT_TRUE(verdict.minor) << "missed minor match in: " << EcmaString::toUtf8(text);
        }
        sexualMatches += sexual;
        minorMatches += minor;
        if (sexual || minor) {
            const std::u16string plain = withoutEscapes(text, prefilter);
            escapeOnlyMatches += plain != text && !icu.sexual(plain) && !icu.minor(plain);
        }
        skipped += !verdict.sexual && !verdict.minor;
    }
    // The texts really sit at the edge: many match, many are let through.
    EXPECT_GT(sexualMatches, 4000);
    EXPECT_GT(minorMatches, 4000);
    EXPECT_GT(escapeOnlyMatches, 100);
    EXPECT_GT(skipped, 3000);
    std::printf("%d sexual, %d minor, %d only through escape characters, %d skipped\n", sexualMatches, minorMatches,
                escapeOnlyMatches, skipped);
}

TEST(ChatScreenPrefilter, ScreenCountsEqualPlainIcuCounts) {
    const PlainIcu icu;
    NearMissGenerator generator(11);
    ChatContentScreen screen;
    int sexual = 0, minorSexual = 0, minorRomance = 0;
    for (int i = 0; i < 8000; ++i) {
        const std::u16string text = generator.text();
        screen.addText(text);
        const bool isSexual = icu.sexual(text);
        const bool isMinor = icu.minor(text);
        sexual += isSexual;
        minorSexual += isSexual && isMinor;
        minorRomance += isMinor && icu.romance(text);
        ASSERT_EQ(screen.sexualMessages(), sexual) << EcmaString::toUtf8(text);
        ASSERT_EQ(screen.minorSexualMessages(), minorSexual) << EcmaString::toUtf8(text);
        ASSERT_EQ(screen.minorRomanceMessages(), minorRomance) << EcmaString::toUtf8(text);
    }
    EXPECT_GT(minorRomance, 100);
}

// Every character the screen's folding turns into ASCII sends a text straight
// to the search.
TEST(ChatScreenPrefilter, EscapeSetIsEveryFoldingRouteToAscii) {
    const ChatScreenPrefilter& prefilter = ChatScreenPrefilter::shared();
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
        if (U_IS_SURROGATE(c)) continue;
        const UChar32 folded = (c == 0x130 || c == 0x131) ? UChar32{'i'} : u_foldCase(c, U_FOLD_CASE_DEFAULT);
        ASSERT_EQ(prefilter.isEscape(static_cast<char32_t>(c)), folded < 0x80) << std::hex << c;
    }
    for (char32_t c : {0x130, 0x131, 0x17F, 0x212A}) EXPECT_TRUE(prefilter.isEscape(c)) << std::hex << uint32_t{c};
    EXPECT_FALSE(prefilter.isEscape(0x00E9));  // é
    EXPECT_FALSE(prefilter.isEscape(0x1E9E));  // ẞ folds to ß, not to "ss"
}

}  // namespace
}  // namespace vt
