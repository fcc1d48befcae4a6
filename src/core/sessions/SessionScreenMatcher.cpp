/*
 * Finds which of three screen patterns occur anywhere in a UTF-8 text, in one pass and without
 * backtracking. The Builder sorts all code points into a few kinds, compiles the patterns into one
 * automaton over those kinds, makes it deterministic, and writes the result into the matcher's
 * compact tables. find() then needs one class lookup and one table step per character. The tables
 * are built once, on the first call of shared(), and are only read afterwards.
 */
#include "sessions/SessionScreenMatcher.h"

#include "text/CaseFolding.h"
#include "text/PatternCursor.h"
#include "text/ScreenRules.h"
#include "text/Utf8.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

namespace vt {

namespace {

// Builds an ICU set from its pattern text; a pattern that ICU rejects throws, so no table is built
// from a partial set.
icu::UnicodeSet propertySet(const char16_t* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet set(icu::UnicodeString(pattern), status);
    if (U_FAILURE(status)) throw std::runtime_error("cannot build a content screen character set");
    return set;
}

// What a code point is to the patterns: the properties \b, \w and \s ask
// about, and what case-insensitive literals see of it.
constexpr uint8_t kWordFlag = 1;   // \w
constexpr uint8_t kSkipFlag = 2;   // a grapheme extender or format character: \b passes over it
constexpr uint8_t kSpaceFlag = 4;  // \s

// Code points with equal Kinds cannot be told apart by the patterns, so they share one id. The
// ordering lets a Kind be a map key.
struct Kind {
    std::string full;  // its full case folding, when that is ASCII
    char simple = 0;   // its simple case folding, when that is ASCII
    char exact = 0;    // itself, when ASCII and without case
    uint8_t flags = 0;

    auto operator<=>(const Kind&) const = default;
};

// Kind ids are stored as uint8_t, so 256 is the most they can number.
constexpr size_t kMaxKinds = 256;
using Kinds = std::bitset<kMaxKinds>;

// One unit outside ASCII discards the whole folding: U+00DF folds to "ss" and is kept, while
// U+00E9 folds to itself and gives the empty string.
std::string asciiOrNothing(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) {
        if (unit >= 0x80) return {};
        out += static_cast<char>(unit);
    }
    return out;
}

}  // namespace

// Builds the automaton: the kinds of character, the patterns' automaton with
// free moves (Thompson's construction, ICU's reading of literals), then the
// deterministic one over sets of its places.
class SessionScreenMatcher::Builder : PatternCursor {
public:
    explicit Builder(SessionScreenMatcher& m) : m_(m) {}

    // The order matters: literals are compiled into sets of kinds, so the kinds must be complete
    // first; the deterministic automaton needs all three patterns' nodes and starts; the code
    // point table needs the classes.
    void build() {
        deriveKinds();
        std::vector<int> starts;
        starts.push_back(compile(ScreenRules::kSexualPattern, kSexual));
        starts.push_back(compile(ScreenRules::kMinorPattern, kMinor));
        starts.push_back(compile(ScreenRules::kRomancePattern, kRomance));
        starts_ = std::move(starts);
        determinize();
        compressClasses();
        fillCodePointTable();
    }

private:
    // Nodes refer to each other by index, not by pointer, because nodes_ grows while patterns are
    // compiled.
    struct Node {
        std::vector<int> free;        // moves without a character
        std::vector<int> atBoundary;  // moves where \b holds
        std::vector<std::pair<Kinds, int>> steps;
        uint8_t accepts = 0;
    };
    // A piece of the automaton with one way in and one way out. Pieces are joined by free moves
    // from one's out to the next one's in.
    struct Fragment {
        int in;
        int out;
    };

    // --- kinds of character -------------------------------------------------

