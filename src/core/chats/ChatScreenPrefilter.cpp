#include "chats/ChatScreenPrefilter.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

namespace vt {

namespace {

constexpr uint8_t kSexual = 1;
constexpr uint8_t kMinor = 2;

// Needle characters fall into 30 classes (26 letters without case, one shared
// by all digits, space, hyphen, slash); everything else is class 0, which no
// needle contains. Three classes of 5 bits make a 15-bit gram.
constexpr uint8_t kDigitClass = 27;
constexpr unsigned kGramBits = 15;
constexpr unsigned kGramMask = (1u << kGramBits) - 1;

constexpr std::array<uint8_t, 128> makeClasses() {
    std::array<uint8_t, 128> classes{};
    for (int c = 'a'; c <= 'z'; ++c) {
        classes[c] = static_cast<uint8_t>(c - 'a' + 1);
        classes[c - 'a' + 'A'] = static_cast<uint8_t>(c - 'a' + 1);
    }
    for (int c = '0'; c <= '9'; ++c) classes[c] = kDigitClass;
    classes[' '] = 28;
    classes['-'] = 29;
    classes['/'] = 30;
    return classes;
}
constexpr std::array<uint8_t, 128> kClasses = makeClasses();

inline unsigned classOf(char16_t c) { return c < 128 ? kClasses[c] : 0; }

inline char16_t lowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

inline bool isAsciiWord(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Where the pattern puts a word boundary at the needle's edge: no ASCII word
// character may stand right before it (kStart) or right after it (kEnd).
constexpr uint8_t kStart = 1;
constexpr uint8_t kEnd = 2;

// A literal that every match of some alternatives contains, written in lower
// case; '#' stands for any ASCII digit. `anchor` is where the scan looks for
// it: the 3-gram there, put where it is rare in ordinary prose and code (a
// common one such as "ed " would stop the scan for a comparison at most words).
struct NeedleEntry {
    std::string_view text;
    uint8_t anchor;
    uint8_t patterns;
    uint8_t bounds;
};

constexpr NeedleEntry kNeedles[] = {
    // sexual: every alternative begins after \b, or after a literal space
    // (have/had/having sex), or after '*' or white space (\*\s*moans?\s*\*).
    {"porn", 1, kSexual, kStart},  // porn, porno, pornography, pornographic
    {"blowjob", 3, kSexual, kStart},
    {"handjob", 3, kSexual, kStart},
    {"cunnilingus", 0, kSexual, kStart | kEnd},
    {"fellatio", 0, kSexual, kStart | kEnd},
    {"orgasm", 2, kSexual, kStart},     // orgasm, orgasms, orgasmed, orgasming
    {"masturbat", 5, kSexual, kStart},  // masturbat\w*
    {"erection", 1, kSexual, kStart},
    {"clitoris", 2, kSexual, kStart | kEnd},
    {"dildo", 2, kSexual, kStart},
    {"horny", 2, kSexual, kStart | kEnd},
    {"sext", 0, kSexual, kStart},        // sexting
    {"sexu", 0, kSexual, kStart},        // sexual intercourse, sexually explicit
    {"sex", 0, kSexual, kStart | kEnd},  // have/had/having sex, sex scene(s)
    {"nude", 0, kSexual, kStart},        // nudes, nude photo(s)/pic(s)/image(s)
    {"erotic", 2, kSexual, kStart},      // erotic\w*
    {"smut", 0, kSexual, kStart},        // smut, smutty
    {"lewd", 0, kSexual, kStart | kEnd},
    {"tits", 0, kSexual, kStart | kEnd},
    {"boobs", 1, kSexual, kStart | kEnd},
    {"moan", 0, kSexual, 0},  // moan, moans, between '*' and white space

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
    {"age #", 2, kMinor, kStart},
    {"aged #", 3, kMinor, kStart},
    {"ages #", 3, kMinor, kStart},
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
    {"underage", 4, kMinor, kStart | kEnd},
    {"under-age", 3, kMinor, kStart | kEnd},
    {"preteen", 3, kMinor, kStart},  // preteen(s)
    {"teen", 0, kMinor, kStart},     // pre-teen(s), teenager(s), teen(s)
    {"schoolgirl", 6, kMinor, kStart},
    {"schoolboy", 6, kMinor, kStart},
    {"middle school", 7, kMinor, kStart},
    {"middle-school", 7, kMinor, kStart},
    {"high school", 5, kMinor, kStart},
    {"high-school", 5, kMinor, kStart},
    {"my son", 0, kMinor, kStart | kEnd},  // then \b or 's
    {"my daughter", 3, kMinor, kStart | kEnd},
    {"my stepson", 6, kMinor, kStart | kEnd},
    {"my stepdaughter", 4, kMinor, kStart | kEnd},
    {"my niece", 3, kMinor, kStart | kEnd},
    {"my nephew", 3, kMinor, kStart | kEnd},
};

uint16_t gramOf(std::string_view three) {
    unsigned gram = 0;
    for (char c : three) {
        const unsigned cls = c == '#' ? kDigitClass : kClasses[static_cast<unsigned char>(c) & 0x7F];
        if (cls == 0) throw std::logic_error("needle character outside the scanned classes");
        gram = ((gram << 5) | cls) & kGramMask;
    }
    return static_cast<uint16_t>(gram);
}

// What the screen compares a character as: İ and ı are read as i, then every
// character takes its simple case folding.
UChar32 screenFolding(UChar32 c) { return (c == 0x130 || c == 0x131) ? UChar32{'i'} : u_foldCase(c, U_FOLD_CASE_DEFAULT); }

// Every non-ASCII character that the screen's folding turns into ASCII.
std::vector<char32_t> deriveEscapes() {
    std::vector<char32_t> escapes;
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
        if (c == 0xD800) c = 0xE000;  // surrogate code points never stand alone in a match
        if (screenFolding(c) < 0x80) escapes.push_back(static_cast<char32_t>(c));
    }
    return escapes;
}

}  // namespace

const ChatScreenPrefilter& ChatScreenPrefilter::shared() {
    static const ChatScreenPrefilter instance;
    return instance;
}

ChatScreenPrefilter::ChatScreenPrefilter() : anchorGrams_(size_t{1} << kGramBits, 0), unitEscapes_(65536 / 64, 0) {
    for (size_t i = 0; i < std::size(kNeedles); ++i) {
        const NeedleEntry& needle = kNeedles[i];
        if (needle.anchor + size_t{3} > needle.text.size()) throw std::logic_error("needle anchor out of range");
        anchors_.emplace_back(gramOf(needle.text.substr(needle.anchor, 3)), static_cast<uint16_t>(i));
    }
    std::sort(anchors_.begin(), anchors_.end());
    for (size_t a = 0; a < anchors_.size(); ++a) {
        if (a == 0 || anchors_[a].first != anchors_[a - 1].first) {
            slots_.push_back(static_cast<uint16_t>(a));
            anchorGrams_[anchors_[a].first] = static_cast<uint8_t>(slots_.size());
        }
    }
    slots_.push_back(static_cast<uint16_t>(anchors_.size()));

    escapes_ = deriveEscapes();
    for (char32_t c : escapes_) {
        const char32_t unit = c < 0x10000 ? c : U16_LEAD(c);
        unitEscapes_[unit >> 6] |= uint64_t{1} << (unit & 63);
    }
}

bool ChatScreenPrefilter::isEscape(char32_t scalar) const {
    return std::binary_search(escapes_.begin(), escapes_.end(), scalar);
}

ChatScreenPrefilter::Verdict ChatScreenPrefilter::check(std::u16string_view text) const {
    const uint8_t* anchors = anchorGrams_.data();
    const uint64_t* escapeUnits = unitEscapes_.data();
    uint8_t found = 0;
    unsigned gram = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0x80 && ((escapeUnits[c >> 6] >> (c & 63)) & 1) && isEscapeAt(text, i)) [[unlikely]] {
            return {true, true};
        }
        gram = ((gram << 5) | classOf(c)) & kGramMask;
        if (anchors[gram]) [[unlikely]] {
            found |= verifyAt(text, i + 1, static_cast<uint16_t>(gram));
            if (found == (kSexual | kMinor)) break;
        }
    }
    return {(found & kSexual) != 0, (found & kMinor) != 0};
}

