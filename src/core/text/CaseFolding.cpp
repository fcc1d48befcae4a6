/*
 * Folds single code points for caseless comparison by passing them through ICU as UTF-16, and
 * returns the result as UTF-16 too.
 */
#include "text/CaseFolding.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <stdexcept>

namespace vt {

namespace {

std::u16string utf16(UChar32 c) {
    // Code points above U+FFFF take two units, a surrogate pair.
    UChar units[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(units, length, c);
    return {reinterpret_cast<const char16_t*>(units), static_cast<size_t>(length)};
}

}  // namespace

std::u16string CaseFolding::full(char32_t c) {
    const std::u16string source = utf16(static_cast<UChar32>(c));
    // A full folding has at most three code points, so six units at most, and eight leave room.
    UChar folded[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(folded, 8, reinterpret_cast<const UChar*>(source.data()),
                                         static_cast<int32_t>(source.size()), U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) throw std::runtime_error("cannot case-fold a character");
    return {reinterpret_cast<const char16_t*>(folded), static_cast<size_t>(length)};
}

std::u16string CaseFolding::simple(char32_t c) {
    return utf16(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

}  // namespace vt
