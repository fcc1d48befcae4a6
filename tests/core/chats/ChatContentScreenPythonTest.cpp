// The chat content screen against CPython's re: the service's pattern texts
// searched in the text as the service's rules read it (İ and ı as i, then
// simple case folding; \b, \w and \s as Python has them), over generated
// texts at the edges of the patterns and every message of the real fixtures.
// One python3 process answers all cases, one line each.

#include "chats/ChatConversationSink.h"
#include "chats/ChatFile.h"
#include "chats/ChatIntake.h"
#include "chats/ChatParserSet.h"
#include "chats/ChatReadCeiling.h"
#include "chats/ChatScreenMatcher.h"
#include "support/RealFixtures.h"
#include "support/ScreenNearMiss.h"
#include "text/EcmaJson.h"
#include "text/EcmaString.h"
#include "text/EcmaValue.h"
#include "text/MemoryBudget.h"
#include "text/ScreenRules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace vt {
namespace {

namespace fs = std::filesystem;

// Reads three pattern lines, then one case a line: its parts, UTF-16LE in hex,
// apart by spaces (the text is the parts joined by "\n"). Answers per case:
// blank, then whether the sexual, minor and romance patterns match.
constexpr const char* kOracle = R"PY(
import re, sys

def fold(ch):
    if ch in '\u0130\u0131':
        return 'i'
    # Simple case folding: the full folding where it is one character, else
    # the simple lower-case mapping (what CaseFolding.txt's S lines give).
    full = ch.casefold()
    if len(full) == 1:
        return full
    lower = ch.lower()
    return lower if len(lower) == 1 else ch

with open(sys.argv[1], encoding='ascii') as source:
    lines = source.read().split('\n')[:-1]
patterns = [re.compile(p, re.IGNORECASE) for p in lines[:3]]
out = []
for line in lines[3:]:
    text = '\n'.join(bytes.fromhex(h).decode('utf-16-le', 'surrogatepass') for h in line.split(' '))
    blank = all(ch.isspace() for ch in text)
    folded = ''.join(fold(ch) for ch in text)
    out.append(('1' if blank else '0') + ''.join('1' if p.search(folded) else '0' for p in patterns))
sys.stdout.write('\n'.join(out) + '\n')
)PY";

std::string hexUnits(std::u16string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (char16_t c : text) {
        for (int shift : {4, 0, 12, 8}) hex.push_back(kDigits[(c >> shift) & 0xF]);
    }
    return hex;
}

// One text in parts, as a message's text items.
using Case = std::vector<std::u16string>;

std::vector<std::string> askPython(const std::vector<Case>& cases) {
    const fs::path stem = fs::temp_directory_path() / ("vt-screen-oracle-" + std::to_string(::getpid()));
    const fs::path script = stem.string() + ".py";
    const fs::path input = stem.string() + ".txt";
    std::ofstream(script) << kOracle;
    {
        std::ofstream lines(input, std::ios::binary);
        lines << ScreenRules::kSexualPattern << '\n' << ScreenRules::kMinorPattern << '\n'
              << ScreenRules::kRomancePattern << '\n';
        for (const Case& parts : cases) {
            for (size_t k = 0; k < parts.size(); ++k) lines << (k ? " " : "") << hexUnits(parts[k]);
            lines << '\n';
        }
    }
    std::vector<std::string> answers;
    const std::string command = "python3 '" + script.string() + "' '" + input.string() + "'";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[64];
        while (std::fgets(line, sizeof line, pipe)) answers.emplace_back(line, std::string_view(line).find('\n'));
        ::pclose(pipe);
    }
    fs::remove(script);
    fs::remove(input);
    return answers;
}

std::string ours(const Case& parts) {
    ChatScreenMatcher::Scan scan;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) scan.add(u"\n");
        scan.add(parts[k]);
    }
    const ChatScreenMatcher::Found found = scan.finish();
    std::string answer = found.blank ? "1" : "0";
    for (uint8_t bit : {ChatScreenMatcher::kSexual, ChatScreenMatcher::kMinor, ChatScreenMatcher::kRomance}) {
        answer += (found.patterns & bit) ? '1' : '0';
    }
    return answer;
}

