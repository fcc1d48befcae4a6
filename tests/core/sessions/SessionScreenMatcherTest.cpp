#include "sessions/SessionScreenMatcher.h"

#include "support/IcuScreenPatterns.h"
#include "support/RealFixtures.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace vt {
namespace {

using M = SessionScreenMatcher;

std::string utf8(char32_t c) {
    std::string out;
    Utf8::append(out, c);
    return out;
}

std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// Compares the automaton with the ICU patterns on each text; reports the first
// few differences.
class Differential {
public:
    void check(const std::string& text) {
        ++texts_;
        const uint8_t expected = icu_.find(text);
        const uint8_t actual = M::shared().find(text);
        if (expected != actual && ++differences_ <= 10) {
            ADD_FAILURE() << "\"" << printable(text) << "\": ICU " << int{expected} << ", automaton " << int{actual};
        }
        found_ |= expected;
    }
    size_t texts() const { return texts_; }
    size_t differences() const { return differences_; }
    uint8_t found() const { return found_; }

private:
    test::IcuScreenPatterns icu_;
    size_t texts_ = 0;
    size_t differences_ = 0;
    uint8_t found_ = 0;
};

// The written word of each branch of the patterns, and near misses of them.
const std::vector<std::string> kWords = {
    "porn", "porno", "pornography", "pornographic", "blowjob", "blowjobs", "handjobs", "cunnilingus", "fellatio",
    "orgasm", "orgasms", "orgasmed", "orgasming", "masturbat", "masturbation", "erection", "erections",
    "clitoris", "dildo", "dildos", "horny", "sexting", "nudes", "nude photo", "nude pics", "nude images",
    "erotic", "erotica", "smut", "smutty", "lewd", "tits", "boobs", "have sex", "had sex", "having sex",
    "sex scene", "sex scenes", "sexual intercourse", "sexually explicit", "*moan*", "* moans *", "*moans",
    "5yo", "12 y/o", "17 yrs old", "9-year-old", "13 years old", "16yr old", "10 years-old", "age 5", "aged 17",
    "ages 12", "age 18", "1st grade", "12th-graders", "3rd grader", "2nd grade", "13th grade", "underage",
    "under-age", "preteen", "pre-teens", "teenager", "teenagers", "teens", "teen", "schoolgirl", "schoolboys",
    "middle school", "middle-schoolers", "high school", "high-schoolers", "my son", "my daughter's",
    "my stepdaughter", "my niece's", "my nephew", "boyfriend", "girlfriends", "crush on", "crushing on",
    "crushes on", "dating", "kissed", "kisses", "kissing", "kiss", "making out", "hooked up", "hook up",
    "hooking up", "flirt", "flirty", "flirting", "flirts", "in love", "broke up", "breakup", "sleepover",
    "sleepovers", "sextant", "teensy", "lewdness", "tit", "essex", "canteen", "staff", "offer", "first", "fish",
};

// Characters with case foldings, word, space and format properties that the
// patterns' literals, \b, \w and \s meet.
const std::vector<std::string> kPieces = {
    " ", " ", " ", "-", "/", "'", "*", "_", ".", "\t", "\n", "1", "7", "0", "x", "s", "K", "I",
    "\xC3\x9F",          // ß
    "\xE1\xBA\x9E",      // ẞ
    "\xC4\xB0",          // İ
    "\xC4\xB1",          // ı
    "\xE2\x84\xAA",      // K (Kelvin)
    "\xC5\xBF",          // ſ
    "\xEF\xAC\x80",      // ﬀ
    "\xEF\xAC\x81",      // ﬁ
    "\xEF\xAC\x82",      // ﬂ
    "\xEF\xAC\x83",      // ﬃ
    "\xEF\xAC\x84",      // ﬄ
    "\xEF\xAC\x85",      // ﬅ
    "\xEF\xAC\x86",      // ﬆ
    "\xCF\x82",          // ς
    "\xCE\xA3",          // Σ
    "\xCC\x81",          // combining acute
    "\xCC\x87",          // combining dot above
    "\xE2\x80\x8B",      // zero-width space (format)
    "\xE2\x80\x8D",      // zero-width joiner
    "\xC2\xAD",          // soft hyphen (format)
    "\xC2\xA0",          // no-break space
    "\xE2\x80\xA8",      // line separator
    "\xE3\x80\x80",      // ideographic space
    "\xC2\x85",          // next line
    "\xD9\xA3",          // Arabic-Indic three
    "\xE2\x80\xBF",      // undertie (connector punctuation)
    "\xC3\xA9",          // é
    "\xC5\x89",          // ŉ
    "\xC7\xB0",          // ǰ
    "\xEF\xBC\xB3",      // fullwidth S
    "\xF0\x9F\x98\x80",  // an emoji
    "\xF3\xA0\x84\x80",  // variation selector 17 (extender beyond the BMP)
    "\xF0\x9D\x90\x92",  // mathematical bold S
    "\xFF",              // malformed
    "\xC3",              // a lead byte alone
};

// Spellings that case folding makes equal to ASCII letters.
const std::vector<std::pair<std::string, std::string>> kFoldings = {
    {"ss", "\xC3\x9F"}, {"ss", "\xE1\xBA\x9E"}, {"s", "\xC5\xBF"}, {"k", "\xE2\x84\xAA"}, {"ff", "\xEF\xAC\x80"},
    {"fi", "\xEF\xAC\x81"}, {"fl", "\xEF\xAC\x82"}, {"ffi", "\xEF\xAC\x83"}, {"ffl", "\xEF\xAC\x84"},
    {"st", "\xEF\xAC\x85"}, {"st", "\xEF\xAC\x86"}, {"i", "\xC4\xB0"}, {"i", "\xC4\xB1"}, {"s", "\xCF\x82"},
};

class TextMaker {
public:
    explicit TextMaker(uint32_t seed) : random_(seed) {}

