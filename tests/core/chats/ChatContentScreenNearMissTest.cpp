// The chat screen counts what plain ICU look-around searches under its rules
// find, over texts generated to sit right at the edge of the patterns.

#include "chats/ChatContentScreen.h"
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

TEST(ChatContentScreenNearMiss, CountsWhatTheLookaroundSearchFinds) {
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

}  // namespace
}  // namespace vt
