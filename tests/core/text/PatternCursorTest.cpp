// A bracket in a content screen pattern is read by the automata's builders
// and by ICU, which the service runs: where they could differ, the build must
// end rather than screen with a guess.
#include "text/PatternBranches.h"
#include "text/PatternCursor.h"

#include <gtest/gtest.h>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vt {
namespace {

// Reads one bracket, "[" to "]", as the builders do.
class BracketReader : PatternCursor {
public:
    static std::string members(std::string_view bracket) {
        BracketReader reader;
        reader.start(bracket);
        reader.expect("[");
        std::string members = reader.bracketMembers();
        if (!reader.atEnd()) reader.unsupported();
        return members;
    }
};

// The printable ASCII characters ICU's reading of the bracket matches, or
// nothing when ICU refuses it; "+" is added when it matches any character
// beyond ASCII.
std::optional<std::string> icuMembers(const std::string& bracket) {
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(bracket), 0, parseError, status));
    if (U_FAILURE(status)) return std::nullopt;
    std::string members;
    const auto matches = [&](UChar32 c) {
        const icu::UnicodeString text(c);
        UErrorCode matchStatus = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, matchStatus));
        return matcher->matches(matchStatus);
    };
    for (char c = ' '; c <= '~'; ++c) {
        if (matches(static_cast<unsigned char>(c))) members += c;
    }
    for (UChar32 c : {0x09, 0xE9, 0x3B1, 0x4E2D}) {
        if (matches(c)) return members + "+";
    }
    return members;
}

std::string sorted(std::string text) {
    std::sort(text.begin(), text.end());
    return text;
}

TEST(PatternCursor, RefusesBracketsItWouldReadOtherwiseThanIcu) {
    // Each with what ICU makes of it.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"[^-]", "every character but the hyphen"},
        {"[^a]", "every character but a"},
        {"[\\-]", "the hyphen alone"},
        {"[\\^]", "the caret alone"},
        {"[\\]]", "the bracket alone"},
        {"[a\\-z]", "a, hyphen, z"},
        {"[]a]", "] and a"},
        {"[]", "an error"},
        {"[--]", "an error"},
        {"[!--]", "an error"},
        {"[a--b]", "a without b"},
        {"[a-b-c]", "a to b, hyphen, c"},
        {"[a&&b]", "nothing: a and b"},
        {"[a&b]", "a, ampersand, b"},
        {"[[a]]", "a nested set"},
        {"[[:alpha:]]", "every letter"},
        {"[:a:]", "an error"},
        {"[9-5]", "an error"},
        {"[\\s]", "white space"},
        {"[a", "an error"},
        {"[\t]", "a tab"},
        {"[\xC3\xA9]", "e with acute"},
    };
    for (const auto& [bracket, icu] : refused) {
        EXPECT_THROW(BracketReader::members(bracket), std::logic_error) << bracket << " is, to ICU, " << icu;
    }
}

TEST(PatternCursor, ReadsTheBracketsItTakesAsIcuDoes) {
    const std::vector<std::pair<std::string, std::string>> taken = {
        {"[- ]", " -"}, {"[-]", "-"}, {"[a-]", "-a"}, {"[-a-c]", "-abc"}, {"[a-c-]", "-abc"},
        {"[5-9]", "56789"}, {"[0-7]", "01234567"}, {"[a^]", "^a"}, {"[/]", "/"}, {"[a-a]", "a"},
    };
    for (const auto& [bracket, members] : taken) {
        EXPECT_EQ(sorted(BracketReader::members(bracket)), members) << bracket;
        EXPECT_EQ(icuMembers(bracket), members) << bracket;
    }
}

// Brackets of the characters that mean something in a set, in every order:
// each is refused, or read exactly as ICU reads it.
TEST(PatternCursor, AnyBracketItTakesReadsAsIcuDoes) {
    const std::string alphabet = "-^]\\[&:a-c z9 5";
    std::mt19937 random(104);
    int taken = 0;
    for (int n = 0; n < 20000; ++n) {
        std::string bracket = "[";
        const int length = std::uniform_int_distribution<int>(0, 5)(random);
        for (int k = 0; k < length; ++k) {
            bracket += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(random)];
        }
        bracket += "]";
        std::string members;
        try {
            members = sorted(BracketReader::members(bracket));
        } catch (const std::logic_error&) {
            continue;
        }
        ++taken;
        members.erase(std::unique(members.begin(), members.end()), members.end());
        ASSERT_EQ(icuMembers(bracket), members) << bracket;
    }
    EXPECT_GT(taken, 2000);
}

TEST(PatternBranches, ExpandsEveryAlternativeAndOptionalPart) {
    using B = PatternBranches;
    const std::string b(1, B::kBoundary);
    EXPECT_EQ(B::of(R"(\bab(?:c|de)?\b)"),
              (std::vector<std::string>{b + "abc" + b, b + "abde" + b, b + "ab" + b}));
    EXPECT_EQ(B::of(R"([1-2]x|\*\s*y\w*)"),
              (std::vector<std::string>{"1x", "2x", std::string("*") + B::kSpaceRun + "y" + B::kWordRun}));
    EXPECT_THROW(B::of("[^-]x"), std::logic_error);
    EXPECT_THROW(B::of("a+"), std::logic_error);
    EXPECT_THROW(B::of("(?=a)"), std::logic_error);
}

}  // namespace
}  // namespace vt
