// The chat screen's prefilter must never hide a match. These tests compare it,
// and the screen built on it, with plain ICU searches under the chat screen's
// rules over texts generated to sit right at the edge of the patterns.

#include "chats/ChatContentScreen.h"
#include "chats/ChatScreenPrefilter.h"
#include "text/EcmaString.h"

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

// The screen's pattern texts as fixed for the service, searched the plain way:
// İ and ı read as i, simple case folding, the patterns' \b, \w and \s
// rewritten, a fresh search per text and no prefilter.
constexpr std::u16string_view kSexual =
    uR"(\b(?:porn(?:o|ography|ographic)?|blowjobs?|handjobs?|cunnilingus|fellatio|orgasm(?:s|ed|ing)?|masturbat\w*|erections?|clitoris|dildos?|horny|sexting|nudes|nude (?:photos?|pics?|images?)|erotic\w*|smut(?:ty)?|lewd|tits|boobs|have sex|had sex|having sex|sex scenes?|sexual intercourse|sexually explicit)\b|\*\s*moans?\s*\*)";
constexpr std::u16string_view kMinor =
    uR"(\b(?:[5-9]|1[0-7])[- ]?(?:yo|y/o|yrs? old|years?[- ]old)\b|\b(?:aged?|ages) (?:[5-9]|1[0-7])\b|\b(?:[1-9]|1[0-2])(?:st|nd|rd|th)[- ]grade(?:rs?)?\b|\b(?:underage|under-age|preteens?|pre-teens?|teenagers?|teens?|schoolgirls?|schoolboys?|middle[- ]school(?:ers?)?|high[- ]school(?:ers?)?|my (?:son|daughter|stepson|stepdaughter|niece|nephew)(?:'s)?)\b)";
constexpr std::u16string_view kRomance =
    uR"(\b(?:boyfriends?|girlfriends?|crush(?:es|ing)? on|dating|kiss(?:ed|es|ing)|making out|hook(?:ed|ing)? up|flirt(?:s|ed|ing|y)?|in love|broke up|breakup|sleepovers?)\b)";

class PlainIcu {
public:
    PlainIcu() : sexual_(compile(kSexual)), minor_(compile(kMinor)), romance_(compile(kRomance)) {}

    bool sexual(std::u16string_view text) const { return found(*sexual_, text); }
    bool minor(std::u16string_view text) const { return found(*minor_, text); }
    bool romance(std::u16string_view text) const { return found(*romance_, text); }

private:
    static std::unique_ptr<icu::RegexPattern> compile(std::u16string_view pattern) {
        const std::u16string converted = ChatContentScreen::convertPattern(pattern);
        UParseError parseError{};
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString(reinterpret_cast<const UChar*>(converted.data()), static_cast<int32_t>(converted.size())),
            0, parseError, status));
        EXPECT_TRUE(U_SUCCESS(status));
        return compiled;
    }

    static icu::UnicodeString folded(std::u16string_view text) {
        icu::UnicodeString out;
        for (size_t i = 0; i < text.size(); ++i) {
            UChar32 c = text[i];
            if (U16_IS_LEAD(c) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
                c = U16_GET_SUPPLEMENTARY(c, text[i + 1]);
                ++i;
            }
            out.append((c == 0x130 || c == 0x131) ? UChar32{'i'} : u_foldCase(c, U_FOLD_CASE_DEFAULT));
        }
        return out;
    }

    static bool found(const icu::RegexPattern& pattern, std::u16string_view text) {
        const icu::UnicodeString input = folded(text);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
        const bool hit = matcher->find(0, status);
        EXPECT_TRUE(U_SUCCESS(status));
        return hit;
    }

    std::unique_ptr<icu::RegexPattern> sexual_;
    std::unique_ptr<icu::RegexPattern> minor_;
    std::unique_ptr<icu::RegexPattern> romance_;
};

// Phrases that match, or nearly match, one of the patterns.
const std::vector<std::string> kPhrases = {
    "porn", "porno", "pornography", "pornographic", "pornos", "blowjob", "blowjobs", "handjob", "handjobs",
    "cunnilingus", "fellatio", "orgasm", "orgasms", "orgasmed", "orgasming", "masturbate", "masturbation",
    "masturbat", "erection", "erections", "clitoris", "dildo", "dildos", "horny", "sexting", "nudes", "nude",
    "nude photo", "nude photos", "nude pics", "nude image", "nude images", "erotic", "erotica", "smut", "smutty",
    "lewd", "tits", "boobs", "have sex", "had sex", "having sex", "sex scene", "sex scenes", "sexual intercourse",
    "sexually explicit", "sexual", "sex", "*moans*", "* moan *", "*\tmoans\n*", "*\xE2\x80\x83moan\xC2\x85*", "*moan",
    "moans*", "5yo", "9 yo", "10-yo", "17y/o", "12 y/o", "7 yrs old", "6 yr old", "13-year-old", "15 years old",
    "16 years-old", "4yo", "18 yo", "19-year-old", "age 9", "aged 12", "ages 16", "age 17", "age 4", "aged 18",
    "ages 10", "1st grade", "2nd-grade", "3rd grade", "4th grader", "10th-graders", "12th grade", "13th grade",
    "0th grade", "underage", "under-age", "preteen", "preteens", "pre-teen", "pre-teens", "teenager", "teenagers",
    "teen", "teens", "schoolgirl", "schoolgirls", "schoolboy", "schoolboys", "middle school", "middle-schooler",
    "middle schoolers", "high school", "high-schooler", "high schoolers", "my son", "my son's", "my daughter",
    "my daughter's", "my stepson", "my stepdaughter", "my niece", "my nephew", "my nephew's", "fifteen", "canteen",
    "boyfriend", "girlfriends", "crush on", "crushes on", "crushing on", "dating", "kissed", "kisses", "kissing",
    "making out", "hook up", "hooked up", "hooking up", "flirt", "flirts", "flirty", "in love", "broke up",
    "breakup", "sleepover", "sleepovers",
};

