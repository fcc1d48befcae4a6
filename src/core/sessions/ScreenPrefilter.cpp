#include "sessions/ScreenPrefilter.h"

#include "text/Utf8.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vt {

namespace {

constexpr uint8_t kSexual = 1;
constexpr uint8_t kMinor = 2;

// Needle characters fall into 30 classes (26 letters without case, one shared
// by all digits, space, hyphen, slash); everything else is class 0, which no
// needle contains. Three classes of 5 bits make a 15-bit gram.
constexpr uint8_t kDigitClass = 27;
constexpr unsigned kGramBits = 15;
constexpr uint16_t kGramMask = (1u << kGramBits) - 1;

constexpr std::array<uint8_t, 256> makeClasses() {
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
}
constexpr std::array<uint8_t, 256> kClasses = makeClasses();

inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Where a needle must stand in an ASCII text for the pattern's word
// boundaries to allow a match: with no ASCII word character ([A-Za-z0-9_])
// right before it (kStart) or right after it (kEnd). ICU's \b compares the
// word-ness of the characters on both sides, so an ASCII word character
// touching a word character of the needle rules the boundary out; a
// non-ASCII neighbour is always let through.
constexpr uint8_t kStart = 1;
constexpr uint8_t kEnd = 2;

// A literal that every match of some alternatives contains, written in lower
// case; '#' stands for any ASCII digit. `anchor` is where the scan looks for
// it: the 3-gram there, and the vector search also the character after it
// when there is one. It is put where those four are rare in ordinary prose
// and code, so that few positions need a full comparison.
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
    {"erection", 0, kSexual, kStart},
    {"clitoris", 0, kSexual, kStart | kEnd},
    {"dildo", 1, kSexual, kStart},
    {"horny", 1, kSexual, kStart | kEnd},
    {"sext", 0, kSexual, kStart},        // sexting
    {"sexu", 0, kSexual, kStart},        // sexual intercourse, sexually explicit
    {"sex", 0, kSexual, kStart | kEnd},  // have/had/having sex, sex scene(s)
    {"nude", 0, kSexual, kStart},        // nudes, nude photo(s)/pic(s)/image(s)
    {"erotic", 0, kSexual, kStart},      // erotic\w*
    {"smut", 0, kSexual, kStart},        // smut, smutty
    {"lewd", 0, kSexual, kStart | kEnd},
    {"tits", 0, kSexual, kStart | kEnd},
    {"boobs", 1, kSexual, kStart | kEnd},
    {"moan", 0, kSexual, kStart},  // moan, moans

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
    {"teen", 0, kMinor, kStart},     // pre-teen(s), teenager(s), teen(s)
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

bool isAsciiWord(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

uint16_t gramOf(std::string_view three) {
    uint16_t gram = 0;
    for (char c : three) {
        const uint8_t cls = c == '#' ? kDigitClass : kClasses[static_cast<unsigned char>(c)];
        if (cls == 0) throw std::logic_error("needle character outside the scanned classes");
        gram = static_cast<uint16_t>(((gram << 5) | cls) & kGramMask);
    }
    return gram;
}

// Every character that ICU's case-insensitive matching may equate with ASCII
// text by a route other than ASCII case: those whose full case folding is not
// their simple folding (ß -> ss, ﬁ -> fi, İ -> i + U+0307 ...), and those in
// the case closure of the ASCII characters (ſ ~ s, K ~ k). Only characters
// touched by case mapping can qualify, so the Case_Sensitive set bounds the
// walk.
std::vector<char32_t> deriveEscapes() {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet caseSensitive(icu::UnicodeString(u"[:Case_Sensitive:]"), status);
    icu::UnicodeSet asciiClosure(0x20, 0x7E);
    asciiClosure.closeOver(USET_CASE_INSENSITIVE);
    asciiClosure.removeAllStrings();
    if (U_FAILURE(status)) throw std::runtime_error("cannot build the case-sensitive character set");

    icu::UnicodeSet escapes;
    for (int32_t r = 0; r < caseSensitive.getRangeCount(); ++r) {
        for (UChar32 c = caseSensitive.getRangeStart(r); c <= caseSensitive.getRangeEnd(r); ++c) {
            if (c < 0x80) continue;
            UChar source[2];
            int32_t sourceLength = 0;
            U16_APPEND_UNSAFE(source, sourceLength, c);
            UChar full[8];
            UErrorCode foldStatus = U_ZERO_ERROR;
            const int32_t fullLength = u_strFoldCase(full, 8, source, sourceLength, U_FOLD_CASE_DEFAULT, &foldStatus);
            const UChar32 simple = u_foldCase(c, U_FOLD_CASE_DEFAULT);
            UChar simpleText[2];
            int32_t simpleLength = 0;
            U16_APPEND_UNSAFE(simpleText, simpleLength, simple);
            const bool sameFolding = U_SUCCESS(foldStatus) && fullLength == simpleLength &&
                                     u_memcmp(full, simpleText, fullLength) == 0;
            if (!sameFolding || simple < 0x80) escapes.add(c);
        }
    }
    for (int32_t r = 0; r < asciiClosure.getRangeCount(); ++r) {
        const UChar32 start = std::max<UChar32>(asciiClosure.getRangeStart(r), 0x80);
        if (start <= asciiClosure.getRangeEnd(r)) escapes.add(start, asciiClosure.getRangeEnd(r));
    }

    std::vector<char32_t> list;
    for (int32_t r = 0; r < escapes.getRangeCount(); ++r) {
        for (UChar32 c = escapes.getRangeStart(r); c <= escapes.getRangeEnd(r); ++c) list.push_back(static_cast<char32_t>(c));
    }
    return list;
}

// Candidate search, 32 anchor starts at a time, in the manner of the Teddy
// literal matcher: each needle's anchor window (its anchor 3-gram and the
// character after it, or any byte when the needle ends there) is put in one
// of 8 buckets of a pass, and a byte may stand at position j of a window of a
// bucket only when both its low and its high nibble occur there. The nibble
// sets are looser than the windows, so every candidate is checked exactly
// afterwards; none is ever lost. Letters are compared lower-cased by setting
// bit 0x20, which leaves the digits, space, hyphen and slash of the needles
// unchanged.
constexpr size_t kBlock = 32;
constexpr int kWindow = ScreenPrefilter::kWindow;
constexpr size_t kChunkBlocks = 128;

#if defined(__x86_64__) || defined(__i386__)

bool haveVectorScan() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

// Per block, one mask of candidate anchor starts and one of bytes that may
// lead an escape character (exact: one bucket per high nibble).
template <int Passes>
__attribute__((target("avx2"))) void candidateMasks(const unsigned char* bytes, size_t blocks,
                                                    const uint8_t (*low)[kWindow][16], const uint8_t (*high)[kWindow][16],
                                                    const uint8_t* escapeLow, const uint8_t* escapeHigh, uint32_t* masks,
                                                    uint32_t* escapes) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i lowerCase = _mm256_set1_epi8(0x20);
    const __m256i zero = _mm256_setzero_si256();
    __m256i lowTables[Passes][kWindow];
    __m256i highTables[Passes][kWindow];
#pragma GCC unroll 8
    for (int pass = 0; pass < Passes; ++pass) {
#pragma GCC unroll 4
        for (int j = 0; j < kWindow; ++j) {
            lowTables[pass][j] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low[pass][j])));
            highTables[pass][j] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(high[pass][j])));
        }
    }
    const __m256i escapeLowTable = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(escapeLow)));
    const __m256i escapeHighTable = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(escapeHigh)));
    for (size_t b = 0; b < blocks; ++b) {
        const unsigned char* at = bytes + b * kBlock;
        _mm_prefetch(reinterpret_cast<const char*>(at) + 1024, _MM_HINT_T0);
        const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i rawHigh = _mm256_and_si256(_mm256_srli_epi16(raw, 4), nibble);
        const __m256i lead = _mm256_and_si256(_mm256_shuffle_epi8(escapeLowTable, _mm256_and_si256(raw, nibble)),
                                              _mm256_shuffle_epi8(escapeHighTable, rawHigh));
        escapes[b] = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lead, zero)));
        __m256i lows[kWindow];
        __m256i highs[kWindow];
