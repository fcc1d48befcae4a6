#include "text/ScreenNeedles.h"

#include "text/PatternBranches.h"
#include "text/PatternCursor.h"
#include "text/ScreenRules.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

namespace vt {

namespace {

using Needle = ScreenNeedles::Needle;

constexpr uint8_t kStart = ScreenNeedles::kStart;
constexpr uint8_t kEnd = ScreenNeedles::kEnd;

// A needle is found three characters at a time.
constexpr size_t kShortestNeedle = 3;

// A pattern character as a needle character: letters lower-cased, any digit
// as '#', space, hyphen and slash as themselves; 0 for anything else.
char needleChar(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || c == ' ' || c == '-' || c == '/') return c;
    if (c >= '0' && c <= '9') return '#';
    return 0;
}

bool isWordNeedleChar(char c) { return (c >= 'a' && c <= 'z') || c == '#'; }

bool isAsciiWord(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether, in every match of a branch, the character just outside the
// pattern character at `edge` (before it when `step` is -1, after it when +1)
// is no ASCII word character: a \b beside a word character, or a literal that
// is ASCII and no word character, with white-space runs between (which hold
// no word character when they hold anything). The branch's own ends promise
// nothing: a match may begin or end beside anything.
bool noWordBeside(std::string_view branch, size_t edge, int step) {
    const char inside = branch[edge];
    for (size_t k = edge + static_cast<size_t>(step); k < branch.size(); k += static_cast<size_t>(step)) {
        const char c = branch[k];
        if (c == PatternBranches::kSpaceRun) continue;
        if (c == PatternBranches::kBoundary) return isWordNeedleChar(needleChar(inside));
        return c != PatternBranches::kWordRun && static_cast<unsigned char>(c) < 0x80 && !isAsciiWord(c);
    }
    return false;
}

// The first of the branch's longest runs of needle characters, as a needle.
Needle branchNeedle(std::string_view branch, uint8_t pattern, std::string_view patternText) {
    size_t best = 0;
    size_t bestLength = 0;
    for (size_t begin = 0; begin < branch.size();) {
        size_t end = begin;
        while (end < branch.size() && needleChar(branch[end]) != 0) ++end;
        if (end - begin > bestLength) {
            best = begin;
            bestLength = end - begin;
        }
        begin = std::max(end, begin + 1);
    }
    if (bestLength < kShortestNeedle) PatternCursor::unsupported(patternText);
    Needle needle;
    for (size_t k = best; k < best + bestLength; ++k) needle.text += needleChar(branch[k]);
    needle.patterns = pattern;
    if (noWordBeside(branch, best, -1)) needle.bounds |= kStart;
    if (noWordBeside(branch, best + bestLength - 1, +1)) needle.bounds |= kEnd;
    return needle;
}

// Whether every place where `b` stands within its bounds is one where `a`
// stands within its own, for `b`'s patterns at least.
bool covers(const Needle& a, const Needle& b) {
    if ((b.patterns & ~a.patterns) != 0 || a.text.size() > b.text.size()) return false;
    for (size_t at = 0; at + a.text.size() <= b.text.size(); ++at) {
        if (b.text.compare(at, a.text.size(), a.text) != 0) continue;
        const size_t end = at + a.text.size();
        const bool startHolds =
            !(a.bounds & kStart) || (at == 0 ? (b.bounds & kStart) != 0 : !isWordNeedleChar(b.text[at - 1]));
        const bool endHolds =
            !(a.bounds & kEnd) || (end == b.text.size() ? (b.bounds & kEnd) != 0 : !isWordNeedleChar(b.text[end]));
        if (startHolds && endHolds) return true;
    }
    return false;
}

// Whether `longer` is `shorter` with more characters after it (an inflected
// form: "porno" of "porn"), or with digits before it (a longer number: "1#yo"
// of "#yo"). Another beginning makes another word ("canteen" is no "teen"),
// so no bound is let go for one.
bool extends(const Needle& shorter, const Needle& longer, uint8_t bound) {
    const size_t extra = longer.text.size() - shorter.text.size();
    if (bound == kEnd) return longer.text.starts_with(shorter.text);
    return longer.text.ends_with(shorter.text) && longer.text.find_first_not_of('#') >= extra;
}

// Takes `needle` into a kept one when one finds it already, the same text
// with the same bounds takes its patterns, or one that it extends would find
// it with that bound let go.
bool absorbed(std::vector<Needle>& kept, const Needle& needle) {
    for (Needle& k : kept) {
        if (k.text == needle.text && k.bounds == needle.bounds) {
            k.patterns |= needle.patterns;
            return true;
        }
        if (covers(k, needle)) return true;
    }
    for (const uint8_t bound : {kEnd, kStart}) {
        for (Needle& k : kept) {
            if (!(k.bounds & bound) || !extends(k, needle, bound)) continue;
            Needle looser = k;
            looser.bounds &= static_cast<uint8_t>(~bound);
            if (covers(looser, needle)) {
                k = std::move(looser);
                return true;
            }
        }
    }
    return false;
}

// Roughly how many of 1,000 characters of session text (English prose, code,
// JSON) fall in each needle class: 0 unused, the letters a to z, digits,
// space, hyphen, slash.
constexpr std::array<unsigned, 31> kClassShare = {
    0,  65, 12, 25, 33, 100, 18, 16, 40, 57, 2, 6, 33, 20, 57, 62, 16,
    1,  50, 52, 75, 23, 8,   16, 3,  16, 1,  40, 150, 6, 5,
};
constexpr double kAnyShare = 1000;

// A needle's window at an anchor: the classes of the 3-gram there and of the
// character after it, 0 (any character) past the needle's end.
using Window = std::array<uint8_t, 4>;

Window windowAt(const std::string& text, size_t at) {
    Window window{};
    for (size_t j = 0; j < window.size() && at + j < text.size(); ++j) {
        window[j] = ScreenNeedles::needleClass(text[at + j]);
    }
    return window;
}

double windowCost(const Window& window) {
    double cost = 1;
    for (uint8_t cls : window) cost *= cls == 0 ? kAnyShare : kClassShare[cls];
    return cost;
}

// A window another needle uses is taken when it costs at most this many
// times the rarest: each distinct window loosens the vector search's nibble
// sets, so fewer of them let fewer positions through.
constexpr double kSharedWindowFactor = 8;

// Each needle's anchor: its rarest window by those shares, or the rarest of
// the windows already chosen for others that is nearly as rare.
void chooseAnchors(std::vector<Needle>& needles) {
    std::vector<Window> chosen;
    for (Needle& needle : needles) {
        const size_t anchors = needle.text.size() - kShortestNeedle + 1;
        size_t rarest = 0;
        for (size_t at = 1; at < anchors; ++at) {
            if (windowCost(windowAt(needle.text, at)) < windowCost(windowAt(needle.text, rarest))) rarest = at;
        }
        const double bound = kSharedWindowFactor * windowCost(windowAt(needle.text, rarest));
        std::optional<size_t> shared;
        for (size_t at = 0; at < anchors; ++at) {
            const Window window = windowAt(needle.text, at);
            if (windowCost(window) > bound || std::find(chosen.begin(), chosen.end(), window) == chosen.end()) continue;
            if (!shared || windowCost(window) < windowCost(windowAt(needle.text, *shared))) shared = at;
        }
        needle.anchor = static_cast<uint8_t>(shared.value_or(rarest));
        if (!shared) chosen.push_back(windowAt(needle.text, rarest));
    }
}

std::vector<Needle> derive(std::string_view sexualPattern, std::string_view minorPattern) {
    std::vector<Needle> all;
    for (const auto& [text, bit] : {std::pair{sexualPattern, ScreenNeedles::kSexual}, std::pair{minorPattern, ScreenNeedles::kMinor}}) {
        for (const std::string& branch : PatternBranches::of(text)) all.push_back(branchNeedle(branch, bit, text));
    }
    // Shorter needles first, so that they are the ones kept.
    std::stable_sort(all.begin(), all.end(), [](const Needle& a, const Needle& b) { return a.text.size() < b.text.size(); });
    std::vector<Needle> kept;
    for (const Needle& needle : all) {
        if (!absorbed(kept, needle)) kept.push_back(needle);
    }
    chooseAnchors(kept);
    return kept;
}

}  // namespace

uint8_t ScreenNeedles::needleClass(char c) {
    return c == '#' ? kDigitClass : kClasses[static_cast<unsigned char>(c)];
}

uint16_t ScreenNeedles::gramOf(std::string_view three) {
    unsigned gram = 0;
    for (char c : three) {
        const unsigned cls = needleClass(c);
        if (cls == 0) throw std::logic_error("needle character outside the scanned classes");
        gram = ((gram << 5) | cls) & kGramMask;
    }
    return static_cast<uint16_t>(gram);
}

ScreenNeedles::ScreenNeedles() : ScreenNeedles(ScreenRules::kSexualPattern, ScreenRules::kMinorPattern) {}

ScreenNeedles::ScreenNeedles(std::string_view sexualPattern, std::string_view minorPattern)
    : needles_(derive(sexualPattern, minorPattern)), anchorGrams_(size_t{1} << kGramBits, 0) {
    index();
}

// The needles by the gram at their anchor.
void ScreenNeedles::index() {
    if (needles_.size() > UINT16_MAX) throw std::logic_error("too many content screen needles");
    for (size_t i = 0; i < needles_.size(); ++i) {
        const Needle& needle = needles_[i];
        anchors_.emplace_back(gramOf(std::string_view(needle.text).substr(needle.anchor, 3)), static_cast<uint16_t>(i));
    }
    std::sort(anchors_.begin(), anchors_.end());
    for (size_t a = 0; a < anchors_.size(); ++a) {
        if (a == 0 || anchors_[a].first != anchors_[a - 1].first) {
            slots_.push_back(static_cast<uint16_t>(a));
            if (slots_.size() > UINT8_MAX) throw std::logic_error("too many content screen needle anchors");
            anchorGrams_[anchors_[a].first] = static_cast<uint8_t>(slots_.size());
        }
    }
    slots_.push_back(static_cast<uint16_t>(anchors_.size()));
}

}  // namespace vt