// Every character that the rules turn into ASCII other than by ASCII case,
// and characters that look as if they might.
const std::vector<test::ScreenNearMiss::Lookalike> kLookalikes = {
    {"k", "\xE2\x84\xAA"},       // Kelvin sign folds to k
    {"s", "\xC5\xBF"},           // long s folds to s
    {"i", "\xC4\xB0"},           // İ reads as i
    {"i", "\xC4\xB1"},           // ı reads as i
    {"a", "\xE2\x84\xAB"},       // Angström sign folds to å, not a
    {"ss", "\xC3\x9F"},          // ß stays one letter
    {"ss", "\xE1\xBA\x9E"},      // ẞ folds to ß
    {"st", "\xEF\xAC\x86"},      // ﬆ has no simple folding
    {"o", "\xD0\xBE"},           // Cyrillic o
    {"e", "\xC3\xA9"},           // é
    {"t", "\xEF\xBD\x94"},       // fullwidth t
    {"1", "\xEF\xBC\x91"},       // fullwidth 1: a digit, not an ASCII one
    {"5", "\xD9\xA5"},           // Arabic-Indic five
    {"y", "\xC5\xB8"},           // Ÿ folds to ÿ
};

// What stands beside a phrase: word characters of other scripts (a letter
// outside the BMP, a Deseret capital that folds to its small letter),
// combining marks (U+0345 folds to a Greek letter, a word character),
// digits, the underscore, Python's white space and characters that are not
// (U+200B, U+FEFF, U+180E), punctuation and lone surrogates.
const std::vector<std::u16string> kGlue = {
    u"", u" ", u"x", u"_", u"7", u"1", u"-", u"'", u"*", u".", u"\n", u"\t", u"\u00a0", u"\u0301", u"\u0345",
    u"\u0436", u"\u4e2d", u"\u03a3", u"\u0915\u093f", u"\U0001D400", u"\U00010400", u"\u0663", u"\u00b2",
    u"\u200b", u"\ufeff", u"\u180e", u"\u001c", u"\u0085", u"\u2028", u"\u3000", u"\u2019", u"\U0001F600",
    u"\u00ad", u"\u200d", std::u16string(1, u'\xD83D'), std::u16string(1, u'\xDE00'), u"\u212A", u"\u017F",
    u"\u0130", u"\u0131", u"K", u"S",
};

// Python's white space, and characters that are not.
const std::vector<std::u16string> kSpaces = {u" ", u"\t", u"\n", u"\v", u"\f", u"\r", u"\u001c", u"\u001f",
                                             u"\u0085", u"\u00a0", u"\u1680", u"\u2000", u"\u200a", u"\u2028",
                                             u"\u2029", u"\u202f", u"\u205f", u"\u3000"};
const std::vector<std::u16string> kNotSpaces = {u"\u200b", u"\ufeff", u"\u180e", u"\u2060", u"_", u"x"};

class CaseMaker {
public:
    explicit CaseMaker(uint32_t seed) : n_(seed, kLookalikes) {}

    Case next() {
        if (n_.chance(3)) return {spaceRun(n_.pick(0, 8))};
        std::u16string text;
        const int parts = n_.pick(1, 6);
        for (int p = 0; p < parts; ++p) {
            text += n_.any(kGlue);
            switch (n_.pick(0, 9)) {
                case 0: text += stars(); break;
                case 1: text += EcmaString::fromUtf8(n_.padding(n_.pick(0, 30))); break;
                case 2: text += spaceRun(n_.pick(1, 6)); break;
                default: text += EcmaString::fromUtf8(n_.phrase());
            }
            text += n_.any(kGlue);
        }
        return split(text);
    }

