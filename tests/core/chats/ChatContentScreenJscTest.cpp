// The content screen against the jsc shell: the pattern texts converted as the
// reading logic converts them and compiled with the i and u flags there, ours
// through the regular-expression engine here; random texts built from pattern
// words and the characters where the two engines could part (case folding,
// word characters of other scripts, combining marks, Python white space).

#include "chats/ChatContentScreen.h"
#include "support/JscOracle.h"
#include "text/EcmaString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace vt {
namespace {

// The raw string hands the backslashes to jsc as written. conv swaps every \b, \w and \s for B, W
// and S and leaves other escapes alone, because JavaScript's own \b and \w know few letters beyond
// ASCII and its \s lacks U+001C to U+001F and U+0085. The expressions carry no g flag, so test()
// keeps no position from one text to the next. screen prints three digits: sexual, sexual with
// minor, minor with romance. "15yo dating" gives 001, "15yo porn" gives 110.
const char* kScript = R"JS(
var B = "(?:(?<=[\\p{L}\\p{N}_])(?![\\p{L}\\p{N}_])|(?<![\\p{L}\\p{N}_])(?=[\\p{L}\\p{N}_]))";
var W = "[\\p{L}\\p{N}_]";
var S = "[\\t\\n\\v\\f\\r\\u{001c}-\\u{001f} \\u{0085}\\u{00a0}\\u{1680}\\u{2000}-\\u{200a}\\u{2028}\\u{2029}\\u{202f}\\u{205f}\\u{3000}]";
function conv(p) { return new RegExp(p.replace(/\\(.)/g, function (m, c) { return c === "b" ? B : c === "w" ? W : c === "s" ? S : m; }), "iu"); }
var sexual = conv("\\b(?:porn(?:o|ography|ographic)?|blowjobs?|handjobs?|cunnilingus|fellatio|orgasm(?:s|ed|ing)?|masturbat\\w*|erections?|clitoris|dildos?|horny|sexting|nudes|nude (?:photos?|pics?|images?)|erotic\\w*|smut(?:ty)?|lewd|tits|boobs|have sex|had sex|having sex|sex scenes?|sexual intercourse|sexually explicit)\\b|\\*\\s*moans?\\s*\\*");
var minor = conv("\\b(?:[5-9]|1[0-7])[- ]?(?:yo|y/o|yrs? old|years?[- ]old)\\b|\\b(?:aged?|ages) (?:[5-9]|1[0-7])\\b|\\b(?:[1-9]|1[0-2])(?:st|nd|rd|th)[- ]grade(?:rs?)?\\b|\\b(?:underage|under-age|preteens?|pre-teens?|teenagers?|teens?|schoolgirls?|schoolboys?|middle[- ]school(?:ers?)?|high[- ]school(?:ers?)?|my (?:son|daughter|stepson|stepdaughter|niece|nephew)(?:'s)?)\\b");
var romance = conv("\\b(?:boyfriends?|girlfriends?|crush(?:es|ing)? on|dating|kiss(?:ed|es|ing)|making out|hook(?:ed|ing)? up|flirt(?:s|ed|ing|y)?|in love|broke up|breakup|sleepovers?)\\b");
function screen(t) {
  t = t.replace(/[\u0130\u0131]/g, "i");
  var s = sexual.test(t), m = minor.test(t), r = romance.test(t);
  print((s ? 1 : 0) + "" + (s && m ? 1 : 0) + "" + (m && r ? 1 : 0));
}
)JS";

TEST(ChatContentScreenJsc, PatternsMatchTheEngine) {
    if (!test::JscOracle::available()) GTEST_SKIP() << "jsc is not installed (scripts/setup installs it)";
    // The same seed draws the same texts again, so a failure can be replayed with the seed its
    // message shows.
    uint64_t seed = std::getenv("VT_TEST_SEED") ? std::strtoull(std::getenv("VT_TEST_SEED"), nullptr, 10) : 7;
    std::mt19937_64 rng(seed);
    // Both ends are included, so an index into an array needs size - 1 as its upper end.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    static const char16_t* words[] = {
        u"porn", u"pornographic", u"blowjob", u"orgasmed", u"masturbating", u"erotica", u"smutty", u"have sex",
        u"nude pics", u"sex scene", u"*moans*", u"* moan\u3000*", u"*\u00a0moans\u001c*", u"15yo", u"15-y/o",
        u"9 yrs old", u"12 years-old", u"aged 9", u"ages 17", u"18 years old", u"3rd grader", u"12th-grade",
        u"teen", u"pre-teens", u"middle school", u"high-schoolers", u"my son's", u"my niece", u"dating",
        u"kissed", u"crushing on", u"hooked up", u"flirty", u"in love", u"broke up", u"sleepovers",
        u"DAT\u0130NG", u"dat\u0131ng", u"ki\u00dfed", u"ki\u1e9eing", u"have \u017fex", u"\u212aissed", u"TEEN",
        u"PORNO", u"Horny", u"lewd", u"tits", u"boobs"};
    static const char16_t* glue[] = {u" ", u"", u"_", u"1", u"x", u"\u0301", u"\u0436", u"-", u"'", u".",
                                     u"\n", u"\u00a0", u"\u2028", u"\u0085", u"\u3000", u"*", u"\u0663"};
    std::vector<std::u16string> texts;
    for (int i = 0; i < 3000; ++i) {
        std::u16string text;
        int parts = pick(1, 4);
        for (int k = 0; k < parts; ++k) {
            text += glue[pick(0, static_cast<int>(std::size(glue)) - 1)];
            text += words[pick(0, static_cast<int>(std::size(words)) - 1)];
        }
        // Closing glue gives the last word a tested right edge too.
        text += glue[pick(0, static_cast<int>(std::size(glue)) - 1)];
        texts.push_back(text);
    }

    std::string script = kScript;
    // One call a text prints one line, so answers[i] belongs to texts[i].
    for (const auto& t : texts) script += "screen(" + test::JscOracle::literal(t) + ");\n";
    const std::vector<std::string> answers = test::JscOracle::run(script);

    size_t i = 0;
    for (; i < answers.size() && i < texts.size(); ++i) {
        const std::string& line = answers[i];
        // The counts add up over texts, so a new screen for each keeps every count at 0 or 1, a
        // digit like those jsc prints.
        ChatContentScreen screen;
        screen.addText(texts[i]);
        std::string ours = std::to_string(screen.sexualMessages()) + std::to_string(screen.minorSexualMessages()) +
                           std::to_string(screen.minorRomanceMessages());
        EXPECT_EQ(ours, line) << "text " << test::JscOracle::escapeUnits(texts[i]) << " seed " << seed;
    }
    // The loop ends at the shorter list; without this check, a jsc that failed early would pass
    // unnoticed.
    EXPECT_EQ(i, texts.size()) << "jsc did not answer every text";
}

}  // namespace
}  // namespace vt