uint8_t ChatScreenPrefilter::verifyAt(std::u16string_view text, size_t gramEnd, uint16_t gram) const {
    uint8_t found = 0;
    const size_t anchorStart = gramEnd - 3;
    const size_t slot = anchorGrams_[gram] - size_t{1};
    for (size_t a = slots_[slot]; a < slots_[slot + 1]; ++a) {
        const NeedleEntry& needle = kNeedles[anchors_[a].second];
        if (anchorStart < needle.anchor) continue;
        const size_t start = anchorStart - needle.anchor;
        const size_t end = start + needle.text.size();
        if (end > text.size()) continue;
        if ((needle.bounds & kStart) && start > 0 && isAsciiWord(text[start - 1])) continue;
        if ((needle.bounds & kEnd) && end < text.size() && isAsciiWord(text[end])) continue;
        bool same = true;
        for (size_t k = 0; k < needle.text.size() && same; ++k) {
            const char16_t c = text[start + k];
            same = needle.text[k] == '#' ? (c >= u'0' && c <= u'9') : lowerAscii(c) == char16_t(needle.text[k]);
        }
        if (same) found |= needle.patterns;
    }
    return found;
}

// Called for a unit whose bit is set: an escape character by itself, or the
// lead surrogate of one or more supplementary escape characters.
bool ChatScreenPrefilter::isEscapeAt(std::u16string_view text, size_t i) const {
    const char16_t c = text[i];
    if (!U16_IS_LEAD(c)) return true;
    return i + 1 < text.size() && U16_IS_TRAIL(text[i + 1]) &&
           isEscape(static_cast<char32_t>(U16_GET_SUPPLEMENTARY(c, text[i + 1])));
}

}  // namespace vt