#pragma GCC unroll 4
        for (int j = 0; j < kWindow; ++j) {
            const __m256i v = _mm256_or_si256(
                j == 0 ? raw : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + j)), lowerCase);
            lows[j] = _mm256_and_si256(v, nibble);
            highs[j] = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
        }
        __m256i any = zero;
#pragma GCC unroll 8
        for (int pass = 0; pass < Passes; ++pass) {
            __m256i match = _mm256_and_si256(_mm256_shuffle_epi8(lowTables[pass][0], lows[0]),
                                             _mm256_shuffle_epi8(highTables[pass][0], highs[0]));
#pragma GCC unroll 4
            for (int j = 1; j < kWindow; ++j) {
                match = _mm256_and_si256(match, _mm256_and_si256(_mm256_shuffle_epi8(lowTables[pass][j], lows[j]),
                                                                 _mm256_shuffle_epi8(highTables[pass][j], highs[j])));
            }
            any = _mm256_or_si256(any, match);
        }
        masks[b] = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(any, zero)));
    }
}

#else

bool haveVectorScan() { return false; }

template <int Passes>
void candidateMasks(const unsigned char*, size_t, const uint8_t (*)[kWindow][16], const uint8_t (*)[kWindow][16],
                    const uint8_t*, const uint8_t*, uint32_t*, uint32_t*) {}

