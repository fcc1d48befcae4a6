#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vt {

// The literals that every match of the content screen's sexual and minor
// patterns (ScreenRules) contains, derived from the pattern texts themselves,
// and an index that finds them by a 3-gram of character classes, for the
// session pre-filter's scan of UTF-8 text.
//
// Each branch of a pattern (PatternBranches) gives its longest run of needle
// characters, with the word bounds the characters around the run promise;
// needles that another one, perhaps with a bound let go, already finds in
// every text are dropped. Letting a bound go or dropping a needle only ever
// lets more texts through, so the set never misses a match.
//
// A needle is matched ASCII-case-insensitively, in place, over any code units;
// what else may stand for its letters (the escape characters) is the
// pre-filter's own business.
class ScreenNeedles {
public:
    // Which patterns a needle belongs to.
    static constexpr uint8_t kSexual = 1;
    static constexpr uint8_t kMinor = 2;

    // Where a pattern puts a word boundary at the needle's edge: no ASCII word
    // character ([A-Za-z0-9_]) may stand right before it (kStart) or right
    // after it (kEnd). An ASCII word character stays one under every case rule
    // the screens use, so it rules the boundary out; a non-ASCII neighbour is
    // always let through.
    static constexpr uint8_t kStart = 1;
    static constexpr uint8_t kEnd = 2;

    // A literal in lower case; '#' stands for any ASCII digit. The anchor is
    // where a scan looks for it, put where it is rare in ordinary prose and
    // code so that few positions need a full comparison: a vector search
    // compares the 3-gram there and the character after it.
    struct Needle {
        std::string text;
        uint8_t anchor = 0;
        uint8_t patterns = 0;
        uint8_t bounds = 0;

        bool operator==(const Needle&) const = default;
    };

    // The needles of the screen's own patterns.
    ScreenNeedles();
    // The needles of these pattern texts; a pattern that has a branch without
    // three needle characters in a row cannot be pre-filtered and ends the
    // build (PatternCursor::unsupported).
    ScreenNeedles(std::string_view sexualPattern, std::string_view minorPattern);

    std::span<const Needle> all() const { return needles_; }


    // Needle characters fall into 30 classes (26 letters without case, one
    // shared by all digits, space, hyphen, slash); everything else is class 0,
    // which no needle contains. Three classes of 5 bits make a 15-bit gram.
    static constexpr uint8_t kDigitClass = 27;
    static constexpr unsigned kGramBits = 15;
    static constexpr unsigned kGramMask = (1u << kGramBits) - 1;
    static constexpr std::array<uint8_t, 256> kClasses = [] {
        std::array<uint8_t, 256> classes{};
        for (int c = 'a'; c <= 'z'; ++c) {
            classes[c] = static_cast<uint8_t>(c - 'a' + 1);
            classes[c - 'a' + 'A'] = static_cast<uint8_t>(c - 'a' + 1);
        }
        for (int c = '0'; c <= '9'; ++c) classes[c] = kDigitClass;
        classes[' '] = 28;
        classes['-'] = 29;
        classes['/'] = 30;
        return classes;
    }();

    // The class of a needle character ('#' is the digit class).
    static uint8_t needleClass(char c);
    // The gram of three needle characters.
    static uint16_t gramOf(std::string_view three);

    // Per 15-bit gram: non-zero when it anchors a needle.
    const uint8_t* anchorGrams() const { return anchorGrams_.data(); }

    // The patterns of the needles anchored at `gram`, which ends at `gramEnd`
    // in `text`, that stand there in full within their bounds.
    template <typename Char>
    uint8_t verifyAt(std::basic_string_view<Char> text, size_t gramEnd, uint16_t gram) const;

private:
    static constexpr bool isAsciiWord(char32_t c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    static constexpr char32_t lowerAscii(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
    template <typename Char>
    static constexpr char32_t unit(Char c) {
        return static_cast<char32_t>(static_cast<std::make_unsigned_t<Char>>(c));
    }

    void index();

    std::vector<Needle> needles_;
    // Per gram: 0, or 1 + its slot when it anchors needles.
    std::vector<uint8_t> anchorGrams_;
    // (anchor gram, needle index), sorted by gram; slot k holds the entries
    // from slots_[k] to slots_[k + 1].
    std::vector<std::pair<uint16_t, uint16_t>> anchors_;
    std::vector<uint16_t> slots_;
};

template <typename Char>
uint8_t ScreenNeedles::verifyAt(std::basic_string_view<Char> text, size_t gramEnd, uint16_t gram) const {
    uint8_t found = 0;
    const size_t anchorStart = gramEnd - 3;
    const size_t slot = anchorGrams_[gram] - size_t{1};
    for (size_t a = slots_[slot]; a < slots_[slot + 1]; ++a) {
        const Needle& needle = needles_[anchors_[a].second];
        const size_t anchor = needle.anchor;
        if (anchorStart < anchor) continue;
        const size_t start = anchorStart - anchor;
        const size_t end = start + needle.text.size();
        if (end > text.size()) continue;
        if ((needle.bounds & kStart) && start > 0 && isAsciiWord(unit(text[start - 1]))) continue;
        if ((needle.bounds & kEnd) && end < text.size() && isAsciiWord(unit(text[end]))) continue;
        bool same = true;
        for (size_t k = 0; k < needle.text.size() && same; ++k) {
            const char32_t c = unit(text[start + k]);
            same = needle.text[k] == '#' ? (c >= '0' && c <= '9') : lowerAscii(c) == unit(needle.text[k]);
        }
        if (same) found |= needle.patterns;
    }
    return found;
}

}  // namespace vt