    void deriveKinds() {
        // One entry for each code point up to U+10FFFF. Flags are combined with OR, since a
        // character can have several: U+200D is both a word character and skipped by \b.
        flags_.assign(0x110000, 0);
        const auto mark = [&](const icu::UnicodeSet& set, uint8_t flag) {
            for (int32_t r = 0; r < set.getRangeCount(); ++r) {
                for (UChar32 c = set.getRangeStart(r); c <= set.getRangeEnd(r); ++c) flags_[c] |= flag;
            }
        };
        mark(propertySet(u"[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\u200c\\u200d]"), kWordFlag);
        mark(propertySet(u"[[:Grapheme_Extend:][:Cf:]]"), kSkipFlag);
        mark(propertySet(u"[:White_Space:]"), kSpaceFlag);

        kindOfCodePoint_.assign(0x110000, 0);
        std::map<Kind, uint8_t> ids;
        const auto idOf = [&](const Kind& kind) {
            // A new kind gets the next number, which is also its index in kinds_. The size check
            // below stops a 257th kind, whose number would wrap to 0.
            const auto [at, added] = ids.emplace(kind, static_cast<uint8_t>(ids.size()));
            if (added) {
                if (kinds_.size() == kMaxKinds) throw std::logic_error("content screen alphabet too large");
                kinds_.push_back(kind);
            }
            return at->second;
        };
        // Case folding can only reach ASCII from characters touched by case
        // mapping; everything else is known by its flags alone.
        std::array<uint8_t, 8> plain{};
        // Three flags give eight combinations, so the plain kinds take ids 0 to 7, each equal to
        // its own flag value.
        for (uint8_t f = 0; f < plain.size(); ++f) plain[f] = idOf({{}, 0, 0, f});
        for (UChar32 c = 0; c < 0x110000; ++c) kindOfCodePoint_[c] = plain[flags_[c]];
        // ASCII is added because caseless characters such as digits and spaces also need kinds of
        // their own for exact comparison.
        const icu::UnicodeSet caseSensitive = propertySet(u"[[:Case_Sensitive:][\\x00-\\x7F]]");
        for (int32_t r = 0; r < caseSensitive.getRangeCount(); ++r) {
            for (UChar32 c = caseSensitive.getRangeStart(r); c <= caseSensitive.getRangeEnd(r); ++c) {
                Kind kind = kindOf(c);
                // Without any ASCII form no literal can match the character, so it keeps the plain
                // kind given above.
                if (kind.full.empty() && kind.simple == 0 && kind.exact == 0) continue;
                kindOfCodePoint_[c] = idOf(kind);
            }
        }
    }

    // Relies on flags_ being filled. "K" gets full "k", simple 'k' and no exact; "5" gets "5" in
    // all three; U+00DF gets full "ss" but no simple form, as that is not ASCII.
    Kind kindOf(UChar32 c) const {
        Kind kind;
        kind.flags = flags_[c];
        kind.full = asciiOrNothing(CaseFolding::full(static_cast<char32_t>(c)));
        const UChar32 simple = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        if (simple < 0x80) kind.simple = static_cast<char>(simple);
        if (c < 0x80 && !u_hasBinaryProperty(c, UCHAR_CASE_SENSITIVE)) kind.exact = static_cast<char>(c);
        return kind;
    }

    template <typename Test>
    Kinds kindsWhere(Test test) const {
        // Bit k answers the test for kinds_[k], so a step's set can be checked by kind id alone.
        Kinds set;
        for (size_t k = 0; k < kinds_.size(); ++k) set[k] = test(kinds_[k]);
        return set;
    }

    // --- the patterns' automaton ---------------------------------------------

    int node() {
        nodes_.emplace_back();
        return static_cast<int>(nodes_.size() - 1);
    }

    // Both nodes are made before nodes_ is indexed, since adding a node may move the vector's
    // storage.
    Fragment step(const Kinds& kinds) {
        const int in = node();
        const int out = node();
        nodes_[in].steps.push_back({kinds, out});
        return {in, out};
    }

