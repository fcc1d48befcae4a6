// The prefilter must never hide a match from the content screen. These tests
// compare it, and the screen built on it, with plain ICU searches over texts
// generated to sit right at the edge of the patterns.
#include "sessions/ContentScreen.h"
#include "sessions/ScreenPrefilter.h"
#include "text/ScreenRules.h"
#include "text/Utf8.h"

#include "support/ScreenNearMiss.h"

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

// The screen's patterns searched the plain way: UTF-16 text, a fresh search
// per text, no prefilter.
class PlainIcu {
public:
    PlainIcu() : patterns_(compile) {}

    bool sexual(const std::string& text) const { return found(*patterns_.sexual, text); }
    bool minor(const std::string& text) const { return found(*patterns_.minor, text); }
    bool romance(const std::string& text) const { return found(*patterns_.romance, text); }

private:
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
