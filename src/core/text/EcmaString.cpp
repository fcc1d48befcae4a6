/*
 * Converts text between UTF-8 and UTF-16 and supplies the white space, case and matching helpers
 * that work on UTF-16 units. Decoding runs through appendUtf8, which copies ASCII in blocks and
 * hands other bytes to sequenceLength; malformed input becomes U+FFFD instead of an error. The
 * trimming functions and head return views into the caller's text, so that text must outlive them.
 */
#include "text/EcmaString.h"

#include "text/Utf8.h"

#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace vt {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Length of the well-formed sequence starting at i, or the length of its maximal
// invalid subpart (at least 1) negated.
int sequenceLength(std::string_view s, size_t i, char32_t& cp) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int need;
    // These bounds apply to the second byte only. Narrowing them after E0 and F0 rejects overlong
    // forms, after ED surrogates, and after F4 code points above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        // Continuation bytes, C0, C1 and F5 to FF cannot begin a sequence, so one byte is
        // consumed.
        return -1;
    }
    // A failure at byte k rejects just the k bytes before it, and the offending byte is decoded
    // afresh. E2 82 41 returns -2, which becomes one U+FFFD followed by "A".
    for (int k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return -k;
        unsigned char b = byte(i + k);
        if (b < lo || b > hi) return -k;
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
    }
    return need + 1;
}

}  // namespace

std::u16string EcmaString::fromUtf8(std::string_view bytes) {
    std::u16string out;
    appendUtf8(out, bytes);
    return out;
}

// A decoder always starts over at a byte that is no continuation byte, so a
// cut before a lead byte among the last three (or after them all) is safe.
size_t EcmaString::wholeUtf8Prefix(std::string_view bytes) {
    const size_t end = bytes.size();
    for (size_t k = 1; k <= 3 && k <= end; ++k) {
        const auto b = static_cast<unsigned char>(bytes[end - k]);
        if (b < 0x80) return end;
        // The lead byte is held back even if its sequence is complete: a tail of C3 A9 gives end -
        // 2. The caller has to carry the remainder into its next piece, or decode it at the end of
        // the text.
        if (b >= 0xC0) return end - k;
    }
    return end;
}

void EcmaString::appendUtf8(std::u16string& out, std::string_view bytes) {
    // Written through a pointer into room for the worst case (one unit per
    // byte), with runs of ASCII widened many bytes at a time.
    const size_t before = out.size();
    out.resize(before + bytes.size());
    char16_t* to = out.data() + before;
    const auto* from = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
#if defined(__SSE2__)
        if (i + 16 <= size) {
            // All sixteen are widened and stored (there is room: no byte
            // gives more than one unit), then `to` moves past the ASCII ones.
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            const __m128i zero = _mm_setzero_si128();
            // Interleaving with zero bytes puts each byte in the low half of a little-endian
            // 16-bit unit.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(block, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(block, zero));
            const unsigned nonAscii = static_cast<unsigned>(_mm_movemask_epi8(block));
            // The mask has one bit per byte with its top bit set, so the lowest set bit is the
            // index of the first non-ASCII byte: if that is byte 5, five units are kept. Zero is
            // handled apart because __builtin_ctz is undefined for it.
            const size_t ascii = nonAscii == 0 ? 16 : static_cast<size_t>(__builtin_ctz(nonAscii));
            to += ascii;
            i += ascii;
            if (ascii == 16 || i >= size) continue;
        }
#endif
        if (i + 8 <= size) {
            uint64_t word;
            std::memcpy(&word, from + i, 8);
            // The mask tests the top bit of eight bytes at once; memcpy makes the load valid at
            // any alignment.
            if ((word & 0x8080808080808080ull) == 0) {
                for (int k = 0; k < 8; ++k) to[k] = from[i + static_cast<size_t>(k)];
                to += 8;
                i += 8;
                continue;
            }
        }
        if (from[i] < 0x80) {
            *to++ = from[i++];
            continue;
        }
        char32_t cp = 0;
        int n = sequenceLength(bytes, i, cp);
        if (n > 0) {
            if (cp < 0x10000) {
                *to++ = static_cast<char16_t>(cp);
            } else {
                // Splits the 20 bits left after the subtraction into a surrogate pair. U+1F600
                // leaves 0xF600, which gives D83D and DE00.
                cp -= 0x10000;
                *to++ = static_cast<char16_t>(0xD800 + (cp >> 10));
                *to++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            }
            i += static_cast<size_t>(n);
        } else {
            *to++ = kReplacement;
            // A negative n is at least one byte long, so the loop advances on malformed input too.
            i += static_cast<size_t>(-n);
        }
    }
    // Drops the unused tail: a three-byte sequence, for example, filled one of the three units
    // reserved for it.
    out.resize(static_cast<size_t>(to - out.data()));
}

