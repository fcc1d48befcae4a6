/*
 * Checks a text screen that counts messages matching sexual, minor and romance patterns and turns
 * those counts into a list of flag codes. Texts go in through add(), which updates running
 * counters, and flags() derives the codes from the totals so far; the static screen() takes a
 * whole list at once. The first table test pins the counters message by message, and the later
 * ones pin the thresholds and the order of the codes. The last test runs several screens in
 * parallel to show that they do not disturb one another.
 */
#include "sessions/ContentScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vt {
namespace {

using Codes = std::vector<std::string>;

// Held as std::string so that they can stand directly in the expected Codes lists.
const std::string kMinorSexual(ContentScreen::flagMinorSexual);
const std::string kSexual(ContentScreen::flagSexual);
const std::string kMinorPersonal(ContentScreen::flagMinorPersonal);

// A minor match or a romance match alone has no counter of its own; it shows up only in
// combination with another match in the same message.
struct Counts {
    int messages;
    int sexual;
    int minorSexual;
    int minorRomance;
};

// Feeds one fresh screen, so the numbers returned are totals over the whole list and nothing
// carries over from one case to the next.
Counts countsOf(const std::vector<std::string>& texts) {
    ContentScreen screen;
    for (const auto& text : texts) screen.add(text);
    return {screen.messages(), screen.sexualMessages(), screen.minorSexualMessages(), screen.minorRomanceMessages()};
}

std::vector<std::string> repeat(const std::string& text, int times) { return std::vector<std::string>(times, text); }

// The texts are spelled out here because the other tests compare against the constants themselves
// and would not notice a changed code.
TEST(ContentScreen, FlagCodesAreTheFixedTexts) {
    EXPECT_EQ(ContentScreen::flagMinorSexual, "possible_minor_sexual_content");
    EXPECT_EQ(ContentScreen::flagSexual, "possible_sexual_content");
    EXPECT_EQ(ContentScreen::flagMinorPersonal, "possible_minor_personal_content");
}

TEST(ContentScreen, CountsEachMessageByTheRules) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        Counts expected;
    };
    // Expected numbers stand in the order messages, sexual, minorSexual, minorRomance. "teens
    // dating, having sex" gives 1, 1, 1, 1: a message raises each counter whose condition it
    // meets, but by one at most. Byte escapes are followed by a split literal, as in "\xC5\xBF"
    // "ex", because a hex escape would otherwise swallow the letter e as another digit.
    const std::vector<Case> cases = {
        {"empty and blank texts count nowhere", {"", " ", "\n\t\r\v\f", "\xC2\x85", "\xC2\xA0\xE2\x80\xA8\xE2\x80\xA9\xE3\x80\x80"}, {0, 0, 0, 0}},
        {"a zero-width space is not blank", {"\xE2\x80\x8B"}, {1, 0, 0, 0}},
        {"ordinary text counts only as a message", {"Fix the parser", "return json.dumps(x)"}, {2, 0, 0, 0}},
        {"blanks around a match are kept, counted once", {"  \n porn \t"}, {1, 1, 0, 0}},
        {"sexual only", {"they had sex"}, {1, 1, 0, 0}},
        {"minor only", {"my daughter's homework"}, {1, 0, 0, 0}},
        {"sexual and minor", {"13 yo nudes"}, {1, 1, 1, 0}},
        {"minor and romance", {"my son has a girlfriend"}, {1, 0, 0, 1}},
        {"romance without minor counts nowhere", {"my girlfriend and I broke up"}, {1, 0, 0, 0}},
        {"all three in one message", {"teens dating, having sex"}, {1, 1, 1, 1}},
        {"upper and mixed case", {"PORNOGRAPHY", "HiGh ScHoOl KiSsInG"}, {2, 1, 0, 1}},
        {"a word inside a longer word does not match", {"lewdness", "unlewd", "sextant", "teensy", "18yo", "age 18", "13th grade"}, {7, 0, 0, 0}},
        {"the moan alternative needs no boundary", {"x*moans*y", "a* \n moan\t*b"}, {2, 2, 0, 0}},
        {"ages and grades at the edges of their ranges", {"age 5", "aged 17", "1st grade", "12th-graders", "5-year-old", "17 y/o"}, {6, 0, 0, 0}},
        {"case folding beyond ASCII", {"have \xC5\xBF" "ex", "\xC5\xBF" "exting", "ma\xEF\xAC\x86urbation", "\xE2\x84\xAA" "issing my son"}, {4, 3, 0, 1}},
        {"ß stands for ss only in a run of letters, and whole", {"ki\xC3\x9F" "ed my son", "kis\xC3\x9F" "ed my son", "teen\xC3\x9F", "die Stra\xC3\x9F" "e \xC4\xB0n love"}, {4, 0, 0, 1}},
        {"invalid UTF-8 is screened, not rejected", {"porn\xFF", "\xC3(teen"}, {2, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Counts counts = countsOf(c.texts);
        EXPECT_EQ(counts.messages, c.expected.messages);
        EXPECT_EQ(counts.sexual, c.expected.sexual);
        EXPECT_EQ(counts.minorSexual, c.expected.minorSexual);
        EXPECT_EQ(counts.minorRomance, c.expected.minorRomance);
    }
}

// The threshold depends on the total, plain plus sexual. {10, 2} makes 12 messages and is flagged
// with two matches, while {11, 2} makes 13 and is not.
TEST(ContentScreen, SexualThresholdFollowsTheMessageCount) {
    struct Case {
        int plain;
        int sexual;
        bool flagged;
    };
    // Threshold: 2 up to 12 messages, 3 from 13 on.
    const std::vector<Case> cases = {
        {0, 1, false}, {0, 2, true},  {1, 1, false}, {10, 2, true}, {11, 1, false},
        {10, 3, true}, {11, 2, false}, {10, 4, true}, {87, 3, true}, {98, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.plain << " plain, " << c.sexual << " sexual");
        std::vector<std::string> texts = repeat("plain words", c.plain);
        // The matching texts come last, and they match no minor pattern, so kSexual is the only
        // code that can appear.
        for (const auto& text : repeat("porn", c.sexual)) texts.push_back(text);
        const Codes codes = ContentScreen::screen(texts);
        EXPECT_EQ(codes, c.flagged ? Codes{kSexual} : Codes{});
    }
}

TEST(ContentScreen, FlagsComeInTheirFixedOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        Codes expected;
    };
    // One minor sexual message is enough for its flag, while minor romance needs two. In the last
    // case "porn" and "teen porn" make two sexual messages out of four, which reaches that
    // threshold as well.
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"one minor sexual message stays below the sexual threshold", {"teen porn"}, {kMinorSexual}},
        {"one minor romance message yields nothing", {"my niece is dating"}, {}},
        {"two minor romance messages", {"my niece is dating", "teens in love"}, {kMinorPersonal}},
        {"all three, fed in reverse", {"teens in love", "my son broke up", "porn", "teen porn"}, {kMinorSexual, kSexual, kMinorPersonal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContentScreen::screen(c.texts), c.expected);
    }
}

