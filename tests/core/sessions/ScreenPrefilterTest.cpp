// The prefilter must never hide a match from the content screen. These tests
// compare it, and the screen built on it, with plain ICU searches over texts
// generated to sit right at the edge of the patterns.
#include "sessions/ContentScreen.h"
#include "sessions/ScreenPrefilter.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vt {
namespace {

// The screen's patterns as fixed for the service, searched the plain way:
// UTF-16 text, a fresh search per text, no prefilter.
constexpr const char* kSexual =
    R"(\b(?:porn(?:o|ography|ographic)?|blowjobs?|handjobs?|cunnilingus|fellatio|orgasm(?:s|ed|ing)?|masturbat\w*|erections?|clitoris|dildos?|horny|sexting|nudes|nude (?:photos?|pics?|images?)|erotic\w*|smut(?:ty)?|lewd|tits|boobs|have sex|had sex|having sex|sex scenes?|sexual intercourse|sexually explicit)\b|\*\s*moans?\s*\*)";
constexpr const char* kMinor =
    R"(\b(?:[5-9]|1[0-7])[- ]?(?:yo|y/o|yrs? old|years?[- ]old)\b|\b(?:aged?|ages) (?:[5-9]|1[0-7])\b|\b(?:[1-9]|1[0-2])(?:st|nd|rd|th)[- ]grade(?:rs?)?\b|\b(?:underage|under-age|preteens?|pre-teens?|teenagers?|teens?|schoolgirls?|schoolboys?|middle[- ]school(?:ers?)?|high[- ]school(?:ers?)?|my (?:son|daughter|stepson|stepdaughter|niece|nephew)(?:'s)?)\b)";
constexpr const char* kRomance =
    R"(\b(?:boyfriends?|girlfriends?|crush(?:es|ing)? on|dating|kiss(?:ed|es|ing)|making out|hook(?:ed|ing)? up|flirt(?:s|ed|ing|y)?|in love|broke up|breakup|sleepovers?)\b)";

class PlainIcu {
public:
    PlainIcu() : sexual_(compile(kSexual)), minor_(compile(kMinor)), romance_(compile(kRomance)) {}

