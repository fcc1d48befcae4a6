#pragma once

#include "text/ScreenNeedles.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vt {

// A cheap test that tells, for most message texts, that the chat content
// screen's sexual and minor patterns cannot match, so the slow
// regular-expression search runs only on candidates.
//
// It never misses, under the chat screen's own rules (İ and ı read as i, then
// simple case folding, then word boundaries over [\p{L}\p{N}_]): every match of
// a pattern contains one of its needles (ASCII literals, compared
// ASCII-case-insensitively), and a text holding any character that those rules
// turn into ASCII (the "escape" characters: ſ, K, İ, ı ...) is a candidate for
// both patterns whatever its letters. A needle that starts (ends) at a word
// boundary of its pattern is skipped where an ASCII word character stands
// right before (after) it: that character stays an ASCII word character after
// folding, so the boundary cannot hold. A non-ASCII neighbour is always let
// through.
//
// Built once per process; immutable and shared by all threads.
class ChatScreenPrefilter {
public:
    struct Verdict {
        bool sexual = false;  // the sexual pattern may match
        bool minor = false;   // the minor pattern may match
    };

    static const ChatScreenPrefilter& shared();

    Verdict check(std::u16string_view text) const;

    // True for the characters that send a text straight to the search.
    bool isEscape(char32_t scalar) const;

private:
    ChatScreenPrefilter();

    bool isEscapeAt(std::u16string_view text, size_t i) const;

    ScreenNeedles needles_;
    // One bit per UTF-16 code unit that is an escape character by itself or
    // leads the surrogate pair of one.
    std::vector<uint64_t> unitEscapes_;
    // Escape characters, sorted.
    std::vector<char32_t> escapes_;
};

}  // namespace vt
