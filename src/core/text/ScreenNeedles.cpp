#include "text/ScreenNeedles.h"

#include <algorithm>
#include <stdexcept>

namespace vt {

namespace {

constexpr uint8_t kSexual = ScreenNeedles::kSexual;
constexpr uint8_t kMinor = ScreenNeedles::kMinor;
constexpr uint8_t kStart = ScreenNeedles::kStart;
constexpr uint8_t kEnd = ScreenNeedles::kEnd;

// Derived from the pattern texts in ScreenRules; change them together.
constexpr ScreenNeedles::Needle kNeedles[] = {
    // sexual: every alternative begins after \b, or after a literal space
    // (have/had/having sex), or after '*' or white space (\*\s*moans?\s*\*).
    {"porn", 1, kSexual, kStart},  // porn, porno, pornography, pornographic
    {"blowjob", 3, kSexual, kStart},
    {"handjob", 3, kSexual, kStart},
    {"cunnilingus", 0, kSexual, kStart | kEnd},
    {"fellatio", 0, kSexual, kStart | kEnd},
    {"orgasm", 2, kSexual, kStart},  // orgasm, orgasms, orgasmed, orgasming
    {"masturbat", 5, kSexual, kStart},  // masturbat\w*
    {"erection", 0, kSexual, kStart},
    {"clitoris", 0, kSexual, kStart | kEnd},
    {"dildo", 1, kSexual, kStart},
    {"horny", 1, kSexual, kStart | kEnd},
    {"sext", 0, kSexual, kStart},  // sexting
    {"sexu", 0, kSexual, kStart},  // sexual intercourse, sexually explicit
    {"sex", 0, kSexual, kStart | kEnd},  // have/had/having sex, sex scene(s)
    {"nude", 0, kSexual, kStart},  // nudes, nude photo(s)/pic(s)/image(s)
    {"erotic", 0, kSexual, kStart},  // erotic\w*
    {"smut", 0, kSexual, kStart},  // smut, smutty
    {"lewd", 0, kSexual, kStart | kEnd},
    {"tits", 0, kSexual, kStart | kEnd},
    {"boobs", 1, kSexual, kStart | kEnd},
    {"moan", 0, kSexual, kStart},  // moan, moans, after '*' or white space

    // minor, (?:[5-9]|1[0-7])[- ]?(?:yo|y/o|yrs? old|years?[- ]old): the last
    // digit of the age, an optional hyphen or space, then the unit. The digit
    // may follow a '1', so it has no start bound.
    {"#yo", 0, kMinor, kEnd},
    {"#-yo", 0, kMinor, kEnd},
    {"# yo", 0, kMinor, kEnd},
    {"#y/o", 0, kMinor, kEnd},
    {"#-y/o", 0, kMinor, kEnd},
    {"# y/o", 0, kMinor, kEnd},
    {"#yr", 0, kMinor, 0},
    {"#-yr", 0, kMinor, 0},
    {"# yr", 0, kMinor, 0},
    {"#year", 0, kMinor, 0},
    {"#-year", 0, kMinor, 0},
    {"# year", 0, kMinor, 0},
    // (?:aged?|ages) (?:[5-9]|1[0-7])
    {"age #", 1, kMinor, kStart},
    {"aged #", 2, kMinor, kStart},
    {"ages #", 1, kMinor, kStart},
    // (?:[1-9]|1[0-2])(?:st|nd|rd|th)[- ]grade(?:rs?)?
    {"#st grade", 0, kMinor, 0},
    {"#nd grade", 0, kMinor, 0},
    {"#rd grade", 0, kMinor, 0},
    {"#th grade", 0, kMinor, 0},
    {"#st-grade", 0, kMinor, 0},
    {"#nd-grade", 0, kMinor, 0},
    {"#rd-grade", 0, kMinor, 0},
    {"#th-grade", 0, kMinor, 0},
    // The listed words, each after \b.
    {"underage", 2, kMinor, kStart | kEnd},
    {"under-age", 3, kMinor, kStart | kEnd},
    {"preteen", 2, kMinor, kStart},  // preteen(s)
    {"teen", 0, kMinor, kStart},  // pre-teen(s), teenager(s), teen(s)
    {"schoolgirl", 3, kMinor, kStart},
    {"schoolboy", 3, kMinor, kStart},
    {"middle school", 1, kMinor, kStart},
    {"middle-school", 1, kMinor, kStart},
    {"high school", 2, kMinor, kStart},
    {"high-school", 2, kMinor, kStart},
    {"my son", 2, kMinor, kStart | kEnd},  // then \b or 's
    {"my daughter", 3, kMinor, kStart | kEnd},
    {"my stepson", 6, kMinor, kStart | kEnd},
    {"my stepdaughter", 4, kMinor, kStart | kEnd},
    {"my niece", 3, kMinor, kStart | kEnd},
    {"my nephew", 3, kMinor, kStart | kEnd},
};

}  // namespace

std::span<const ScreenNeedles::Needle> ScreenNeedles::all() { return kNeedles; }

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

ScreenNeedles::ScreenNeedles() : anchorGrams_(size_t{1} << kGramBits, 0) {
    for (size_t i = 0; i < std::size(kNeedles); ++i) {
        const Needle& needle = kNeedles[i];
        const size_t at = needle.anchor;
        if (at + 3 > needle.text.size()) throw std::logic_error("needle anchor out of range");
        anchors_.emplace_back(gramOf(needle.text.substr(at, 3)), static_cast<uint16_t>(i));
    }
    std::sort(anchors_.begin(), anchors_.end());
    for (size_t a = 0; a < anchors_.size(); ++a) {
        if (a == 0 || anchors_[a].first != anchors_[a - 1].first) {
            slots_.push_back(static_cast<uint16_t>(a));
            anchorGrams_[anchors_[a].first] = static_cast<uint8_t>(slots_.size());
        }
    }
    slots_.push_back(static_cast<uint16_t>(anchors_.size()));
}

}  // namespace vt