std::string EcmaString::toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Only a high surrogate directly followed by a low one is combined. An unpaired surrogate
        // goes to Utf8::append as its own value.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        Utf8::append(out, cp);
    }
    return out;
}

bool EcmaString::isLineTerminator(char16_t c) {
    return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029;
}

bool EcmaString::isWhiteSpace(char16_t c) {
    if (c >= 0x09 && c <= 0x0D) return true;
    if (c == 0x20 || c == 0xA0) return true;
    // No unit from 0xA1 to 0x167F is white space, so most Latin, Greek and Cyrillic text leaves
    // here without the longer test.
    if (c < 0x1680) return false;
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::u16string_view EcmaString::trim(std::u16string_view text) {
    size_t start = 0;
    while (start < text.size() && isWhiteSpace(text[start])) ++start;
    return trimEnd(text.substr(start));
}

std::u16string_view EcmaString::trimEnd(std::u16string_view text) {
    size_t end = text.size();
    while (end > 0 && isWhiteSpace(text[end - 1])) --end;
    return text.substr(0, end);
}

bool EcmaString::isBlank(std::u16string_view text) { return trim(text).empty(); }

std::u16string EcmaString::collapseWhiteSpace(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    bool inRun = false;
    for (char16_t c : text) {
        if (isWhiteSpace(c)) {
            // A run becomes one space wherever it stands, so leading and trailing runs are
            // shortened but not removed.
            if (!inRun) out.push_back(u' ');
            inRun = true;
        } else {
            out.push_back(c);
            inRun = false;
        }
    }
    return out;
}

std::u16string EcmaString::toLowerCase(std::u16string_view text) {
    if (text.empty()) return {};
    // Lowercasing can lengthen text, as U+0130 becomes two units, hence the spare room. The empty
    // locale name selects ICU's root rules, so the result does not follow the user's language.
    std::vector<UChar> buffer(text.size() + 16);
    UErrorCode status = U_ZERO_ERROR;
    auto src = reinterpret_cast<const UChar*>(text.data());
    int32_t length = u_strToLower(buffer.data(), static_cast<int32_t>(buffer.size()), src,
                                  static_cast<int32_t>(text.size()), "", &status);
    // On overflow ICU reports the full length needed, so a second call with that size suffices.
    // The status must be reset first, because ICU functions return at once when handed a failure
    // code. The text is then unterminated, which is only a warning, and the length is passed on
    // explicitly.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        buffer.resize(static_cast<size_t>(length));
        status = U_ZERO_ERROR;
        length = u_strToLower(buffer.data(), length, src, static_cast<int32_t>(text.size()), "", &status);
    }
    // Any other failure gives the text back unchanged.
    if (U_FAILURE(status)) return std::u16string(text);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), static_cast<size_t>(length));
}

std::u16string_view EcmaString::head(std::u16string_view text, size_t n) {
    // n counts UTF-16 units, not characters, and a text shorter than n comes back whole.
    return text.substr(0, std::min(n, text.size()));
}

namespace {
// Folds A to Z alone, so accented letters match only in the same case.
char16_t asciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool equalAsciiCaseless(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}
}  // namespace

bool EcmaString::endsWithAsciiCaseless(std::u16string_view text, std::u16string_view suffix) {
    // The size test must come first, since the unsigned subtraction would wrap for a suffix longer
    // than the text.
    return text.size() >= suffix.size() && equalAsciiCaseless(text.substr(text.size() - suffix.size()), suffix);
}

bool EcmaString::containsAsciiCaseless(std::u16string_view text, std::u16string_view needle) {
    if (needle.size() > text.size()) return false;
    // Tries every start position, the last one that fits included. An empty needle matches at 0,
    // even in an empty text.
    for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
        if (equalAsciiCaseless(text.substr(i, needle.size()), needle)) return true;
    }
    return false;
}

}  // namespace vt
