// The prefilter must never hide a match from the content screen. These tests
// compare it, and the screen built on it, with plain ICU searches over texts
// generated to sit right at the edge of the patterns.
#include "sessions/ContentScreen.h"
#include "sessions/ScreenPrefilter.h"
#include "text/PatternBranches.h"
#include "text/ScreenRules.h"
#include "text/Utf8.h"

#include "support/ScreenNearMiss.h"

#include <gtest/gtest.h>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vt {
namespace {

// The screen's patterns searched the plain way: UTF-16 text, a fresh search
// per text, no prefilter.
class PlainIcu {
public:
    PlainIcu() : patterns_(compile) {}

    bool sexual(const std::string& text) const { return found(*patterns_.sexual, text); }
    bool minor(const std::string& text) const { return found(*patterns_.minor, text); }
    bool romance(const std::string& text) const { return found(*patterns_.romance, text); }

    static std::unique_ptr<icu::RegexPattern> compile(std::string_view pattern) {
        UParseError parseError{};
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
            UREGEX_CASE_INSENSITIVE, parseError, status));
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

private:
    ScreenRules::Patterns<std::unique_ptr<icu::RegexPattern>> patterns_;
};

// Characters that case folding equates with ASCII letters other than by
// ASCII case, by the letters they stand for.
const std::vector<test::ScreenNearMiss::Lookalike> kLookalikes = {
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
    explicit NearMissGenerator(uint32_t seed) : nearMiss_(seed, kLookalikes) {}

    // Padding puts the phrases at every offset of the vector search's 32-byte
    // blocks and of the short tail after them.
    std::string text() {
        test::ScreenNearMiss& n = nearMiss_;
        std::string out;
        const int parts = n.pick(1, 4);
        for (int p = 0; p < parts; ++p) {
            if (n.chance(50)) out += n.padding(n.pick(0, 70));
            if (n.chance(30)) out += n.any(n.filler()) + " ";
            out += n.any(kContexts);
            out += n.phrase();
            out += n.any(kContexts);
        }
        return out;
    }

private:
    test::ScreenNearMiss nearMiss_;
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

std::string utf8Of(char32_t c) {
    std::string out;
    Utf8::append(out, c);
    return out;
}

// Greek, Armenian, Vietnamese, typographic punctuation and fullwidth forms
// share their first bytes with escape characters: every escape is found
// wherever it stands among them, and no other character is taken for one,
// by both scans and at every place in the vector search's blocks.
TEST(ScreenPrefilter, TellsEscapesFromCharactersThatShareTheirBytes) {
    const ScreenPrefilter& prefilter = ScreenPrefilter::shared();
    const std::string neighbours =
        "\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 "  // Greek
        "\xD5\x80\xD5\xA1\xD5\xB5\xD5\xA5\xD6\x80\xD5\xA5\xD5\xB6 "          // Armenian
        "ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t \xE1\xBA\xA1 "                          // Vietnamese
        "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 \xEF\xBC\x8C\xEF\xBD\x81 ";  // punctuation, fullwidth
    for (const auto scan : {ScreenPrefilter::Scan::Fastest, ScreenPrefilter::Scan::Portable}) {
        const ScreenPrefilter::Verdict alone = prefilter.check(neighbours + neighbours, scan);
        ASSERT_FALSE(alone.sexual || alone.minor);
    }
    int escapes = 0;
    for (char32_t c = 0x80; c < 0x110000; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 0x10000 && c % 251 != 0)) continue;
        const bool escape = prefilter.isEscape(c);
        escapes += escape;
        const std::string text = std::string(c % 37, 'x') + " " + neighbours + utf8Of(c) + neighbours;
        for (const auto scan : {ScreenPrefilter::Scan::Fastest, ScreenPrefilter::Scan::Portable}) {
            const ScreenPrefilter::Verdict verdict = prefilter.check(text, scan);
            ASSERT_EQ(verdict.sexual, escape) << std::hex << static_cast<uint32_t>(c);
            ASSERT_EQ(verdict.minor, escape) << std::hex << static_cast<uint32_t>(c);
        }
    }
    EXPECT_GT(escapes, 100);
}