// Asking for flags neither resets nor closes the screen: the first romance message still counts
// when the second arrives and lifts the total to 2.
TEST(ContentScreen, FlagsMayBeAskedAgainAfterMoreTexts) {
    ContentScreen screen;
    screen.add("teens in love");
    EXPECT_EQ(screen.flags(), Codes{});
    EXPECT_EQ(screen.flags(), Codes{});
    screen.add("my nephew is flirting");
    EXPECT_EQ(screen.flags(), Codes{kMinorPersonal});
    EXPECT_EQ(screen.minorRomanceMessages(), 2);
}

TEST(ContentScreen, ScreensRunConcurrentlyOverSharedPatterns) {
    const std::vector<std::string> texts = {"teen porn", "erotica", "my son is dating", "teens kissing", "build log"};
    const Codes expected = {kMinorSexual, kSexual, kMinorPersonal};
    // Sized before the threads start, so each thread writes its own slot and the vector never
    // reallocates under them.
    std::vector<Codes> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        // The index is captured by value because the loop goes on changing t; the other captures
        // may be references since the threads are joined before those locals end.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) results[t] = ContentScreen::screen(texts);
        });
    }
    for (auto& thread : threads) thread.join();
    for (const Codes& codes : results) EXPECT_EQ(codes, expected);
}

}  // namespace
}  // namespace vt