    // A run of literal characters as ICU reads it: two or more compared as
    // full case foldings of whole characters, one alone by simple folding
    // when it has case and exactly when not.
    Fragment literal(const std::string& run) {
        // Kinds record ASCII foldings only, so a literal outside ASCII could not be matched and is
        // refused.
        for (char c : run) {
            if (static_cast<unsigned char>(c) >= 0x80) unsupported();
        }
        if (run.size() == 1) {
            const UChar32 c = static_cast<unsigned char>(run[0]);
            if (u_hasBinaryProperty(c, UCHAR_CASE_SENSITIVE)) {
                // Simple folding maps one character to one: a lone "k" matches k, K and the Kelvin
                // sign U+212A, but a lone "s" does not match U+00DF.
                const char folded = static_cast<char>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
                return step(kindsWhere([&](const Kind& k) { return k.simple == folded; }));
            }
            return step(kindsWhere([&](const Kind& k) { return k.exact == run[0]; }));
        }
        std::string folded;
        for (char c : run) folded += static_cast<char>(u_foldCase(static_cast<unsigned char>(c), U_FOLD_CASE_DEFAULT));
        // One place before each folded character and one after the last. A character moves ahead
        // by the length of its full folding: in "ss", an "s" goes from place 0 to 1 and from 1 to
        // 2, while U+00DF goes straight from 0 to 2.
        std::vector<int> at(folded.size() + 1);
        for (int& place : at) place = node();
        for (size_t p = 0; p < folded.size(); ++p) {
            // Kinds that end at the same place are gathered into one step.
            std::map<size_t, Kinds> byEnd;
            for (size_t k = 0; k < kinds_.size(); ++k) {
                const std::string& full = kinds_[k].full;
                if (!full.empty() && folded.compare(p, full.size(), full) == 0 && p + full.size() <= folded.size()) {
                    byEnd[p + full.size()].set(k);
                }
            }
            for (const auto& [end, kinds] : byEnd) nodes_[at[p]].steps.push_back({kinds, at[end]});
        }
        return {at.front(), at.back()};
    }

    Fragment bracket() {
        const std::string members = bracketMembers();
        // Case-insensitive sets are closed over case; these must stay as they are.
        for (char c : members) {
            // A member with case is refused, so comparing by exact, which is set for caseless
            // ASCII only, is enough below.
            if (u_hasBinaryProperty(static_cast<unsigned char>(c), UCHAR_CASE_SENSITIVE)) unsupported();
        }
        return step(kindsWhere([&](const Kind& k) { return k.exact != 0 && members.find(k.exact) != std::string::npos; }));
    }

    // Applies a following ? or * to the fragment and takes that character; with neither, the
    // fragment comes back unchanged.
    Fragment quantified(Fragment f) {
        if (pos_ >= text_.size()) return f;
        if (text_[pos_] == '?') {
            ++pos_;
            // A free move from in to out lets the text do without the piece.
            nodes_[f.in].free.push_back(f.out);
        } else if (text_[pos_] == '*') {
            ++pos_;
            // The loop node is both in and out, so the piece may be passed zero times, and its end
            // leads back to where another pass can begin.
            const int loop = node();
            nodes_[loop].free.push_back(f.in);
            nodes_[f.out].free.push_back(loop);
            return {loop, loop};
        }
        return f;
    }

    void append(Fragment& sequence, Fragment f) {
        nodes_[sequence.out].free.push_back(f.in);
        sequence.out = f.out;
    }

    // Only looks, without taking the character. sequence() asks after literalChar() has moved past
    // a literal, so pos_ is then at the character behind it.
    bool isQuantifier(size_t at) const { return at < text_.size() && (text_[at] == '?' || text_[at] == '*'); }

    // Without a "|" the single branch is returned as it is. Otherwise a common entry leads to the
    // branches and their ends lead to a common exit. nextIs() only looks, so the "|" is taken
    // separately.
    Fragment alternation() {
        Fragment first = sequence();
        if (!nextIs('|')) return first;
        const int in = node();
        const int out = node();
        for (Fragment branch = first;;) {
            nodes_[in].free.push_back(branch.in);
            nodes_[branch.out].free.push_back(out);
            if (!nextIs('|')) break;
            ++pos_;
            branch = sequence();
        }
        return {in, out};
    }