TEST(ScreenPrefilter, LetsOrdinaryTextThrough) {
    const ScreenPrefilter& prefilter = ScreenPrefilter::shared();
    for (const char* text : {"Fix the JSON parser and return the storage title",
                             "Der Übersetzer prüft die Länge", "for (int i = 0; i < 10; ++i) { sum += i; }",
                             // Words that end in a needle or hold one inside.
                             "The canteen opens at fifteen past thirteen in Essex, unisex, a sextant",
                             "Page 5 of the 2nd upgrade: 12 yards, 3 yoga mats, my sonnet"}) {
        const ScreenPrefilter::Verdict verdict = prefilter.check(text);
        EXPECT_FALSE(verdict.sexual) << text;
        EXPECT_FALSE(verdict.minor) << text;
    }
    const ScreenPrefilter::Verdict escaped = prefilter.check("stra\xC3\x9F" "e");
    EXPECT_TRUE(escaped.sexual && escaped.minor);
}

// The screen's sexual and minor pattern texts with one edit.
struct PatternEdit {
    const char* name;
    bool minor;  // the edit is in the minor pattern, else the sexual one
    const char* from;
    const char* to;
    const char* text;  // a text that the edit puts in or out
};

const std::vector<PatternEdit> kEdits = {
    {"a word added", false, "|lewd|", "|lewd|frobnicat(?:e|ion)|", "we frobnicate it"},
    {"a word with a hyphen added", false, "|nudes|", "|nudes|x-rated|", "an X-Rated cut"},
    {"words and a number range added", true, "|preteens?|", "|preteens?|tweens?|kids? aged [3-9]|",
     "for tweens"},
    {"a branch of a group added", true, "(?:st|nd|rd|th)", "(?:st|nd|rd|th|e)", "in 5e grade"},
    {"an alternative before a number added", true, "(?:aged?|ages) ", "(?:aged?|ages|at) ", "at 12 she"},
    {"a word taken out", false, "|lewd|", "|", "so lewd"},
};

std::string editedPattern(std::string_view pattern, const PatternEdit& edit) {
    std::string out(pattern);
    const size_t at = out.find(edit.from);
    if (at == std::string::npos) throw std::logic_error("the edit no longer fits the pattern");
    return out.replace(at, std::string_view(edit.from).size(), edit.to);
}

struct EditedPatterns {
    explicit EditedPatterns(const PatternEdit& edit)
        : sexual(edit.minor ? std::string(ScreenRules::kSexualPattern) : editedPattern(ScreenRules::kSexualPattern, edit)),
          minor(edit.minor ? editedPattern(ScreenRules::kMinorPattern, edit) : std::string(ScreenRules::kMinorPattern)) {}
    std::string sexual;
    std::string minor;
};

// A text each branch of the pattern stands for: \b dropped, \w* and \s* as a
// few characters of theirs or none.
std::string spelled(const std::string& branch, test::ScreenNearMiss& nearMiss) {
    static const std::vector<std::string> kWordRuns = {"", "e", "ion", "s_2"};
    static const std::vector<std::string> kSpaceRuns = {"", " ", "\t\n", "\xC2\xA0"};
    std::string out;
    for (char c : branch) {
        if (c == PatternBranches::kWordRun) {
            out += nearMiss.any(kWordRuns);
        } else if (c == PatternBranches::kSpaceRun) {
            out += nearMiss.any(kSpaceRuns);
        } else if (c != PatternBranches::kBoundary) {
            out += c;
        }
    }
    return out;
}

