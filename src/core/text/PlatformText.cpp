/*
 * Trims, tests and cuts UTF-8 text by ICU's character data and cluster rules. The two scalar tests
 * drive the trimming functions, and the blank test uses the wider one. Counting and prefixing
 * share one walk over cluster boundaries, which borrows a break iterator kept per thread and must
 * detach the text from it before returning.
 */
#include "text/PlatformText.h"

#include "text/Utf8.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>

namespace vt::PlatformText {

namespace {

// A grapheme-cluster iterator per thread (creating one loads rule data).
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // The initializer runs once per thread, so a failure leaves null for that thread's
        // lifetime and its callers take the scalar fallback.
        if (U_FAILURE(status)) created.reset();
        return created;
    }();
    return iterator.get();
}

// The UTF-8 byte offset after the first `count` characters, and how many
// characters were passed (fewer when the text is shorter).
size_t advanceCharacters(std::string_view text, size_t count, size_t& passed) {
    passed = 0;
    if (text.empty() || count == 0) return 0;
    icu::BreakIterator* iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (iterator == nullptr || U_FAILURE(status)) {
        // Without break rules, fall back to one character per scalar.
        utext_close(utext);
        size_t i = 0;
        while (i < text.size() && passed < count) {
            i += Utf8::decode(text, i).length;
            ++passed;
        }
        return i;
    }
    iterator->setText(utext, status);
    size_t end = 0;
    // Boundaries are byte offsets: for "e", U+0301, "x" they are 3 and 4, so a count of 1 returns
    // 3 with one passed.
    for (int32_t boundary = iterator->next(); boundary != icu::BreakIterator::DONE && passed < count;
         boundary = iterator->next()) {
        end = static_cast<size_t>(boundary);
        ++passed;
    }
    // Leave no pointer into `text` behind in the shared iterator.
    UErrorCode resetStatus = U_ZERO_ERROR;
    // Closing the caller's UText alone is not enough, since setText keeps a shallow clone that
    // still points at its bytes.
    UText* empty = utext_openUTF8(nullptr, "", 0, &resetStatus);
    iterator->setText(empty, resetStatus);
    utext_close(empty);
    utext_close(utext);
    return end;
}

}  // namespace

bool isWhitespace(char32_t scalar) {
    // Tab is a control character, not category Zs, so it is tested by value.
    return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrNewline(char32_t scalar) {
    // These are control characters too, which the category tests below would miss.
    if ((scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85) return true;
    const int8_t type = u_charType(static_cast<UChar32>(scalar));
    return type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR || isWhitespace(scalar);
}

std::string trimWhitespace(std::string_view text) { return std::string(Utf8::trimmed(text, isWhitespace)); }

std::string trimWhitespaceAndNewlines(std::string_view text) {
    return std::string(Utf8::trimmed(text, isWhitespaceOrNewline));
}

bool isBlank(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const Utf8::Scalar scalar = Utf8::decode(text, i);
        if (!isWhitespaceOrNewline(scalar.value)) return false;
        i += scalar.length;
    }
    return true;
}

size_t characterCount(std::string_view text) {
    size_t passed = 0;
    // The largest size_t serves as no limit, so the walk ends with the text.
    advanceCharacters(text, static_cast<size_t>(-1), passed);
    return passed;
}

std::string characterPrefix(std::string_view text, size_t count) {
    size_t passed = 0;
    return std::string(text.substr(0, advanceCharacters(text, count, passed)));
}

}  // namespace vt::PlatformText