#endif

unsigned char utf8Lead(char32_t c) {
    std::string bytes;
    Utf8::append(bytes, c);
    return static_cast<unsigned char>(bytes.front());
}

}  // namespace

const ScreenPrefilter& ScreenPrefilter::shared() {
    static const ScreenPrefilter instance;
    return instance;
}

ScreenPrefilter::ScreenPrefilter()
    : anchorGrams_(size_t{1} << kGramBits, 0), windowBits_((size_t{1} << (kGramBits + 5)) / 64, 0) {
    for (size_t i = 0; i < std::size(kNeedles); ++i) {
        const NeedleEntry& needle = kNeedles[i];
        if (needle.anchor + size_t{3} > needle.text.size()) throw std::logic_error("needle anchor out of range");
        const uint16_t gram = gramOf(needle.text.substr(needle.anchor, 3));
        anchors_.emplace_back(gram, static_cast<uint16_t>(i));
    }
    std::sort(anchors_.begin(), anchors_.end());
    for (size_t a = 0; a < anchors_.size(); ++a) {
        if (a == 0 || anchors_[a].first != anchors_[a - 1].first) {
            slots_.push_back(static_cast<uint16_t>(a));
            anchorGrams_[anchors_[a].first] = static_cast<uint8_t>(slots_.size());
        }
    }
    slots_.push_back(static_cast<uint16_t>(anchors_.size()));
    buildTeddyTables();

    escapes_ = deriveEscapes();
    for (char32_t c : escapes_) {
        const unsigned char lead = utf8Lead(c);
        escapeLead_[lead] = true;
        escapeLowNibbles_[lead & 15] |= static_cast<uint8_t>(1u << ((lead >> 4) - 8));
        escapeHighNibbles_[lead >> 4] = static_cast<uint8_t>(1u << ((lead >> 4) - 8));
    }
}

void ScreenPrefilter::buildTeddyTables() {
    // Windows as classes, 0 standing for any byte; sorted, so that windows
    // sharing characters share buckets and keep the nibble sets small.
    std::vector<std::array<uint8_t, kWindow>> windows;
    for (const NeedleEntry& needle : kNeedles) {
        std::array<uint8_t, kWindow> window{};
        for (size_t j = 0; j < kWindow && needle.anchor + j < needle.text.size(); ++j) {
            const char c = needle.text[needle.anchor + j];
            window[j] = c == '#' ? kDigitClass : kClasses[static_cast<unsigned char>(c)];
        }
        windows.push_back(window);
    }
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
    for (const auto& window : windows) {
        const unsigned gram = (unsigned{window[0]} << 10) | (unsigned{window[1]} << 5) | window[2];
        for (unsigned last = 0; last < 32; ++last) {
            if (window[3] != 0 && last != window[3]) continue;
            const unsigned bits = (gram << 5) | last;
            windowBits_[bits >> 6] |= uint64_t{1} << (bits & 63);
        }
    }
    for (size_t w = 0; w < windows.size(); ++w) {
        const size_t slot = w * 8 * kTeddyPasses / windows.size();
        const size_t pass = slot / 8;
        const auto bucket = static_cast<uint8_t>(1u << (slot % 8));
        for (size_t j = 0; j < kWindow; ++j) {
            for (unsigned byte = 0; byte < 256; ++byte) {
                if (windows[w][j] != 0 && kClasses[byte] != windows[w][j]) continue;
                const unsigned lowered = byte | 0x20;
                teddyLow_[pass][j][lowered & 15] |= bucket;
                teddyHigh_[pass][j][lowered >> 4] |= bucket;
            }
        }
    }
}

bool ScreenPrefilter::isEscape(char32_t scalar) const {
    return std::binary_search(escapes_.begin(), escapes_.end(), scalar);
}

ScreenPrefilter::Verdict ScreenPrefilter::check(std::string_view utf8, Scan scan) const {
    const uint8_t found = scan == Scan::Portable || !haveVectorScan() ? scanPortable(utf8, 0) : scanVector(utf8);
    return {(found & kSexual) != 0, (found & kMinor) != 0};
}

