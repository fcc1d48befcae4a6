#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vt {

// Finds which of the content screen's three patterns (ScreenRules) a UTF-8
// text matches, with exactly the answers of ICU's search for them compiled
// case-insensitively:
// - a run of two or more literal characters matches text whose full case
//   foldings, joined, spell the run (ß for "ss", ﬆ for "st"), beginning and
//   ending on whole characters; a single literal character (one a quantifier
//   splits off a run, or one alone) matches a character whose simple case
//   folding it is (ſ for s, K for k);
// - \w is [\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\u200c\u200d], \s \p{White_Space};
// - \b holds where the characters on both sides differ in being \w, except
//   before a grapheme extender or format character, which is never a
//   boundary; those characters are also skipped when looking back.
// Malformed UTF-8 reads as U+FFFD, one per byte.
//
// One deterministic automaton, built once from the pattern texts, reads each
// character once: its time is linear in the text whatever the text holds.
// Characters read as the class of what they may match; each state is a set
// of places in the patterns (the places a match begun anywhere may have
// reached) and whether the last character that counts for \b was a word
// character.
//
// Built once per process; immutable and shared by all threads.
class SessionScreenMatcher {
public:
    static constexpr uint8_t kSexual = 1;
    static constexpr uint8_t kMinor = 2;
    static constexpr uint8_t kRomance = 4;
    static constexpr uint8_t kAll = kSexual | kMinor | kRomance;

    static const SessionScreenMatcher& shared();

    // The patterns (kSexual, kMinor, kRomance) that match somewhere in the text.
    uint8_t find(std::string_view utf8) const;

    // The automaton's size, for the benchmark's report.
    size_t states() const { return finalFound_.size(); }
    size_t classes() const { return classCount_; }

private:
    SessionScreenMatcher();

    class Builder;

    uint8_t classOf(char32_t c) const {
        return classes_[(size_t{blocks_[c >> 8]} << 8) | (c & 0xFF)];
    }

    // Per code point, by blocks of 256: the character's class.
    std::vector<uint16_t> blocks_;
    std::vector<uint8_t> classes_;
    uint8_t asciiClasses_[128] = {};
    size_t classCount_ = 0;
    // Per state (a row of classCount_ entries) and class: the next state's row
    // start shifted left by 3, or-ed with the patterns whose matches ended just
    // before that character.
    std::vector<uint32_t> steps_;
    // Per state: the patterns whose matches end at the text's end there.
    std::vector<uint8_t> finalFound_;
    uint32_t startRow_ = 0;
};

}  // namespace vt