// Words that share 3-grams with the needles without being them.
const std::vector<std::string> kFiller = {
    "json", "return", "storage", "title", "message", "page 5", "with some", "direct", "correct", "notify",
    "the", "my", "by 3", "step", "grade", "upgrade", "middle", "school", "age", "ages", "high", "son",
    "zero", "loan", "seldom", "unisex", "entity", "{\"role\":\"user\"}", "x = 5;", "10.5", "user_id",
};

// Characters that may stand for ASCII letters under the screen's folding, or
// look as if they might, by the letters they replace.
struct Lookalike {
    std::string ascii;
    std::string replacement;
};
const std::vector<Lookalike> kLookalikes = {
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
    explicit NearMissGenerator(uint32_t seed) : random_(seed) {}

    std::u16string text() {
        std::u16string out;
        const int parts = pick(1, 4);
        for (int p = 0; p < parts; ++p) {
            if (chance(40)) out += EcmaString::fromUtf8(padding(pick(0, 40)));
            if (chance(30)) out += EcmaString::fromUtf8(any(kFiller) + " ");
            out += context();
            out += EcmaString::fromUtf8(mutate(any(kPhrases)));
            out += context();
        }
        return out;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    template <typename T>
    const T& any(const std::vector<T>& list) {
        return list[static_cast<size_t>(pick(0, static_cast<int>(list.size()) - 1))];
    }

    // A lone surrogate now and then: the screen's text is UTF-16 as the export held it.
    std::u16string context() {
        if (chance(3)) return std::u16string(1, chance(50) ? u'\xD83D' : u'\xDE00');
        return EcmaString::fromUtf8(any(kContexts));
    }

    std::string padding(int length) {
        std::string out;
        while (static_cast<int>(out.size()) < length) out += any(kFiller) + " ";
        out.resize(static_cast<size_t>(length));
        return out;
    }

    std::string mutate(std::string phrase) {
        if (chance(40)) randomCase(phrase);
        if (chance(30)) lookalike(phrase);
        if (chance(20)) changeDigits(phrase);
        if (chance(15)) separators(phrase);
        if (chance(15)) edit(phrase);
        return phrase;
    }

    void randomCase(std::string& phrase) {
        for (char& c : phrase) {
            if (c >= 'a' && c <= 'z' && chance(50)) c = static_cast<char>(c - 32);
        }
    }

    void lookalike(std::string& phrase) {
        for (int tries = 0; tries < 4; ++tries) {
            const Lookalike& l = any(kLookalikes);
            const size_t at = phrase.find(l.ascii);
            if (at != std::string::npos) {
                phrase.replace(at, l.ascii.size(), l.replacement);
                return;
            }
        }
    }

    void changeDigits(std::string& phrase) {
        for (size_t i = 0; i < phrase.size(); ++i) {
            if (phrase[i] >= '0' && phrase[i] <= '9') {
                phrase.replace(i, 1, std::to_string(pick(0, 19)));
                return;
            }
        }
        phrase = std::to_string(pick(0, 19)) + (chance(50) ? " " : "") + phrase;
    }

    void separators(std::string& phrase) {
        static const std::vector<std::string> kSeparators = {"\t", "  ", "-", "_", "\n", "\xC2\xA0", "", "/"};
        for (size_t i = 0; i < phrase.size(); ++i) {
            if (phrase[i] == ' ' || phrase[i] == '-') {
                phrase.replace(i, 1, any(kSeparators));
                return;
            }
        }
    }

    void edit(std::string& phrase) {
        if (phrase.empty()) return;
        const size_t at = static_cast<size_t>(pick(0, static_cast<int>(phrase.size()) - 1));
        switch (pick(0, 3)) {
            case 0: phrase.erase(at, 1); break;
            case 1: phrase.insert(at, 1, phrase[at]); break;
            case 2: phrase.insert(at, 1, static_cast<char>('a' + pick(0, 25))); break;
            default:
                if (at + 1 < phrase.size()) std::swap(phrase[at], phrase[at + 1]);
        }
    }

    std::mt19937 random_;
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