    bool sexual(const std::string& text) const { return found(*sexual_, text); }
    bool minor(const std::string& text) const { return found(*minor_, text); }
    bool romance(const std::string& text) const { return found(*romance_, text); }

private:
    static std::unique_ptr<icu::RegexPattern> compile(const char* pattern) {
        UParseError parseError{};
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(pattern), UREGEX_CASE_INSENSITIVE, parseError, status));
        EXPECT_TRUE(U_SUCCESS(status));
        return compiled;
    }

    static bool found(const icu::RegexPattern& pattern, const std::string& text) {
        const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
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
    "sexually explicit", "sexual", "sex", "*moans*", "* moan *", "*\tmoans\n*", "*moan", "moans*",
    "5yo", "9 yo", "10-yo", "17y/o", "12 y/o", "7 yrs old", "6 yr old", "13-year-old", "15 years old", "16 years-old",
    "4yo", "18 yo", "19-year-old", "age 9", "aged 12", "ages 16", "age 17", "age 4", "aged 18", "ages 10",
    "1st grade", "2nd-grade", "3rd grade", "4th grader", "10th-graders", "12th grade", "13th grade", "0th grade",
    "underage", "under-age", "preteen", "preteens", "pre-teen", "pre-teens", "teenager", "teenagers", "teen", "teens",
    "schoolgirl", "schoolgirls", "schoolboy", "schoolboys", "middle school", "middle-schooler", "middle schoolers",
    "high school", "high-schooler", "high schoolers", "my son", "my son's", "my daughter", "my daughter's",
    "my stepson", "my stepdaughter", "my niece", "my nephew", "my nephew's", "fifteen", "canteen",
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

// Characters that case folding equates with ASCII letters other than by
// ASCII case, by the letters they stand for.
struct Lookalike {
    std::string ascii;
    std::string replacement;
};
const std::vector<Lookalike> kLookalikes = {
    {"s", "\xC5\xBF"},           // ſ
    {"k", "\xE2\x84\xAA"},       // Kelvin sign
    {"st", "\xEF\xAC\x86"},      // ﬆ
    {"st", "\xEF\xAC\x85"},      // ﬅ
    {"ss", "\xC3\x9F"},          // ß
    {"ss", "\xE1\xBA\x9E"},      // ẞ
    {"fl", "\xEF\xAC\x82"},      // ﬂ
    {"ff", "\xEF\xAC\x80"},      // ﬀ
    {"i", "\xC4\xB0"},           // İ
    {"j", "\xC7\xB0"},           // ǰ
    {"h", "\xE1\xBA\x96"},       // ẖ
    {"t", "\xE1\xBA\x97"},       // ẗ
    {"y", "\xE1\xBA\x99"},       // ẙ
    {"n", "\xC5\x89"},           // ŉ
    {"e", "\xC3\xA9"},           // é: no fold to e, must not match
    {"o", "\xD0\xBE"},           // Cyrillic o
    {"a", "\xEF\xBD\x81"},       // fullwidth a
};

const std::vector<std::string> kContexts = {
    "", " ", "x", "_", "7", "1", "-", "'", "*", "\n", "\t", ".", "\xC2\xA0", "\xCC\x81" /* combining acute */,
    "\xE2\x80\x8B" /* ZWSP */, "\xC2\xAD" /* soft hyphen */, "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
    "\xFF", "\xC3", "\xE2\x84",
};

class NearMissGenerator {
public:
    explicit NearMissGenerator(uint32_t seed) : random_(seed) {}

    // Padding puts the phrases at every offset of the vector search's 32-byte
    // blocks and of the short tail after them.
    std::string text() {
        std::string out;
        const int parts = pick(1, 4);
        for (int p = 0; p < parts; ++p) {
            if (chance(50)) out += padding(pick(0, 70));
            if (chance(30)) out += kFiller[pick(0, static_cast<int>(kFiller.size()) - 1)] + " ";
            out += kContexts[pick(0, static_cast<int>(kContexts.size()) - 1)];
            out += mutate(kPhrases[pick(0, static_cast<int>(kPhrases.size()) - 1)]);
            out += kContexts[pick(0, static_cast<int>(kContexts.size()) - 1)];
        }
        return out;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::string padding(int length) {
        std::string out;
        while (static_cast<int>(out.size()) < length) out += kFiller[pick(0, static_cast<int>(kFiller.size()) - 1)] + " ";
        out.resize(static_cast<size_t>(length));
        return out;
    }
    bool chance(int percent) { return pick(1, 100) <= percent; }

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
            const Lookalike& l = kLookalikes[pick(0, static_cast<int>(kLookalikes.size()) - 1)];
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
                phrase.replace(i, 1, kSeparators[pick(0, static_cast<int>(kSeparators.size()) - 1)]);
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
std::string withoutEscapes(const std::string& text, const ScreenPrefilter& prefilter) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const Utf8::Scalar scalar = Utf8::decode(text, i);
        if (prefilter.isEscape(scalar.value)) {
            out += '\x01';
        } else {
            out.append(text, i, scalar.length);
        }
        i += scalar.length;
    }
    return out;
}

TEST(ScreenPrefilter, NeverHidesAMatchFromPlainIcu) {
    const PlainIcu icu;
    const ScreenPrefilter& prefilter = ScreenPrefilter::shared();
    NearMissGenerator generator(20240611);
    int sexualMatches = 0, minorMatches = 0, escapeOnlyMatches = 0, skipped = 0;
    for (int i = 0; i < 60000; ++i) {
        const std::string text = generator.text();
        const bool sexual = icu.sexual(text);
        const bool minor = icu.minor(text);
        const ScreenPrefilter::Verdict verdict = prefilter.check(text);
        const ScreenPrefilter::Verdict portable = prefilter.check(text, ScreenPrefilter::Scan::Portable);
        EXPECT_EQ(verdict.sexual, portable.sexual) << text;
        EXPECT_EQ(verdict.minor, portable.minor) << text;
        if (sexual) {
            EXPECT_TRUE(verdict.sexual) << "missed sexual match in: " << text;
        }
        if (minor) {
            EXPECT_TRUE(verdict.minor) << "missed minor match in: " << text;
        }
        sexualMatches += sexual;
        minorMatches += minor;
        if (sexual || minor) {
            const std::string plain = withoutEscapes(text, prefilter);
            escapeOnlyMatches += plain != text && !icu.sexual(plain) && !icu.minor(plain);
        }
        skipped += !verdict.sexual && !verdict.minor;
    }
    // The texts really sit at the edge: many match, many are let through.
    EXPECT_GT(sexualMatches, 6000);
    EXPECT_GT(minorMatches, 6000);
    EXPECT_GT(escapeOnlyMatches, 300);
    EXPECT_GT(skipped, 4000);
    std::printf("%d sexual, %d minor, %d only through escape characters, %d skipped\n", sexualMatches,
                minorMatches, escapeOnlyMatches, skipped);
}

TEST(ScreenPrefilter, ScreenCountsEqualPlainIcuCounts) {
    const PlainIcu icu;
    NearMissGenerator generator(7);
    ContentScreen screen;
    int messages = 0, sexual = 0, minorSexual = 0, minorRomance = 0;
    for (int i = 0; i < 10000; ++i) {
        const std::string text = generator.text();
        screen.add(text);
        ++messages;  // generated texts are never blank
        const bool isSexual = icu.sexual(text);
        const bool isMinor = icu.minor(text);
        sexual += isSexual;
        minorSexual += isSexual && isMinor;
        minorRomance += isMinor && icu.romance(text);
        ASSERT_EQ(screen.messages(), messages) << text;
        ASSERT_EQ(screen.sexualMessages(), sexual) << text;
        ASSERT_EQ(screen.minorSexualMessages(), minorSexual) << text;
        ASSERT_EQ(screen.minorRomanceMessages(), minorRomance) << text;
    }
    EXPECT_GT(minorRomance, 100);
}

// Every character whose full case folding differs from its simple folding,
// or whose folding reaches ASCII, must send a text straight to the search.
TEST(ScreenPrefilter, EscapeSetCoversEveryCaseFoldingRouteToAscii) {
    const ScreenPrefilter& prefilter = ScreenPrefilter::shared();
    int escapes = 0;
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
        if (U_IS_SURROGATE(c)) continue;
        UChar source[2];
        int32_t sourceLength = 0;
        U16_APPEND_UNSAFE(source, sourceLength, c);
        UChar full[8];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t fullLength = u_strFoldCase(full, 8, source, sourceLength, U_FOLD_CASE_DEFAULT, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        UChar simple[2];
        int32_t simpleLength = 0;
        U16_APPEND_UNSAFE(simple, simpleLength, u_foldCase(c, U_FOLD_CASE_DEFAULT));
        bool reachesAscii = false;
        for (int32_t k = 0; k < fullLength; ++k) reachesAscii |= full[k] < 0x80;
        const bool differs = fullLength != simpleLength || u_memcmp(full, simple, fullLength) != 0;
        if (reachesAscii || differs) {
            EXPECT_TRUE(prefilter.isEscape(static_cast<char32_t>(c))) << std::hex << c;
            ++escapes;
        }
    }
    EXPECT_GT(escapes, 100);
    EXPECT_TRUE(prefilter.isEscape(0x017F));  // ſ
    EXPECT_TRUE(prefilter.isEscape(0x212A));  // Kelvin sign
    EXPECT_FALSE(prefilter.isEscape(0x00E9));  // é
}

TEST(ScreenPrefilter, LetsOrdinaryTextThrough) {
    const ScreenPrefilter& prefilter = ScreenPrefilter::shared();
    for (const char* text : {"Fix the JSON parser and return the storage title",
                             "Der Übersetzer prüft die Länge", "for (int i = 0; i < 10; ++i) { sum += i; }"}) {
        const ScreenPrefilter::Verdict verdict = prefilter.check(text);
        EXPECT_FALSE(verdict.sexual) << text;
        EXPECT_FALSE(verdict.minor) << text;
    }
    const ScreenPrefilter::Verdict escaped = prefilter.check("stra\xC3\x9F" "e");
    EXPECT_TRUE(escaped.sexual && escaped.minor);
}

}  // namespace
}  // namespace vt