    // Literal characters gather into one run until anything else comes; a
    // quantified character is split off the run before it.
    Fragment sequence() {
        const int start = node();
        // in and out start as the same node, so an empty branch or group matches the empty text.
        Fragment sequence{start, start};
        std::string run;
        const auto flush = [&] {
            if (!run.empty()) append(sequence, literal(run));
            run.clear();
        };
        // "|" and ")" are left for the caller. A stray ")" at the top level thus leaves text over,
        // which compile() refuses.
        while (pos_ < text_.size() && text_[pos_] != '|' && text_[pos_] != ')') {
            const std::optional<char> c = literalChar();
            if (c && !isQuantifier(pos_)) {
                run += *c;
                continue;
            }
            // In "abc?d" the run "ab" is written first, then an optional "c", and "d" begins a new
            // run. The split also decides how foldings match: in "ss?" the two are single
            // characters, so U+00DF does not match them.
            flush();
            append(sequence, quantified(c ? literal(std::string(1, *c)) : item()));
        }
        flush();
        return sequence;
    }

    // The next pattern character, taken, when it stands for itself.
    std::optional<char> literalChar() {
        const char c = peek();
        if (c == '\\') {
            // A backslash before a letter or digit is a class or assertion and is left untaken for
            // item(); before anything else it is dropped, so "\." yields ".".
            if (pos_ + 1 >= text_.size() || std::isalnum(static_cast<unsigned char>(text_[pos_ + 1]))) {
                return std::nullopt;
            }
            pos_ += 2;
            return text_[pos_ - 1];
        }
        if (std::string_view("()[.^$*+{}?|]").find(c) != std::string_view::npos) return std::nullopt;
        ++pos_;
        return c;
    }

    // A group, a bracket, \b, \w or \s.
    Fragment item() {
        const char c = next();
        if (c == '(') {
            // Only non-capturing groups are read; any other kind of group fails here.
            expect("?:");
            const Fragment group = alternation();
            expect(")");
            return group;
        }
        if (c == '[') return bracket();
        // Pattern characters such as "." or "+" leave e at 0 and so reach unsupported() at the
        // end.
        const char e = c == '\\' ? next() : 0;
        if (e == 'b') {
            const int in = node();
            const int out = node();
            // This move takes no character and is followed by closure() only when a boundary
            // holds.
            nodes_[in].atBoundary.push_back(out);
            return {in, out};
        }
        if (e == 'w' || e == 's') {
            const uint8_t flag = e == 'w' ? kWordFlag : kSpaceFlag;
            return step(kindsWhere([&](const Kind& k) { return (k.flags & flag) != 0; }));
        }
        unsupported();
    }

    // Marks the pattern's exit with its bit, so one automaton can report the patterns separately,
    // and returns the entry node.
    int compile(std::string_view pattern, uint8_t bit) {
        start(pattern);
        const Fragment whole = alternation();
        if (!atEnd()) unsupported();
        nodes_[whole.out].accepts |= bit;
        return whole.in;
    }


    // --- the deterministic automaton ------------------------------------------

    // A state: the places reached by the last character (sorted), and whether
    // the last character that counts for \b was a word character.
    struct State {
        // Kept without their free moves, because whether \b may be passed depends on the character
        // that comes next.
        std::vector<int> places;
        bool afterWord;
        bool operator==(const State&) const = default;
    };
    // The hash depends on the order of places; they are sorted and without duplicates, so equal
    // sets hash alike.
    struct StateHash {
        size_t operator()(const State& s) const {
            size_t h = s.afterWord;
            for (int p : s.places) h = h * 1000003u + static_cast<size_t>(p);
            return h;
        }
    };

    // All nodes reachable without taking a character, with \b moves included only at a boundary.
    // The seen marks end the loops that "*" creates.
    std::vector<int> closure(const std::vector<int>& places, bool boundary) const {
        std::vector<char> seen(nodes_.size(), 0);
        std::vector<int> out;
        std::vector<int> todo(places);
        todo.insert(todo.end(), starts_.begin(), starts_.end());  // a match may begin anywhere
        while (!todo.empty()) {
            const int n = todo.back();
            todo.pop_back();
            if (seen[n]) continue;
            seen[n] = 1;
            out.push_back(n);
            for (int to : nodes_[n].free) todo.push_back(to);
            if (boundary) {
                for (int to : nodes_[n].atBoundary) todo.push_back(to);
            }
        }
        return out;
    }

