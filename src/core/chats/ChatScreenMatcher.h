#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// Finds which of the content screen's three patterns (ScreenRules) a text
// matches, under the chat screen's rules: İ and ı read as i, then simple case
// folding of every character; \b, \w and \s as Python reads them, with the
// word characters [\p{L}\p{N}_] of the folded text.
//
// An automaton that reads each character once, with no look-ahead and no
// backtracking, so its time is linear in the text whatever the text holds
// (the look-around search it stands for took hundreds of times a plain scan
// on some texts). The pattern texts are expanded once into what they stand
// for:
// - the literals of the word-bounded branches, found by one Aho-Corasick
//   automaton (its states merged where no text tells them apart). A literal
//   may only start at a word start, so the text is read with a mark before
//   each word start, and each literal holds the same marks (before its first
//   character, and before each word character in it that follows one that
//   is not); its ending boundary is checked on the character after it. A
//   branch ending in \w*\b after a word character matches wherever its
//   prefix does, so that prefix is its literal.
// - the branches with white-space runs of no bound (\*\s*moans?\s*\*),
//   folded into the same automaton: each of its states pairs a state of the
//   literals with the positions those branches have reached (a run stays at
//   its position while white space comes), so that every unit, a star too,
//   is one table step.
//
// Built once per process; immutable and shared by all threads.
class ChatScreenMatcher {
public:
    static constexpr uint8_t kSexual = 1;
    static constexpr uint8_t kMinor = 2;
    static constexpr uint8_t kRomance = 4;
    static constexpr uint8_t kAll = kSexual | kMinor | kRomance;

    struct Found {
        uint8_t patterns = 0;  // kSexual, kMinor, kRomance
        bool blank = true;     // only Python white space (or nothing)
    };

    // Units read between two calls to a scan's `paid`.
    static constexpr size_t kPieceUnits = size_t{64} << 10;

    static const ChatScreenMatcher& shared();

    // One text, read in parts as if joined (the halves of a surrogate pair
    // split between two parts read as lone surrogates).
    class Scan {
    public:
        // `paid`, when given, is told the units read, in pieces of kPieceUnits
        // as the scan goes and the rest at finish(); it may stop the scan by
        // throwing.
        explicit Scan(const std::function<void(size_t)>* paid = nullptr, const ChatScreenMatcher& matcher = shared());
        void add(std::u16string_view part);
        Found finish();

    private:
        const ChatScreenMatcher& m_;
        const std::function<void(size_t)>* paid_;
        Found found_;
        size_t unpaid_ = 0;
        uint16_t row_ = 0;     // of the automaton's state in its table
        uint8_t pending_ = 0;  // literals that ended at the last character, wanting a boundary
        bool afterWord_ = false;
    };

private:
    ChatScreenMatcher();

    // Each code point reads as one token: the ASCII character it folds to, or
    // one of these for the others.
    static constexpr uint8_t kOtherWord = 0x80;
    static constexpr uint8_t kOtherSpace = 0x81;
    static constexpr uint8_t kOther = 0x82;
    static constexpr uint8_t kLeadSurrogate = 0x83;  // in the unit table only
    // A token's kind: its automaton symbol (0 for one that no branch holds and
    // that is no white space) and these.
    static constexpr uint16_t kSymbolMask = 0x3F;
    static constexpr uint16_t kWordKind = 0x40;
    static constexpr uint16_t kNotSpaceKind = 0x80;  // also a found text's "not blank" bit
    static constexpr uint16_t kLeadKind = 0x100;     // a lead surrogate, in the unit table only
    struct Token {
        uint8_t code;
        uint8_t units;
    };
    static uint8_t tokenOf(char32_t c);
    Token tokenAt(std::u16string_view text, size_t i) const;

    struct Literal {
        std::string text;
        uint8_t pattern;
        bool openEnd;  // no word boundary needed after it
    };
    // A branch of characters and white-space runs (each a kSpaceRun item).
    struct Gapped {
        std::string items;
        uint8_t pattern;
    };
    void expand(std::string_view pattern, uint8_t bit, std::vector<Literal>& literals);
    void buildAutomaton(std::vector<Literal> literals);
    // Gives each character a branch holds a symbol, and white space one shared symbol.
    void assignSymbols(const std::vector<Literal>& literals, std::array<uint8_t, 256>& symbols);
    // The literals' automaton paired with the gapped branches' positions.
    void foldGapped(std::vector<uint16_t>& next);
    void minimize(std::vector<uint16_t>& next);
    // The positions of `branch` after `code`, from `reached` (bit p: item p is
    // next); bit items.size() is a match. Only the automaton's build steps them.
    uint32_t gappedStep(const Gapped& branch, uint32_t reached, uint8_t code) const;
    uint32_t closed(const Gapped& branch, uint32_t reached) const;

    std::vector<uint8_t> unitTokens_;         // per UTF-16 unit
    std::vector<uint16_t> unitKinds_;         // per UTF-16 unit: its token's kind, or kLeadKind
    std::array<uint16_t, 256> kinds_{};       // per token
    uint8_t wordStartSymbol_ = 0;             // the mark's
    size_t symbolCount_ = 1;
    // Per state: the patterns whose literals or gapped branches end there, in
    // the low 3 bits those that need no boundary after them, in the next 3
    // those that do.
    std::vector<uint8_t> ends_;
    // Per state (a row of symbolCount_) and symbol: where the next state's
    // row starts; the start's row is 0. The same after the word-start mark.
    std::vector<uint16_t> steps_;
    std::vector<uint16_t> markedSteps_;
    std::vector<uint8_t> endsAtRow_;  // ends_ of the state whose row starts there
    std::vector<Gapped> gapped_;      // until the automaton holds them
};

}  // namespace vt