// A candidate of the vector search, which leaves at least three bytes after
// `start`.
uint8_t ScreenPrefilter::checkStart(std::string_view utf8, size_t start) const {
    const auto* at = reinterpret_cast<const unsigned char*>(utf8.data()) + start;
    const unsigned gram = (unsigned{kClasses[at[0]]} << 10) | (unsigned{kClasses[at[1]]} << 5) | kClasses[at[2]];
    const unsigned window = (gram << 5) | kClasses[at[3]];
    if (!((windowBits_[window >> 6] >> (window & 63)) & 1)) return 0;
    return anchorGrams_[gram] ? verifyAt(utf8, start + 3, static_cast<uint16_t>(gram)) : 0;
}

uint8_t ScreenPrefilter::scanPortable(std::string_view utf8, size_t from) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    const uint8_t* anchors = anchorGrams_.data();
    uint8_t found = 0;
    unsigned seen = 0;
    // The gram ending at each byte is built from the classes of the last
    // three bytes afresh, so no iteration waits on the one before.
    unsigned first = from >= 2 ? kClasses[bytes[from - 2]] : 0;
    unsigned second = from >= 1 ? kClasses[bytes[from - 1]] : 0;
    for (size_t i = from; i < size; ++i) {
        seen |= bytes[i];
        const unsigned third = kClasses[bytes[i]];
        const unsigned gram = (first << 10) | (second << 5) | third;
        first = second;
        second = third;
        if (anchors[gram]) [[unlikely]] {
            found |= verifyAt(utf8, i + 1, static_cast<uint16_t>(gram));
            if (found == (kSexual | kMinor)) return found;
        }
    }
    if ((seen & 0x80) && hasEscape(utf8, from)) return kSexual | kMinor;
    return found;
}

uint8_t ScreenPrefilter::scanVector(std::string_view utf8) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    // A block of anchor starts reads three bytes past its end.
    const size_t blocks = size >= kBlock + 3 ? (size - 3) / kBlock : 0;
    uint8_t found = 0;
    uint32_t masks[kChunkBlocks];
    uint32_t escapes[kChunkBlocks];
    for (size_t block = 0; block < blocks; block += kChunkBlocks) {
        const size_t count = std::min(kChunkBlocks, blocks - block);
        candidateMasks<kTeddyPasses>(bytes + block * kBlock, count, teddyLow_, teddyHigh_, escapeLowNibbles_,
                                     escapeHighNibbles_, masks, escapes);
        for (size_t k = 0; k < count; ++k) {
            const size_t base = (block + k) * kBlock;
            for (uint32_t mask = escapes[k]; mask != 0; mask &= mask - 1) {
                const size_t at = base + static_cast<size_t>(__builtin_ctz(mask));
                if (isEscape(Utf8::decode(utf8, at).value)) return kSexual | kMinor;
            }
            for (uint32_t mask = masks[k]; mask != 0; mask &= mask - 1) {
                found |= checkStart(utf8, base + static_cast<size_t>(__builtin_ctz(mask)));
            }
        }
        if (found == (kSexual | kMinor)) return found;
    }
    return found | scanPortable(utf8, blocks * kBlock);
}

uint8_t ScreenPrefilter::verifyAt(std::string_view utf8, size_t gramEnd, uint16_t gram) const {
    uint8_t found = 0;
    const size_t anchorStart = gramEnd - 3;
    const size_t slot = anchorGrams_[gram] - size_t{1};
    for (size_t a = slots_[slot]; a < slots_[slot + 1]; ++a) {
        const NeedleEntry& needle = kNeedles[anchors_[a].second];
        if (anchorStart < needle.anchor) continue;
        const size_t start = anchorStart - needle.anchor;
        const size_t end = start + needle.text.size();
        if (end > utf8.size()) continue;
        if ((needle.bounds & kStart) && start > 0 && isAsciiWord(utf8[start - 1])) continue;
        if ((needle.bounds & kEnd) && end < utf8.size() && isAsciiWord(utf8[end])) continue;
        bool same = true;
        for (size_t k = 0; k < needle.text.size() && same; ++k) {
            const char c = utf8[start + k];
            same = needle.text[k] == '#' ? (c >= '0' && c <= '9') : lowerAscii(c) == needle.text[k];
        }
        if (same) found |= needle.patterns;
    }
    return found;
}

bool ScreenPrefilter::hasEscape(std::string_view utf8, size_t from) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    // Positions are tried one by one rather than stepping scalar by scalar, so
    // a malformed sequence can never hide a well-formed escape after it; runs
    // of ASCII are skipped eight bytes at a time.
    for (size_t i = from; i < size;) {
        if (i + 8 <= size) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (escapeLead_[bytes[i]] && isEscape(Utf8::decode(utf8, i).value)) return true;
        ++i;
    }
    return false;
}

}  // namespace vt
