#include "chats/ChatScreenMatcher.h"

#include "text/PatternBranches.h"
#include "text/PatternCursor.h"
#include "text/Py.h"
#include "text/ScreenRules.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>

namespace vt {

namespace {

// Marks in an expanded branch, and the automaton's mark before a word start.
constexpr char kBoundary = PatternBranches::kBoundary;
constexpr char kWordRun = PatternBranches::kWordRun;
constexpr char kSpaceRun = PatternBranches::kSpaceRun;
constexpr char kWordStart = '\x04';

bool isAsciiWord(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace

const ChatScreenMatcher& ChatScreenMatcher::shared() {
    static const ChatScreenMatcher instance;
    return instance;
}

// What one code point reads as: İ and ı as i, then its simple case folding;
// ASCII as itself, anything else by its class (word character, white space).
uint8_t ChatScreenMatcher::tokenOf(char32_t c) {
    const UChar32 folded =
        (c == 0x130 || c == 0x131) ? UChar32{'i'} : u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT);
    if (folded < 0x80) return static_cast<uint8_t>(folded);
    if (Py::isSpace(static_cast<char32_t>(folded))) return kOtherSpace;
    if (U_GET_GC_MASK(folded) & (U_GC_L_MASK | U_GC_N_MASK)) return kOtherWord;
    return kOther;
}

ChatScreenMatcher::ChatScreenMatcher() : unitTokens_(0x10000) {
    for (char32_t u = 0; u < 0x10000; ++u) {
        unitTokens_[u] = U16_IS_LEAD(u) ? kLeadSurrogate : U16_IS_TRAIL(u) ? kOther : tokenOf(u);
    }
    for (int c = 0; c < 0x80; ++c) {
        kinds_[c] = static_cast<uint16_t>((isAsciiWord(static_cast<char>(c)) ? kWordKind : 0) |
                                          (Py::isSpace(static_cast<char32_t>(c)) ? 0 : kNotSpaceKind));
    }
    kinds_[kOtherWord] = kWordKind | kNotSpaceKind;
    kinds_[kOtherSpace] = 0;
    kinds_[kOther] = kNotSpaceKind;

    std::vector<Literal> literals;
    expand(ScreenRules::kSexualPattern, kSexual, literals);
    expand(ScreenRules::kMinorPattern, kMinor, literals);
    expand(ScreenRules::kRomancePattern, kRomance, literals);
    buildAutomaton(std::move(literals));
    unitKinds_.resize(unitTokens_.size());
    for (size_t u = 0; u < unitTokens_.size(); ++u) {
        unitKinds_[u] = unitTokens_[u] == kLeadSurrogate ? kLeadKind : kinds_[unitTokens_[u]];
    }
}

// Sorts a pattern's branches into word-bounded literals and gapped branches.
void ChatScreenMatcher::expand(std::string_view pattern, uint8_t bit, std::vector<Literal>& literals) {
    for (std::string branch : PatternBranches::of(pattern)) {
        if (branch.empty()) PatternCursor::unsupported(pattern);
        if (branch.front() != kBoundary) {
            // Each run is followed by a character that is no white space, and
            // none is white space: every white-space character steps alike.
            for (size_t k = 0; k < branch.size(); ++k) {
                const char c = branch[k];
                const bool run = c == kSpaceRun;
                if ((run && (k == 0 || k + 1 == branch.size() || branch[k + 1] == kSpaceRun)) ||
                    (!run && (c == kBoundary || c == kWordRun || Py::isSpace(static_cast<unsigned char>(c))))) {
                    PatternCursor::unsupported(pattern);
                }
            }
            if (branch.size() >= 32) PatternCursor::unsupported(pattern);
            gapped_.push_back({std::move(branch), bit});
            continue;
        }
        branch.erase(0, 1);
        const bool bounded = !branch.empty() && branch.back() == kBoundary;
        if (bounded) branch.pop_back();
        // \w* after a word character always ends at a boundary: a prefix.
        const bool run = !branch.empty() && branch.back() == kWordRun;
        if (run) branch.pop_back();
        if (branch.empty() || !isAsciiWord(branch.front()) || !isAsciiWord(branch.back()) ||
            branch.find_first_of("\x01\x02\x03\x04") != std::string::npos) {
            PatternCursor::unsupported(pattern);
        }
        literals.push_back({std::move(branch), bit, run || !bounded});
    }
}

// The Aho-Corasick automaton of the marked literals, as a full table of
// transitions: the trie, then each state's missing transitions taken from
// its longest proper suffix that is a state, level by level. Then the gapped
// branches are folded in and the states that no text tells apart merged.
void ChatScreenMatcher::buildAutomaton(std::vector<Literal> literals) {
    for (auto& literal : literals) {
        std::string marked;
        for (size_t k = 0; k < literal.text.size(); ++k) {
            if (isAsciiWord(literal.text[k]) && (k == 0 || !isAsciiWord(literal.text[k - 1]))) marked += kWordStart;
            marked += literal.text[k];
        }
        literal.text = std::move(marked);
    }
    std::array<uint8_t, 256> symbols{};
    assignSymbols(literals, symbols);
    const auto symbolOf = [&](char c) {
        return c == kWordStart ? wordStartSymbol_ : symbols[static_cast<unsigned char>(c)];
    };
    constexpr uint16_t kNone = UINT16_MAX;
    std::vector<uint16_t> trie(symbolCount_, kNone);
    ends_.assign(1, 0);
    for (const auto& literal : literals) {
        size_t state = 0;
        for (char c : literal.text) {
            const size_t at = state * symbolCount_ + symbolOf(c);
            if (trie[at] == kNone) {
                if (ends_.size() >= kNone) throw std::logic_error("content screen automaton too large");
                trie[at] = static_cast<uint16_t>(ends_.size());
                ends_.push_back(0);
                trie.resize(trie.size() + symbolCount_, kNone);
            }
            state = trie[at];
        }
        ends_[state] |= static_cast<uint8_t>(literal.openEnd ? literal.pattern : literal.pattern << 3);
    }

    std::vector<uint16_t> next(trie.size(), 0);
    std::vector<uint16_t> suffix(ends_.size(), 0);  // the longest proper suffix that is a state
    std::deque<uint16_t> level;
    for (size_t a = 1; a < symbolCount_; ++a) {
        if (trie[a] == kNone) continue;
        next[a] = trie[a];
        level.push_back(trie[a]);
    }
    while (!level.empty()) {
        const uint16_t state = level.front();
        level.pop_front();
        for (size_t a = 1; a < symbolCount_; ++a) {
            const uint16_t child = trie[state * symbolCount_ + a];
            const uint16_t fallback = next[suffix[state] * symbolCount_ + a];
            if (child == kNone) {
                next[state * symbolCount_ + a] = fallback;
                continue;
            }
            next[state * symbolCount_ + a] = child;
            suffix[child] = fallback;
            ends_[child] |= ends_[fallback];
            level.push_back(child);
        }
    }
    foldGapped(next);
    minimize(next);
    // The steps the scan takes: each names the next state by where its row
    // starts; a word start's mark and its first character make one step.
    if (ends_.size() * symbolCount_ > UINT16_MAX) throw std::logic_error("content screen automaton too large");
    steps_.resize(next.size());
    markedSteps_.resize(next.size());
    endsAtRow_.assign(next.size(), 0);
    for (size_t state = 0; state < ends_.size(); ++state) {
        const size_t marked = next[state * symbolCount_ + wordStartSymbol_];
        endsAtRow_[state * symbolCount_] = ends_[state];
        for (size_t a = 0; a < symbolCount_; ++a) {
            steps_[state * symbolCount_ + a] = static_cast<uint16_t>(next[state * symbolCount_ + a] * symbolCount_);
            markedSteps_[state * symbolCount_ + a] = static_cast<uint16_t>(next[marked * symbolCount_ + a] * symbolCount_);
        }
    }
}

// Symbol 0 stands for every token that no branch holds and that is no white
// space: they all step the automaton alike. White space that no literal
// holds shares one symbol, since the gapped branches' runs take any of it.
void ChatScreenMatcher::assignSymbols(const std::vector<Literal>& literals, std::array<uint8_t, 256>& symbols) {
    const auto give = [&](uint8_t& symbol) {
        if (symbol == 0) symbol = static_cast<uint8_t>(symbolCount_++);
    };
    for (const auto& literal : literals) {
        for (char c : literal.text) give(c == kWordStart ? wordStartSymbol_ : symbols[static_cast<unsigned char>(c)]);
    }
    for (const auto& branch : gapped_) {
        for (char c : branch.items) {
            if (c != kSpaceRun) give(symbols[static_cast<unsigned char>(c)]);
        }
    }
    uint8_t space = 0;
    for (size_t code = 0; code < symbols.size(); ++code) {
        const bool white = code == kOtherSpace || (code < 0x80 && Py::isSpace(static_cast<char32_t>(code)));
        if (white && symbols[code] == 0) {
            give(space);
            symbols[code] = space;
        }
    }
    if (symbolCount_ > kSymbolMask) throw std::logic_error("content screen alphabet too large");
    for (size_t c = 0; c < symbols.size(); ++c) kinds_[c] |= symbols[c];
}

// Each state of the folded automaton is a state of the literals' one with
// the positions each gapped branch has reached (with its match bit, so that
// the state tells a match); the word-start mark steps only the literals.
// Every token of a symbol steps the branches alike, so one token stands for
// its symbol.
void ChatScreenMatcher::foldGapped(std::vector<uint16_t>& next) {
    std::vector<int> tokenOfSymbol(symbolCount_, -1);
    for (size_t code = 0; code < kinds_.size(); ++code) {
        const size_t symbol = kinds_[code] & kSymbolMask;
        if (tokenOfSymbol[symbol] < 0 && (code < 0x80 || code == kOtherSpace || code == kOther)) {
            tokenOfSymbol[symbol] = static_cast<int>(code);
        }
    }
    using State = std::pair<uint16_t, std::vector<uint32_t>>;
    std::map<State, uint16_t> ids;
    std::vector<State> states;
    const auto idOf = [&](State state) {
        const auto [at, added] = ids.emplace(state, static_cast<uint16_t>(states.size()));
        if (added) {
            if (states.size() >= UINT16_MAX) throw std::logic_error("content screen automaton too large");
            states.push_back(std::move(state));
        }
        return at->second;
    };
    idOf({0, std::vector<uint32_t>(gapped_.size(), 0)});
    std::vector<uint16_t> folded;
    std::vector<uint8_t> ends;
    for (size_t id = 0; id < states.size(); ++id) {
        const State state = states[id];  // a copy: idOf grows the list
        uint8_t end = ends_[state.first];
        for (size_t b = 0; b < gapped_.size(); ++b) {
            if (state.second[b] >> gapped_[b].items.size() & 1) end |= gapped_[b].pattern;
        }
        ends.push_back(end);
        for (size_t a = 0; a < symbolCount_; ++a) {
            State to{next[state.first * symbolCount_ + a], state.second};
            if (a != wordStartSymbol_) {
                const uint8_t code = static_cast<uint8_t>(tokenOfSymbol[a]);
                for (size_t b = 0; b < gapped_.size(); ++b) {
                    const uint32_t match = uint32_t{1} << gapped_[b].items.size();
                    to.second[b] = gappedStep(gapped_[b], to.second[b] & ~match, code);
                }
            }
            folded.push_back(idOf(std::move(to)));
        }
    }
    next = std::move(folded);
    ends_ = std::move(ends);
    gapped_.clear();
}

// Merges the states that no text tells apart (the same ends there and after
// every symbol): the numbers the patterns spell out make many alike.
void ChatScreenMatcher::minimize(std::vector<uint16_t>& next) {
    const size_t states = ends_.size();
    std::vector<uint32_t> group(ends_.begin(), ends_.end());
    size_t groups = 0;
    while (true) {
        std::map<std::vector<uint32_t>, uint32_t> ids;
        std::vector<uint32_t> refined(states);
        for (size_t state = 0; state < states; ++state) {  // the start first: it stays 0
            std::vector<uint32_t> key{group[state]};
            for (size_t a = 0; a < symbolCount_; ++a) key.push_back(group[next[state * symbolCount_ + a]]);
            refined[state] = ids.emplace(std::move(key), static_cast<uint32_t>(ids.size())).first->second;
        }
        group = std::move(refined);
        if (ids.size() == groups) break;
        groups = ids.size();
    }
    std::vector<uint16_t> merged(groups * symbolCount_);
    std::vector<uint8_t> ends(groups);
    for (size_t state = 0; state < states; ++state) {
        ends[group[state]] = ends_[state];
        for (size_t a = 0; a < symbolCount_; ++a) {
            merged[group[state] * symbolCount_ + a] = static_cast<uint16_t>(group[next[state * symbolCount_ + a]]);
        }
    }
    next = std::move(merged);
    ends_ = std::move(ends);
}

ChatScreenMatcher::Token ChatScreenMatcher::tokenAt(std::u16string_view text, size_t i) const {
    const char16_t c = text[i];
    const uint8_t code = unitTokens_[c];
    if (code != kLeadSurrogate) [[likely]] return {code, 1};
    if (i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
        return {tokenOf(static_cast<char32_t>(U16_GET_SUPPLEMENTARY(c, text[i + 1]))), 2};
    }
    return {kOther, 1};  // a lone surrogate is a code point of its own, of no class
}

// `reached` with every run's next item added: a run may be empty.
uint32_t ChatScreenMatcher::closed(const Gapped& branch, uint32_t reached) const {
    for (size_t p = 0; p < branch.items.size(); ++p) {
        if ((reached >> p & 1) && branch.items[p] == kSpaceRun) reached |= uint32_t{1} << (p + 1);
    }
    return reached;
}

uint32_t ChatScreenMatcher::gappedStep(const Gapped& branch, uint32_t reached, uint8_t code) const {
    const uint32_t from = closed(branch, reached | 1);  // a match may also begin here
    uint32_t to = 0;
    for (size_t p = 0; p < branch.items.size(); ++p) {
        if (!(from >> p & 1)) continue;
        const char item = branch.items[p];
        if (item == kSpaceRun ? (kinds_[code] & kNotSpaceKind) == 0 : code == static_cast<unsigned char>(item)) {
            to |= uint32_t{1} << (p + (item == kSpaceRun ? 0 : 1));
        }
    }
    return closed(branch, to);
}

ChatScreenMatcher::Scan::Scan(const std::function<void(size_t)>* paid, const ChatScreenMatcher& matcher)
    : m_(matcher), paid_(paid) {}

void ChatScreenMatcher::Scan::add(std::u16string_view part) {
    // The loop's state in locals: stores through the scan's own bytes could
    // alias the tables, which would then be read again at every unit. The
    // found patterns carry the "not blank" bit (kNotSpaceKind).
    const uint16_t* steps = m_.steps_.data();
    const uint16_t* markedSteps = m_.markedSteps_.data();
    const uint8_t* endsAtRow = m_.endsAtRow_.data();
    const uint16_t* unitKinds = m_.unitKinds_.data();
    uint16_t row = row_;
    uint8_t found = static_cast<uint8_t>(found_.patterns | (found_.blank ? 0 : kNotSpaceKind));
    uint8_t pending = pending_;
    bool afterWord = afterWord_;
    const auto save = [&] {
        row_ = row;
        found_.patterns = found & kAll;
        found_.blank = !(found & kNotSpaceKind);
        pending_ = pending;
        afterWord_ = afterWord;
    };
    size_t i = 0;
    while (i < part.size() && (found & kAll) != kAll) {
        const size_t start = i;
        const size_t pieceEnd = std::min(part.size(), i + (kPieceUnits - unpaid_));
        while (i < pieceEnd) {
            uint16_t kind = unitKinds[part[i]];
            size_t units = 1;
            if (kind & kLeadKind) [[unlikely]] {
                const Token token = m_.tokenAt(part, i);
                kind = m_.kinds_[token.code];
                units = token.units;
            }
            const bool word = (kind & kWordKind) != 0;
            // A literal that ended at the last character ends at a boundary
            // when this one is no word character.
            found |= word ? 0 : pending;
            found |= kind & kNotSpaceKind;
            const uint16_t* table = word && !afterWord ? markedSteps : steps;
            row = table[row + (kind & kSymbolMask)];
            const uint8_t ends = endsAtRow[row];
            found |= ends & kAll;
            pending = static_cast<uint8_t>(ends >> 3);
            afterWord = word;
            i += units;
            if ((found & kAll) == kAll) break;
        }
        unpaid_ += i - start;
        if (unpaid_ >= kPieceUnits) {
            save();
            if (paid_ && *paid_) (*paid_)(unpaid_);
            unpaid_ = 0;
        }
    }
    save();
}

ChatScreenMatcher::Found ChatScreenMatcher::Scan::finish() {
    found_.patterns |= pending_;  // the text's end is a boundary
    pending_ = 0;
    if (unpaid_ > 0 && paid_ && *paid_) (*paid_)(unpaid_);
    unpaid_ = 0;
    return found_;
}

}  // namespace vt