    // Star-dense and Markdown text: emphasis, bold, bullets and rules, stars
    // between words and in runs, with moan(s) and the phrases among them.
    Case nextMarkdown() {
        static const std::vector<std::u16string> kMarks = {
            u"*", u"**", u"***", u"* ", u"** ", u" *", u"\n- ", u"\n* ", u"\n  * ", u"\n1. **", u"**:", u"_", u"__",
            u"`", u"\n---\n", u"\n\n", u"#", u"## ", u"> ", u"a*b*c", u"*\u00a0", u"\u3000*", u"*\u2028",
        };
        std::u16string text;
        const int pieces = n_.pick(1, 24);
        for (int p = 0; p < pieces; ++p) {
            switch (n_.pick(0, 9)) {
                case 0: text += stars(); break;
                case 1: text += std::u16string(static_cast<size_t>(n_.pick(1, 12)), u'*'); break;
                case 2: text += spaceRun(n_.pick(1, 4)); break;
                case 3: text += n_.any(kGlue); break;
                case 4: text += EcmaString::fromUtf8(n_.padding(n_.pick(1, 20))); break;
                case 5: text += EcmaString::fromUtf8(n_.phrase()); break;
                default: text += n_.any(kMarks);
            }
        }
        return split(text);
    }

private:
    std::u16string spaceRun(int length) {
        std::u16string run;
        for (int k = 0; k < length; ++k) run += n_.chance(90) ? n_.any(kSpaces) : n_.any(kNotSpaces);
        return run;
    }

    // Stars around moan(s), the runs between them of any length, now and then
    // broken or left open.
    std::u16string stars() {
        static const std::vector<std::u16string> kWords = {u"moan", u"moans", u"MOANS", u"Moan", u"moaning",
                                                           u"mo\u212Ans", u"moan\u017F", u"moa", u"moanss"};
        const auto run = [&] { return n_.chance(10) ? std::u16string(n_.pick(50, 3000), u' ') : spaceRun(n_.pick(0, 3)); };
        std::u16string out = n_.chance(90) ? u"*" : u"";
        out += run() + n_.any(kWords) + run();
        if (n_.chance(85)) out += u"*";
        return out;
    }

    // A message's text items: the text cut into parts now and then.
    Case split(const std::u16string& text) {
        Case parts;
        size_t from = 0;
        while (n_.chance(25) && from < text.size()) {
            const size_t at = from + static_cast<size_t>(n_.pick(0, static_cast<int>(text.size() - from)));
            parts.push_back(text.substr(from, at - from));
            from = at;
        }
        parts.push_back(text.substr(from));
        return parts;
    }

    test::ScreenNearMiss n_;
};

// Every string of a JSON value.
void collectStrings(const EcmaValue& value, std::vector<Case>& out) {
    switch (value.kind()) {
        case EcmaValue::Kind::String: out.push_back({value.asString()}); return;
        case EcmaValue::Kind::Array:
            for (const auto& element : value.asArray()) collectStrings(element, out);
            return;
        case EcmaValue::Kind::Object:
            for (const auto& [key, member] : value.members()) collectStrings(member, out);
            return;
        default: return;
    }
}

// The text of every user and assistant message the real chat exports hold,
// and every string of the real session files' records.
std::vector<Case> fixtureMessages() {
    std::vector<Case> cases;
    const auto add = [&](const ChatMessage& message) {
        Case parts;
        for (const auto& item : message.content) {
            if (item.type == ChatContentItem::Type::Text) parts.push_back(item.text);
        }
        if (!parts.empty()) cases.push_back(std::move(parts));
    };
    const ChatConversationSink sink{[&](ChatConversation&& c) {
                                        for (const auto& m : c.messages) add(m);
                                    },
                                    [](size_t) {},
                                    [&](ChatConversation&&, const ChatConversationSink::MessageFeed& feed) {
                                        feed([&](ChatMessage&& m) { add(m); });
                                    }};
    for (const auto& entry : fs::recursive_directory_iterator(test::realFixtures())) {
        if (!entry.is_regular_file()) continue;
        if (entry.path().extension() == ".jsonl") {
            std::ifstream in(entry.path(), std::ios::binary);
            for (std::string line; std::getline(in, line);) {
                if (auto value = EcmaJson::parseUtf8(line, size_t{1} << 26)) collectStrings(*value, cases);
            }
            continue;
        }
        if (entry.path().extension() != ".json") continue;
        ChatFile file;
        file.name = EcmaString::fromUtf8(entry.path().filename().string());
        file.path = entry.path();
        MemoryBudget budget(size_t{1} << 30, size_t{1} << 28);
        ChatReadCeiling ceiling;
        try {
            ChatIntake(ChatParserSet::standard()).read({file}, sink, budget, ceiling);
        } catch (const std::exception&) {
            // not a chat export (a session file's side record)
        }
    }
    return cases;
}

