#pragma once

#include "text/ScreenRules.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace vt::test {

// The session screen's three pattern texts as ICU regular expressions, compiled
// case-insensitively and searched in place over UTF-8: the answers the
// session screen's automaton must give, at many times its cost on some texts.
// One instance per thread.
class IcuScreenPatterns {
public:
    static constexpr uint8_t kSexual = 1;
    static constexpr uint8_t kMinor = 2;
    static constexpr uint8_t kRomance = 4;

    IcuScreenPatterns()
        : sexual_(matcherFor(vt::ScreenRules::kSexualPattern)),
          minor_(matcherFor(vt::ScreenRules::kMinorPattern)),
          romance_(matcherFor(vt::ScreenRules::kRomancePattern)) {}
    ~IcuScreenPatterns() { utext_close(&text_); }
    IcuScreenPatterns(const IcuScreenPatterns&) = delete;
    IcuScreenPatterns& operator=(const IcuScreenPatterns&) = delete;

    // The patterns (kSexual, kMinor, kRomance) found in the text.
    uint8_t find(std::string_view utf8) {
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&text_, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
        if (U_FAILURE(status)) throw std::runtime_error("cannot open a text for the ICU patterns");
        return static_cast<uint8_t>((found(*sexual_) ? kSexual : 0) | (found(*minor_) ? kMinor : 0) |
                                    (found(*romance_) ? kRomance : 0));
    }

private:
    static std::unique_ptr<icu::RegexMatcher> matcherFor(std::string_view pattern) {
        UErrorCode status = U_ZERO_ERROR;
        auto* matcher = new icu::RegexMatcher(
            icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
            UREGEX_CASE_INSENSITIVE, status);
        if (U_FAILURE(status)) {
            delete matcher;
            throw std::logic_error("screen pattern does not compile under ICU");
        }
        return std::unique_ptr<icu::RegexMatcher>(matcher);
    }

    bool found(icu::RegexMatcher& matcher) {
        UErrorCode status = U_ZERO_ERROR;
        matcher.reset(&text_);
        const bool hit = matcher.find(0, status);
        return U_SUCCESS(status) && hit;
    }

    std::unique_ptr<icu::RegexMatcher> sexual_;
    std::unique_ptr<icu::RegexMatcher> minor_;
    std::unique_ptr<icu::RegexMatcher> romance_;
    UText text_ = UTEXT_INITIALIZER;
};

}  // namespace vt::test
