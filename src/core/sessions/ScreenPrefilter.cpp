#include "sessions/ScreenPrefilter.h"

#include "text/CaseFolding.h"
#include "text/ScreenNeedles.h"
#include "text/ScreenRules.h"
#include "text/Utf8.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <map>
#include <stdexcept>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vt {

namespace {

constexpr uint8_t kSexual = ScreenNeedles::kSexual;
constexpr uint8_t kMinor = ScreenNeedles::kMinor;
constexpr unsigned kGramBits = ScreenNeedles::kGramBits;
constexpr const std::array<uint8_t, 256>& kClasses = ScreenNeedles::kClasses;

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
            const std::u16string simple = CaseFolding::simple(static_cast<char32_t>(c));
            const bool sameFolding = CaseFolding::full(static_cast<char32_t>(c)) == simple;
            if (!sameFolding || simple.front() < 0x80) escapes.add(c);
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
constexpr int kEscapeBytes = ScreenPrefilter::kEscapeBytes;
constexpr size_t kChunkBlocks = 128;

#if defined(__x86_64__) || defined(__i386__)

bool haveVectorScan() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

// Per block, one mask of candidate anchor starts and one of places where an
// escape character may start (its first three bytes tested against the
// escape buckets' nibble sets; only in blocks that hold a non-ASCII byte).
template <int Passes>
__attribute__((target("avx2"))) void candidateMasks(const unsigned char* bytes, size_t blocks,
                                                    const uint8_t (*low)[kWindow][16], const uint8_t (*high)[kWindow][16],
                                                    const uint8_t (*escapeLow)[16], const uint8_t (*escapeHigh)[16],
                                                    uint32_t* masks, uint32_t* escapes) {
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
    __m256i escapeLowTables[kEscapeBytes];
    __m256i escapeHighTables[kEscapeBytes];
#pragma GCC unroll 3
    for (int j = 0; j < kEscapeBytes; ++j) {
        escapeLowTables[j] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(escapeLow[j])));
        escapeHighTables[j] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(escapeHigh[j])));
    }
    for (size_t b = 0; b < blocks; ++b) {
        const unsigned char* at = bytes + b * kBlock;
        _mm_prefetch(reinterpret_cast<const char*>(at) + 1024, _MM_HINT_T0);
        __m256i raws[kWindow];
#pragma GCC unroll 4
        for (int j = 0; j < kWindow; ++j) raws[j] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + j));
        escapes[b] = 0;
        if (_mm256_movemask_epi8(raws[0]) != 0) {
            __m256i escape = _mm256_set1_epi8(-1);
#pragma GCC unroll 3
            for (int j = 0; j < kEscapeBytes; ++j) {
                escape = _mm256_and_si256(
                    escape, _mm256_and_si256(
                                _mm256_shuffle_epi8(escapeLowTables[j], _mm256_and_si256(raws[j], nibble)),
                                _mm256_shuffle_epi8(escapeHighTables[j], _mm256_and_si256(_mm256_srli_epi16(raws[j], 4), nibble))));
            }
            escapes[b] = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(escape, zero)));
        }
        __m256i lows[kWindow];
        __m256i highs[kWindow];
#pragma GCC unroll 4
        for (int j = 0; j < kWindow; ++j) {
            const __m256i v = _mm256_or_si256(raws[j], lowerCase);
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
                    const uint8_t (*)[16], const uint8_t (*)[16], uint32_t*, uint32_t*) {}

#endif

}  // namespace

const ScreenPrefilter& ScreenPrefilter::shared() {
    static const ScreenPrefilter instance(ScreenRules::kSexualPattern, ScreenRules::kMinorPattern);
    return instance;
}

ScreenPrefilter::ScreenPrefilter(std::string_view sexualPattern, std::string_view minorPattern)
    : needles_(sexualPattern, minorPattern), windowBits_((size_t{1} << (kGramBits + 5)) / 64, 0) {
    buildTeddyTables();

    escapes_ = deriveEscapes();
    for (char32_t c : escapes_) {
        std::string form;
        Utf8::append(form, c);
        const auto byte = [&](size_t k) { return static_cast<unsigned char>(form[k]); };
        const unsigned char lead = byte(0);
        escapeLead_[lead] = true;
        if (form.size() == 2) escapeTails2_[lead & 0x1F] |= uint64_t{1} << (byte(1) & 0x3F);
        if (form.size() == 3) escapeTails3_[(lead & 0x0F) << 6 | (byte(1) & 0x3F)] |= uint64_t{1} << (byte(2) & 0x3F);
    }
    buildEscapeBuckets();
}

