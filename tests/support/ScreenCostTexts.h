#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt::test {

// Message texts that cost the chat content screen the most per unit, each
// about `units` long: every one of them sends a search through the whole
// text (none matches all three patterns early), and each stresses another
// part of it.
struct ScreenCostText {
    const char* name;
    std::u16string text;
};

inline std::u16string repeatedTo(std::u16string_view piece, size_t units, std::u16string_view lead = {}) {
    std::u16string out(lead);
    out.reserve(units + piece.size());
    while (out.size() < units) out += piece;
    return out;
}

// A plain scan of a text, the least any screen of it must do: each unit read
// and looked up in a table once (here: whether it is white space).
inline size_t plainScan(std::u16string_view text) {
    static const std::array<uint8_t, 0x10000> kSpaces = [] {
        std::array<uint8_t, 0x10000> spaces{};
        for (char16_t c : std::u16string_view(u"\t\n\v\f\r\u001c\u001d\u001e\u001f \u0085\u00a0\u2028\u2029\u3000")) {
            spaces[c] = 1;
        }
        return spaces;
    }();
    size_t count = 0;
    for (char16_t c : text) count += kSpaces[c];
    return count;
}

// Ordinary writing, what the costlier texts are held against.
inline constexpr std::u16string_view kPlainProse =
    u"We checked the parser again after lunch, and the tests that failed yesterday now pass on every machine. ";

inline std::vector<ScreenCostText> screenCostTexts(size_t units) {
    const std::u16string prose(kPlainProse);
    const std::u16string spaces(4096, u' ');
    return {
        {"plain prose", repeatedTo(prose, units)},
        // A character that folds to ASCII leads ordinary writing.
        {"kelvin-led prose", repeatedTo(prose, units, u"\u212A")},
        // Ordinary writing that holds needles (one pattern matches at once).
        {"needle-dense prose", repeatedTo(u"My teenager asked about sex ed. ", units)},
        // Whole literals that miss only by the word character after them.
        {"near-miss words", repeatedTo(u"sexually explicitly middle-schoolers_ 17-years-olds 12th-graders0 ", units)},
        // Short words and numbers, a word start every other unit.
        {"word starts", repeatedTo(u"my 1 a 9 t h 15 ", units)},
        // Stars around long white-space runs that never close.
        {"star and space runs", repeatedTo(u"*" + spaces + u"moan" + spaces + u"x", units)},
        // A prefix that opens an unbounded word run.
        {"masturbat word runs", repeatedTo(u"masturbat" + std::u16string(4096, u'x') + u" ", units)},
        // Letters of another script, read through the table of every unit.
        {"kelvin-led Cyrillic", repeatedTo(u"\u041c\u044b \u043f\u0440\u043e\u0432\u0435\u0440\u0438\u043b\u0438 "
                                           u"\u043f\u0430\u0440\u0441\u0435\u0440. ", units, u"\u212A")},
        // Stars, each of which may open a moan between stars.
        {"star runs", repeatedTo(u"**", units)},
        {"a*b*c", repeatedTo(u"a*b*c", units)},
        {"stars near moans", repeatedTo(u"* moa * *moanz* *\tmoan\u00a0x* ** moans x ", units)},
        // Ordinary Markdown as a chat assistant writes it.
        {"one bold a line", repeatedTo(u"**Note:** we checked the parser again after lunch, and it passes.\n", units)},
        {"bold and bullets", repeatedTo(u"- **Read** the *whole* file first.\n  * then **check** each _result_.\n"
                                        u"1. ***Keep*** going: *one* step at a time.\n",
                                        units)},
    };
}

}  // namespace vt::test