    uint8_t accepts(const std::vector<int>& places) const {
        uint8_t found = 0;
        for (int n : places) found |= nodes_[n].accepts;
        return found;
    }

    // Numbers a state when it is first met and queues it for its steps; a known state only gives
    // back its number.
    uint32_t idOf(State state, std::deque<State>& todo) {
        const auto [at, added] = stateIds_.emplace(std::move(state), static_cast<uint32_t>(stateIds_.size()));
        if (added) todo.push_back(at->first);
        return at->second;
    }

    void determinize() {
        std::deque<State> todo;
        // The start state gets id 0. Before the text there is no word character, so \b holds
        // before a leading word character.
        idOf({{}, false}, todo);
        while (!todo.empty()) {
            const State state = std::move(todo.front());
            todo.pop_front();
            addSteps(state, todo);
        }
    }

    // The state's step on each kind: the places its closure reaches on it,
    // with \b decided by that kind and the state's last counted character.
    void addSteps(const State& state, std::deque<State>& todo) {
        const size_t kinds = kinds_.size();
        const uint32_t id = stateIds_.at(state);
        // States leave the queue in the order of their ids, so this resize only ever adds a row.
        kindSteps_.resize((id + 1) * kinds);
        finalFound_.resize(id + 1);
        // The text's end is no word character: a boundary after one.
        finalFound_[id] = accepts(closure(state.places, state.afterWord));
        for (const bool boundary : {false, true}) {
            const std::vector<int> reached = closure(state.places, boundary);
            // Matches complete before the character is read are reported on the step that reads
            // it, one character late. That is why finalFound_ is needed for matches that end with
            // the text.
            const uint8_t found = accepts(reached);
            std::vector<std::vector<int>> targets = targetsByKind(reached);
            for (size_t k = 0; k < kinds; ++k) {
                // A kind belongs to just one of the two passes, so its step is written once.
                if (boundaryBefore(k, state.afterWord) != boundary) continue;
                std::vector<int>& places = targets[k];
                // Several nodes may lead to the same place. Without one fixed form, equal sets
                // would become different states.
                std::sort(places.begin(), places.end());
                places.erase(std::unique(places.begin(), places.end()), places.end());
                const uint8_t flags = kinds_[k].flags;
                // A skipped character keeps the earlier answer: after "a" and the combining accent
                // U+0301, a space still meets a boundary.
                const bool afterWord = (flags & kSkipFlag) ? state.afterWord : (flags & kWordFlag) != 0;
                kindSteps_[id * kinds + k] = {idOf({std::move(places), afterWord}, todo), found};
            }
        }
    }

    // Lists may hold duplicates and are unsorted; addSteps() puts them in order.
    std::vector<std::vector<int>> targetsByKind(const std::vector<int>& places) const {
        std::vector<std::vector<int>> targets(kinds_.size());
        for (int n : places) {
            for (const auto& [set, to] : nodes_[n].steps) {
                for (size_t k = 0; k < kinds_.size(); ++k) {
                    if (set[k]) targets[k].push_back(to);
                }
            }
        }
        return targets;
    }

    // \b before a character of kind k: never before a skipped character,
    // else where it and the last counted one differ in being word characters.
    bool boundaryBefore(size_t k, bool afterWord) const {
        const uint8_t flags = kinds_[k].flags;
        return !(flags & kSkipFlag) && ((flags & kWordFlag) != 0) != afterWord;
    }

