#pragma once

#include "text/ScreenNeedles.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vt {

// A cheap test that tells, for most texts, that the content screen's sexual
// and minor patterns cannot match, so the full search runs only on
// candidates.
//
// It never misses: every match of a pattern contains one of its needles
// (ASCII literals, compared ASCII-case-insensitively), and a text holding any
// character that case-insensitive matching could equate with an ASCII literal
// in another way (the "escape" characters: ſ, K, ß, ligatures, İ ...) is a
// candidate for both patterns whatever its letters.
//
// The needles are derived from the pattern texts (ScreenNeedles). Built once
// per process; immutable and shared by all threads.
class ScreenPrefilter {
public:
    struct Verdict {
        bool sexual = false;  // the sexual pattern may match
        bool minor = false;   // the minor pattern may match
    };

    // Fastest uses the processor's vector instructions where it has them;
    // Portable is the plain loop (for tests, and machines without them).
    enum class Scan { Fastest, Portable };

    // The pre-filter of the screen's own patterns.
    static const ScreenPrefilter& shared();

    // The pre-filter of these pattern texts (see ScreenNeedles).
    ScreenPrefilter(std::string_view sexualPattern, std::string_view minorPattern);

    Verdict check(std::string_view utf8, Scan scan = Scan::Fastest) const;

    // True for the characters that send a text straight to the search.
    bool isEscape(char32_t scalar) const;

    // Bytes the vector search compares per candidate position, and per place
    // where an escape character may start.
    static constexpr int kWindow = 4;
    static constexpr int kEscapeBytes = 3;

private:
    void buildTeddyTables();
    void buildEscapeBuckets();
    uint8_t scanPortable(std::string_view utf8, size_t from) const;
    uint8_t scanVector(std::string_view utf8) const;
    uint8_t checkStart(std::string_view utf8, size_t start) const;
    bool hasEscape(std::string_view utf8, size_t from) const;
    // Whether an escape character starts at `at`, whose byte may lead one.
    bool escapeAt(std::string_view utf8, size_t at) const;

    ScreenNeedles needles_;
    // Bit per anchor window (a gram and the class of the byte after it) for
    // the vector search's candidates; a needle ending at its gram sets all 32.
    std::vector<uint64_t> windowBits_;
    // Nibble sets of the vector candidate search: [pass][window position]
    // [nibble], one bit per bucket of anchor grams, 8 buckets a pass.
    static constexpr int kTeddyPasses = 2;
    uint8_t teddyLow_[kTeddyPasses][kWindow][16] = {};
    uint8_t teddyHigh_[kTeddyPasses][kWindow][16] = {};
    // Per byte: may start the UTF-8 form of an escape character. And the
    // escapes' first bytes as nibble sets for the vector search: [place]
    // [nibble], one bit per bucket of lead bytes.
    bool escapeLead_[256] = {};
    uint8_t escapeLow_[kEscapeBytes][16] = {};
    uint8_t escapeHigh_[kEscapeBytes][16] = {};
    // The escape characters' last bytes, by the bytes before them: a bit per
    // last byte (its low six bits), for two-byte forms by the lead byte, for
    // three-byte forms by the lead's low nibble and the second byte's low six
    // bits. Four-byte forms are looked up in the sorted list.
    uint64_t escapeTails2_[32] = {};
    uint64_t escapeTails3_[16 * 64] = {};
    // Escape characters, sorted.
    std::vector<char32_t> escapes_;
};

}  // namespace vt
