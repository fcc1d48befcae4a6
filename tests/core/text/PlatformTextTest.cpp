/*
 * Pins trimming, blank detection and character counting to literal inputs, where a scalar outside
 * a whitespace set has to survive and a joined sequence has to count as one character.
 */
#include "text/PlatformText.h"

#include <gtest/gtest.h>

namespace PlatformText = vt::PlatformText;

TEST(PlatformText, TrimsWithTheTwoWhitespaceSets) {
    EXPECT_EQ(PlatformText::trimWhitespace("\t\u00A0\u3000 a b \u2009"), "a b");
    EXPECT_EQ(PlatformText::trimWhitespace("\n a \r"), "\n a \r");  // line breaks are not in the first set
    EXPECT_EQ(PlatformText::trimWhitespaceAndNewlines("\n\u000B\u000C\r\u0085\u2028\u2029 a \t"), "a");
    // Information separators are Python whitespace but not platform whitespace.
    EXPECT_EQ(PlatformText::trimWhitespaceAndNewlines("\x1c" "a\x1f"), "\x1c" "a\x1f");
    // U+200B and U+180E look blank yet belong to neither set, so they stay and also stop the trim.
    EXPECT_EQ(PlatformText::trimWhitespaceAndNewlines("\u200Ba\u180E"), "\u200Ba\u180E");
    EXPECT_TRUE(PlatformText::isBlank(""));
    EXPECT_TRUE(PlatformText::isBlank(" \n\t\u3000\u2029"));
    EXPECT_FALSE(PlatformText::isBlank(" \u200B "));
}

TEST(PlatformText, CountsUserPerceivedCharacters) {
    EXPECT_EQ(PlatformText::characterCount(""), 0u);
    EXPECT_EQ(PlatformText::characterCount("abc"), 3u);
    EXPECT_EQ(PlatformText::characterCount("e\u0301"), 1u);
    EXPECT_EQ(PlatformText::characterCount("\r\n"), 1u);
    // Nine scalars make two characters: four people with three joiners between them, then two
    // regional indicators forming one flag.
    EXPECT_EQ(PlatformText::characterCount("👩‍👩‍👧‍👦🇫🇷"), 2u);
    EXPECT_EQ(PlatformText::characterPrefix("e\u0301xyz", 2), "e\u0301x");
    // A limit past the end returns the whole text.
    EXPECT_EQ(PlatformText::characterPrefix("ab", 5), "ab");
    EXPECT_EQ(PlatformText::characterPrefix("ab", 0), "");
    EXPECT_EQ(PlatformText::characterPrefix("🇫🇷🇩🇪", 1), "🇫🇷");
}