// One bucket per lead byte of the escapes, holding the bytes that may follow
// it in an escape (any byte after a two-byte form); leads whose escapes share
// those bytes share a bucket, and past 8 buckets the last two are merged
// until 8 are left. The nibble sets then let a byte triple through where each
// byte's two nibbles are both in one bucket's sets at its place: exact for
// the leads, loose after them, so escapeAt decides.
void ScreenPrefilter::buildEscapeBuckets() {
    using Places = std::array<std::bitset<256>, kEscapeBytes>;
    std::map<unsigned char, Places> byLead;
    for (char32_t c : escapes_) {
        std::string form;
        Utf8::append(form, c);
        Places& places = byLead[static_cast<unsigned char>(form[0])];
        places[0].set(static_cast<unsigned char>(form[0]));
        for (size_t j = 1; j < kEscapeBytes; ++j) {
            if (j < form.size()) {
                places[j].set(static_cast<unsigned char>(form[j]));
            } else {
                places[j].set();
            }
        }
    }
    std::vector<Places> buckets;
    for (const auto& [lead, places] : byLead) {
        const auto same = std::find_if(buckets.begin(), buckets.end(), [&](const Places& bucket) {
            for (size_t j = 1; j < kEscapeBytes; ++j) {
                if (bucket[j] != places[j]) return false;
            }
            return true;
        });
        if (same == buckets.end()) {
            buckets.push_back(places);
        } else {
            (*same)[0] |= places[0];
        }
    }
    while (buckets.size() > 8) {
        for (size_t j = 0; j < kEscapeBytes; ++j) buckets[buckets.size() - 2][j] |= buckets.back()[j];
        buckets.pop_back();
    }
    for (size_t b = 0; b < buckets.size(); ++b) {
        for (size_t j = 0; j < kEscapeBytes; ++j) {
            for (unsigned byte = 0; byte < 256; ++byte) {
                if (!buckets[b][j][byte]) continue;
                escapeLow_[j][byte & 15] |= static_cast<uint8_t>(1u << b);
                escapeHigh_[j][byte >> 4] |= static_cast<uint8_t>(1u << b);
            }
        }
    }
}

void ScreenPrefilter::buildTeddyTables() {
    // Windows as classes, 0 standing for any byte; sorted, so that windows
    // sharing characters share buckets and keep the nibble sets small.
    std::vector<std::array<uint8_t, kWindow>> windows;
    for (const ScreenNeedles::Needle& needle : needles_.all()) {
        std::array<uint8_t, kWindow> window{};
        const size_t anchor = needle.anchor;
        for (size_t j = 0; j < kWindow && anchor + j < needle.text.size(); ++j) {
            window[j] = ScreenNeedles::needleClass(needle.text[anchor + j]);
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
    return needles_.anchorGrams()[gram] ? needles_.verifyAt(utf8, start + 3, static_cast<uint16_t>(gram)) : 0;
}

uint8_t ScreenPrefilter::scanPortable(std::string_view utf8, size_t from) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    const uint8_t* anchors = needles_.anchorGrams();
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
            found |= needles_.verifyAt(utf8, i + 1, static_cast<uint16_t>(gram));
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
        candidateMasks<kTeddyPasses>(bytes + block * kBlock, count, teddyLow_, teddyHigh_, escapeLow_, escapeHigh_,
                                     masks, escapes);
        for (size_t k = 0; k < count; ++k) {
            const size_t base = (block + k) * kBlock;
            for (uint32_t mask = escapes[k]; mask != 0; mask &= mask - 1) {
                const size_t at = base + static_cast<size_t>(__builtin_ctz(mask));
                if (escapeAt(utf8, at)) return kSexual | kMinor;
            }
            for (uint32_t mask = masks[k]; mask != 0; mask &= mask - 1) {
                found |= checkStart(utf8, base + static_cast<size_t>(__builtin_ctz(mask)));
            }
        }
        if (found == (kSexual | kMinor)) return found;
    }
    return found | scanPortable(utf8, blocks * kBlock);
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
        if (escapeLead_[bytes[i]] && escapeAt(utf8, i)) return true;
        ++i;
    }
    return false;
}

// The same answer as decoding the character there and looking it up, without
// either for the two- and three-byte forms that every escape below U+10000
// has: the tables hold only well-formed forms, so malformed bytes never hit.
bool ScreenPrefilter::escapeAt(std::string_view utf8, size_t at) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data()) + at;
    const size_t left = utf8.size() - at;
    const unsigned char lead = bytes[0];
    if (lead < 0xC2) return false;  // ASCII, a continuation byte, or never a lead
    if (lead < 0xE0) {
        return left >= 2 && Utf8::isContinuation(bytes[1]) && ((escapeTails2_[lead & 0x1F] >> (bytes[1] & 0x3F)) & 1);
    }
    if (lead < 0xF0) {
        return left >= 3 && Utf8::isContinuation(bytes[1]) && Utf8::isContinuation(bytes[2]) &&
               ((escapeTails3_[(lead & 0x0F) << 6 | (bytes[1] & 0x3F)] >> (bytes[2] & 0x3F)) & 1);
    }
    return isEscape(Utf8::decode(utf8, at).value);
}

}  // namespace vt
