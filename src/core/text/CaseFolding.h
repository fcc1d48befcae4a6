#pragma once

#include <string>

namespace vt {

// A code point's case foldings by ICU's default (not Turkic) rules, as UTF-16.
class CaseFolding {
public:
    // One to three code points: ß folds to "ss", ﬃ to "ffi", İ to i and U+0307.
    static std::u16string full(char32_t c);
    // Always one code point: ß stays ß, ſ folds to s.
    static std::u16string simple(char32_t c);
};

}  // namespace vt
