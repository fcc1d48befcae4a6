#include "sessions/ContentScreen.h"

#include "sessions/ScreenPrefilter.h"
#include "text/PlatformText.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <memory>
#include <stdexcept>

namespace vt {

namespace {

// The shared pattern texts as ICU regular expressions, case-insensitive and
// nothing else.
std::unique_ptr<icu::RegexPattern> compile(std::string_view pattern) {
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(text, UREGEX_CASE_INSENSITIVE, parseError, status));
    if (U_FAILURE(status)) throw std::logic_error("content screen pattern does not compile");
    return compiled;
}

using Patterns = ScreenRules::Patterns<std::unique_ptr<icu::RegexPattern>>;

// Compiled once, safely under concurrent first use, and only read afterwards.
const Patterns& patterns() {
    static const Patterns shared(compile);
    return shared;
}

std::unique_ptr<icu::RegexMatcher> matcherFor(const icu::RegexPattern& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
    if (U_FAILURE(status)) throw std::runtime_error("cannot make a content screen matcher");
    return matcher;
}

}  // namespace

// The per-screen matchers over the shared patterns. A matcher keeps its own
// search state, so each screen has its own. The text is searched in place as
// UTF-8: a huge message is never copied into UTF-16.
class ContentScreen::Matchers {
public:
    Matchers()
        : sexual_(matcherFor(*patterns().sexual)),
          minor_(matcherFor(*patterns().minor)),
          romance_(matcherFor(*patterns().romance)) {}
    ~Matchers() { utext_close(&text_); }
    Matchers(const Matchers&) = delete;
    Matchers& operator=(const Matchers&) = delete;

    void load(std::string_view utf8) {
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&text_, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
        if (U_FAILURE(status)) throw std::runtime_error("cannot open a message text for the content screen");
    }
    bool sexual() { return found(*sexual_); }
    bool minor() { return found(*minor_); }
    bool romance() { return found(*romance_); }

private:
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

ContentScreen::ContentScreen() = default;
ContentScreen::~ContentScreen() = default;
ContentScreen::ContentScreen(ContentScreen&&) noexcept = default;
ContentScreen& ContentScreen::operator=(ContentScreen&&) noexcept = default;

void ContentScreen::add(std::string_view text) {
    if (PlatformText::isBlank(text)) return;
    ++counts_.messages;

    const ScreenPrefilter::Verdict verdict = ScreenPrefilter::shared().check(text);
    if (!verdict.sexual && !verdict.minor) return;

    if (!matchers_) matchers_ = std::make_unique<Matchers>();
    matchers_->load(text);
    const bool sexual = verdict.sexual && matchers_->sexual();
    const bool minor = verdict.minor && matchers_->minor();
    if (sexual) ++counts_.sexual;
    if (sexual && minor) ++counts_.minorSexual;
    if (minor && matchers_->romance()) ++counts_.minorRomance;
}

std::vector<std::string> ContentScreen::flags() const { return ScreenRules::flags(counts_); }

std::vector<std::string> ContentScreen::screen(const std::vector<std::string>& texts) {
    ContentScreen contentScreen;
    for (const std::string& text : texts) contentScreen.add(text);
    return contentScreen.flags();
}

}  // namespace vt