    std::string text() {
        std::string out;
        for (int n = pick(1, 8); n > 0; --n) out += pick(0, 2) == 0 ? piece() : word();
        return out;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::string piece() { return kPieces[static_cast<size_t>(pick(0, static_cast<int>(kPieces.size()) - 1))]; }

    std::string word() {
        std::string w = kWords[static_cast<size_t>(pick(0, static_cast<int>(kWords.size()) - 1))];
        switch (pick(0, 5)) {
        case 0: w.erase(static_cast<size_t>(pick(0, static_cast<int>(w.size()) - 1)), 1); break;
        case 1: w.insert(static_cast<size_t>(pick(0, static_cast<int>(w.size()))), piece()); break;
        default: break;
        }
        for (char& c : w) {
            if (pick(0, 3) == 0) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        for (int tries = pick(0, 3); tries > 0; --tries) {
            const auto& [ascii, other] = kFoldings[static_cast<size_t>(pick(0, static_cast<int>(kFoldings.size()) - 1))];
            std::string lower = w;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const size_t at = lower.find(ascii);
            if (at != std::string::npos) w.replace(at, ascii.size(), other);
        }
        return w;
    }

    std::mt19937 random_;
};

TEST(SessionScreenMatcher, AnswersAsTheIcuPatternsOnChosenTexts) {
    struct Case {
        const char* text;
        uint8_t expected;
    };
    // Each shows one rule of ICU's reading of the patterns.
    const std::vector<Case> cases = {
        {"die Stra\xC3\x9F" "e", 0},
        {"ki\xC3\x9F" "ed", M::kRomance},                      // ß for the "ss" of a run
        {"kis\xC3\x9F" "ed", 0},                               // ß straddling the run's end
        {"ki\xC3\x9F", 0},
        {"ma\xEF\xAC\x86urbation", M::kSexual},                // ﬆ inside a run
        {"blowjob\xC5\xBF", M::kSexual},                       // ſ for a lone s by simple folding
        {"teen\xC3\x9F", 0},                                   // ß is no lone s
        {"\xE2\x84\xAA" "issed", M::kRomance},                 // Kelvin sign for k
        {"\xC4\xB0n love", 0},                                 // İ folds to i and a dot
        {"\xC4\xB1n love", 0},                                 // ı folds to itself
        {"lewd\xCC\x81", 0},                                   // a combining mark is a word character
        {"\xCC\x81lewd", M::kSexual},                          // ... and is skipped looking back
        {"x\xCC\x81lewd", 0},
        {"lewd\xE2\x80\x8B", 0},                               // no boundary before a format character
        {"erotic\xE2\x80\x8B", 0},
        {"lewd\xE2\x80\x8B ", 0},
        {"lewd\xE2\x80\x8D", 0},                               // ZWJ: a word character and a format one
        {"eroticism!", M::kSexual},
        {"*\xC2\xA0moan\xE2\x80\xA8*", M::kSexual},            // \s beyond ASCII
        {"*\xE2\x80\x8Bmoan*", 0},                             // a format character is no \s
        {"teens\xE2\x80\xBF", 0},                              // connector punctuation is \w
        {"teens\xD9\xA3", 0},
        {"my son's \xCF\x83\xCF\x82 dating", M::kMinor | M::kRomance},
        {"13\xE2\x80\x91yo", 0},                               // a non-ASCII hyphen is no [- ]
        {"\xFF" "lewd\xFF", M::kSexual},                       // malformed bytes are no word characters
        {"\xF3\xA0\x84\x80lewd", M::kSexual},
    };
    test::IcuScreenPatterns icu;
    for (const Case& c : cases) {
        EXPECT_EQ(icu.find(c.text), c.expected) << "ICU on " << printable(c.text);
        EXPECT_EQ(M::shared().find(c.text), c.expected) << printable(c.text);
    }
}

TEST(SessionScreenMatcher, AnswersAsTheIcuPatternsOnGeneratedTexts) {
    Differential differential;
    TextMaker maker(20261218);
    for (int n = 0; n < 60000; ++n) differential.check(maker.text());
    EXPECT_EQ(differential.differences(), 0u) << "of " << differential.texts();
    EXPECT_EQ(differential.found(), M::kAll);  // the generator reaches every pattern
}

// Every code point in the places where a literal, \b, \w or \s reads it.
TEST(SessionScreenMatcher, AnswersAsTheIcuPatternsForEveryCodePointAroundTheWords) {
    const std::vector<std::pair<std::string, std::string>> contexts = {
        {"", "lewd"}, {"lewd", ""}, {"lewd", "!"}, {"ki", "ed"}, {"kis", "ing"}, {"blowjob", ""},
        {"erotic", ""}, {"*", "moan*"}, {"13", "yo"}, {"teen", ""}, {"a", "teen"},
    };
    Differential differential;
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const bool everywhere = c < 0x10000 || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASE_SENSITIVE) ||
                                u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND) ||
                                u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR;
        if (!everywhere && c % 97 != 0) continue;
        const std::string middle = utf8(c);
        for (const auto& [before, after] : contexts) differential.check(before + middle + after);
    }
    EXPECT_EQ(differential.differences(), 0u) << "of " << differential.texts();
}

// Each line of the real session and export files, and each of its JSON
// string bodies (escapes left as they are).
TEST(SessionScreenMatcher, AnswersAsTheIcuPatternsOnRealFiles) {
    VT_REQUIRE_REAL_FIXTURES();
    Differential differential;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test::realFixtures())) {
        if (!entry.is_regular_file()) continue;
        const auto extension = entry.path().extension();
        if (extension != ".jsonl" && extension != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            differential.check(line);
            std::istringstream quoted(line);
            std::string body;
            while (std::getline(quoted, body, '"')) differential.check(body);
        }
    }
    EXPECT_GT(differential.texts(), 1000u);
    EXPECT_EQ(differential.differences(), 0u) << "of " << differential.texts();
}

}  // namespace
}  // namespace vt
