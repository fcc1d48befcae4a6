#include "chats/ChatScreenPrefilter.h"

#include "text/ScreenNeedles.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <string_view>

namespace vt {

namespace {

constexpr uint8_t kSexual = ScreenNeedles::kSexual;
constexpr uint8_t kMinor = ScreenNeedles::kMinor;

inline unsigned classOf(char16_t c) { return c < 128 ? ScreenNeedles::kClasses[c] : 0; }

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

ChatScreenPrefilter::ChatScreenPrefilter() : needles_(ScreenNeedles::Anchor::Gram), unitEscapes_(65536 / 64, 0) {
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
    const uint8_t* anchors = needles_.anchorGrams();
    const uint64_t* escapeUnits = unitEscapes_.data();
    uint8_t found = 0;
    unsigned gram = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0x80 && ((escapeUnits[c >> 6] >> (c & 63)) & 1) && isEscapeAt(text, i)) [[unlikely]] {
            return {true, true};
        }
        gram = ((gram << 5) | classOf(c)) & ScreenNeedles::kGramMask;
        if (anchors[gram]) [[unlikely]] {
            found |= needles_.verifyAt(text, i + 1, static_cast<uint16_t>(gram));
            if (found == (kSexual | kMinor)) break;
        }
    }
    return {(found & kSexual) != 0, (found & kMinor) != 0};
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