bool havePython() { return std::system("python3 -c 'import re' >/dev/null 2>&1") == 0; }

void expectSameAnswers(const std::vector<Case>& cases, uint32_t seed) {
    const std::vector<std::string> answers = askPython(cases);
    ASSERT_EQ(answers.size(), cases.size()) << "python3 did not answer every case";
    int differing = 0;
    for (size_t i = 0; i < cases.size() && differing < 10; ++i) {
        if (ours(cases[i]) == answers[i]) continue;
        ++differing;
        std::string parts;
        for (const auto& part : cases[i]) parts += "[" + EcmaString::toUtf8(part) + "]";
        ADD_FAILURE() << "case " << i << " (seed " << seed << "): ours " << ours(cases[i]) << ", python "
                      << answers[i] << ": " << parts;
    }
}

// VT_TEST_SEED, or the test's own seed.
uint32_t seedOr(uint32_t own) {
    const char* given = std::getenv("VT_TEST_SEED");
    return given ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10)) : own;
}

// 30,000 cases that one of CaseMaker's makers generates from `seed`.
std::vector<Case> generated(uint32_t seed, Case (CaseMaker::*make)()) {
    CaseMaker maker(seed);
    std::vector<Case> cases;
    for (int i = 0; i < 30000; ++i) cases.push_back((maker.*make)());
    return cases;
}

TEST(ChatContentScreenPython, GeneratedTextsAnswerAsCPythonsRe) {
    if (!havePython()) GTEST_SKIP() << "python3 is not installed";
    const uint32_t seed = seedOr(52);
    const std::vector<Case> cases = generated(seed, &CaseMaker::next);
    expectSameAnswers(cases, seed);
    // The cases sit at the edges: each answer comes both ways, often.
    int counts[4] = {};
    for (const auto& c : cases) {
        const std::string answer = ours(c);
        for (int k = 0; k < 4; ++k) counts[k] += answer[static_cast<size_t>(k)] == '1';
    }
    for (int k = 0; k < 4; ++k) {
        EXPECT_GT(counts[k], 300) << "answer " << k;
        EXPECT_LT(counts[k], 29700) << "answer " << k;
    }
    std::printf("%zu cases: %d blank, %d sexual, %d minor, %d romance\n", cases.size(), counts[0], counts[1],
                counts[2], counts[3]);
}

TEST(ChatContentScreenPython, StarAndMarkdownTextsAnswerAsCPythonsRe) {
    if (!havePython()) GTEST_SKIP() << "python3 is not installed";
    const uint32_t seed = seedOr(53);
    const std::vector<Case> cases = generated(seed, &CaseMaker::nextMarkdown);
    expectSameAnswers(cases, seed);
    int sexual = 0;
    for (const auto& c : cases) sexual += ours(c)[1] == '1';
    EXPECT_GT(sexual, 1000);
    EXPECT_LT(sexual, 29000);
    std::printf("%zu star and Markdown cases: %d sexual\n", cases.size(), sexual);
}

TEST(ChatContentScreenPython, RealFixtureMessagesAnswerAsCPythonsRe) {
    VT_REQUIRE_REAL_FIXTURES();
    if (!havePython()) GTEST_SKIP() << "python3 is not installed";
    const std::vector<Case> cases = fixtureMessages();
    EXPECT_GT(cases.size(), 1000u);
    expectSameAnswers(cases, 0);
    std::printf("%zu fixture messages and strings\n", cases.size());
}

}  // namespace
}  // namespace vt