// An edit of a pattern text reaches the pre-filter's needles: a text that
// the edit brings in (or takes out) is let through (or skipped) by the
// pre-filter of the edited texts, as ICU's search of them says.
TEST(ScreenPrefilter, APatternEditReachesTheNeedles) {
    const ScreenPrefilter& shared = ScreenPrefilter::shared();
    for (const PatternEdit& edit : kEdits) {
        const EditedPatterns patterns(edit);
        const ScreenPrefilter prefilter(patterns.sexual, patterns.minor);
        const std::string text = edit.text;
        const bool icuFinds = PlainIcu::found(*PlainIcu::compile(edit.minor ? patterns.minor : patterns.sexual), text);
        const ScreenPrefilter::Verdict before = shared.check(text);
        for (const auto scan : {ScreenPrefilter::Scan::Fastest, ScreenPrefilter::Scan::Portable}) {
            const ScreenPrefilter::Verdict after = prefilter.check(text, scan);
            EXPECT_EQ(edit.minor ? after.minor : after.sexual, icuFinds) << edit.name;
            EXPECT_EQ(edit.minor ? after.sexual : after.minor, false) << edit.name;
        }
        EXPECT_NE(edit.minor ? before.minor : before.sexual, icuFinds) << edit.name << ": the edit changes nothing";
    }
}

// Over texts spelled from the edited patterns' own branches, near misses
// among them: whatever ICU finds, the pre-filter of the edited texts lets
// through.
TEST(ScreenPrefilter, NeverHidesAMatchOfAnEditedPattern) {
    for (const PatternEdit& edit : kEdits) {
        const EditedPatterns patterns(edit);
        const ScreenPrefilter prefilter(patterns.sexual, patterns.minor);
        const auto sexual = PlainIcu::compile(patterns.sexual);
        const auto minor = PlainIcu::compile(patterns.minor);
        // Half of the texts come from the branches the edit brought in.
        std::vector<std::string> branches = PatternBranches::of(patterns.sexual);
        for (std::string& branch : PatternBranches::of(patterns.minor)) branches.push_back(std::move(branch));
        std::vector<std::string> added;
        const std::vector<std::string> before = PatternBranches::of(edit.minor ? ScreenRules::kMinorPattern : ScreenRules::kSexualPattern);
        for (const std::string& branch : PatternBranches::of(edit.minor ? patterns.minor : patterns.sexual)) {
            if (std::find(before.begin(), before.end(), branch) == before.end()) added.push_back(branch);
        }
        test::ScreenNearMiss nearMiss(611, kLookalikes);
        int found = 0;
        for (int n = 0; n < 4000; ++n) {
            const std::string& branch = !added.empty() && nearMiss.chance(50) ? nearMiss.any(added) : nearMiss.any(branches);
            const std::string text = nearMiss.padding(nearMiss.pick(0, 40)) + nearMiss.any(kContexts) +
                                     nearMiss.mutated(spelled(branch, nearMiss)) + nearMiss.any(kContexts);
            const bool isSexual = PlainIcu::found(*sexual, text);
            const bool isMinor = PlainIcu::found(*minor, text);
            found += isSexual || isMinor;
            for (const auto scan : {ScreenPrefilter::Scan::Fastest, ScreenPrefilter::Scan::Portable}) {
                const ScreenPrefilter::Verdict verdict = prefilter.check(text, scan);
                ASSERT_TRUE(verdict.sexual || !isSexual) << edit.name << ": " << text;
                ASSERT_TRUE(verdict.minor || !isMinor) << edit.name << ": " << text;
            }
        }
        EXPECT_GT(found, 800) << edit.name;
    }
}

// A branch with no three needle characters in a row cannot be pre-filtered:
// the build ends rather than let every text through or miss its matches.
TEST(ScreenPrefilter, RefusesAPatternItCannotFilter) {
    for (const char* sexual : {R"(\b(?:lewd|xy)\b)", R"(\b(?:lewd|x\w*)\b)", R"(\*\s*m\s*\*)"}) {
        EXPECT_THROW(ScreenPrefilter(sexual, ScreenRules::kMinorPattern), std::logic_error) << sexual;
    }
}

}  // namespace
}  // namespace vt