    // Kinds that every state treats alike share one class.
    void compressClasses() {
        const size_t kinds = kinds_.size();
        const size_t states = finalFound_.size();
        // The key is a kind's whole column: next state and found bits for all states. A column
        // already present returns its class, so kinds with equal columns share it.
        std::map<std::vector<std::pair<uint32_t, uint8_t>>, uint8_t> columns;
        classOfKind_.resize(kinds);
        for (size_t k = 0; k < kinds; ++k) {
            std::vector<std::pair<uint32_t, uint8_t>> column(states);
            for (size_t s = 0; s < states; ++s) column[s] = kindSteps_[s * kinds + k];
            classOfKind_[k] = columns.emplace(std::move(column), static_cast<uint8_t>(columns.size())).first->second;
        }
        const size_t classes = columns.size();
        m_.classCount_ = classes;
        m_.steps_.assign(states * classes, 0);
        for (size_t s = 0; s < states; ++s) {
            for (size_t k = 0; k < kinds; ++k) {
                const auto [to, found] = kindSteps_[s * kinds + k];
                // An entry holds the next state's row offset above three found bits. With 40
                // classes, state 5 and found 2 it is 200 << 3 | 2 = 1602, from which find() gets
                // back 2 and 200. Offsets must stay below 2^29 to fit.
                m_.steps_[s * classes + classOfKind_[k]] = (to * static_cast<uint32_t>(classes)) << 3 | found;
            }
        }
        m_.finalFound_ = finalFound_;
        // Row 0 belongs to state 0, the first one determinize() numbered.
        m_.startRow_ = 0;
    }

    void fillCodePointTable() {
        // Blocks of 256 code points with the same content are stored once. U+4E2D is entry 0x2D of
        // block 0x4E; stored block n begins at n * 256 in classes_.
        std::map<std::array<uint8_t, 256>, uint16_t> blocks;
        m_.blocks_.resize(0x110000 >> 8);
        for (size_t b = 0; b < m_.blocks_.size(); ++b) {
            std::array<uint8_t, 256> block;
            for (size_t c = 0; c < 256; ++c) block[c] = classOfKind_[kindOfCodePoint_[(b << 8) | c]];
            const auto [at, added] = blocks.emplace(block, static_cast<uint16_t>(blocks.size()));
            if (added) m_.classes_.insert(m_.classes_.end(), block.begin(), block.end());
            m_.blocks_[b] = at->second;
        }
        // A direct table for ASCII spares find() the decoding and the block lookup.
        for (size_t c = 0; c < 128; ++c) m_.asciiClasses_[c] = classOfKind_[kindOfCodePoint_[c]];
    }

    SessionScreenMatcher& m_;
    std::vector<uint8_t> flags_;
    std::vector<Kind> kinds_;
    std::vector<uint8_t> kindOfCodePoint_;
    std::vector<Node> nodes_;
    std::vector<int> starts_;
    std::unordered_map<State, uint32_t, StateHash> stateIds_;
    // Row by row: the step of state s on kind k is at s * kinds + k, as next state id and found
    // bits.
    std::vector<std::pair<uint32_t, uint8_t>> kindSteps_;
    std::vector<uint8_t> finalFound_;
    std::vector<uint8_t> classOfKind_;
};

// The static is initialised once even when several threads make the first call together; if
// building throws, the next call tries again.
const SessionScreenMatcher& SessionScreenMatcher::shared() {
    static const SessionScreenMatcher instance;
    return instance;
}

// The Builder is a temporary, so its large working tables are freed as soon as the matcher's own
// are filled.
SessionScreenMatcher::SessionScreenMatcher() { Builder(*this).build(); }

// Returns the bits of the patterns found. It changes no member, so one instance can serve several
// threads at once.
uint8_t SessionScreenMatcher::find(std::string_view utf8) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    const uint32_t* steps = steps_.data();
    uint32_t row = startRow_;
    uint32_t found = 0;
    for (size_t i = 0; i < size;) {
        uint8_t cls;
        if (bytes[i] < 0x80) [[likely]] {
            cls = asciiClasses_[bytes[i]];
            ++i;
        } else {
            const Utf8::Scalar scalar = Utf8::decode(utf8, i);
            cls = classOf(scalar.value);
            i += scalar.length;
        }
        // row is already multiplied by the class count, so adding the class gives the entry
        // directly.
        const uint32_t next = steps[row + cls];
        found |= next & kAll;
        row = next >> 3;
        // With all patterns found, the rest of the text cannot change the answer.
        if (found == kAll) return kAll;
    }
    // Dividing the offset gives the state number again, 200 / 40 = 5, whose final bits add matches
    // that end at the last character. An empty text gets those of the start state.
    return static_cast<uint8_t>(found | finalFound_[row / classCount_]);
}

}  // namespace vt
