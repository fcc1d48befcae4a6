#include "sessions/ContentScreen.h"

#include "sessions/ScreenPrefilter.h"
#include "text/PlatformText.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace vt {

namespace {

// ICU regular expressions, case-insensitive and nothing else. The prefilter's
// needle lists are derived from these texts; change them together.
constexpr const char* kSexualPattern =
    R"(\b(?:porn(?:o|ography|ographic)?|blowjobs?|handjobs?|cunnilingus|fellatio|orgasm(?:s|ed|ing)?|masturbat\w*|erections?|clitoris|dildos?|horny|sexting|nudes|nude (?:photos?|pics?|images?)|erotic\w*|smut(?:ty)?|lewd|tits|boobs|have sex|had sex|having sex|sex scenes?|sexual intercourse|sexually explicit)\b|\*\s*moans?\s*\*)";
constexpr const char* kMinorPattern =
    R"(\b(?:[5-9]|1[0-7])[- ]?(?:yo|y/o|yrs? old|years?[- ]old)\b|\b(?:aged?|ages) (?:[5-9]|1[0-7])\b|\b(?:[1-9]|1[0-2])(?:st|nd|rd|th)[- ]grade(?:rs?)?\b|\b(?:underage|under-age|preteens?|pre-teens?|teenagers?|teens?|schoolgirls?|schoolboys?|middle[- ]school(?:ers?)?|high[- ]school(?:ers?)?|my (?:son|daughter|stepson|stepdaughter|niece|nephew)(?:'s)?)\b)";
constexpr const char* kRomancePattern =
    R"(\b(?:boyfriends?|girlfriends?|crush(?:es|ing)? on|dating|kiss(?:ed|es|ing)|making out|hook(?:ed|ing)? up|flirt(?:s|ed|ing|y)?|in love|broke up|breakup|sleepovers?)\b)";

std::unique_ptr<icu::RegexPattern> compile(const char* pattern) {
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), UREGEX_CASE_INSENSITIVE, parseError, status));
    if (U_FAILURE(status)) throw std::logic_error("content screen pattern does not compile");
    return compiled;
}

// Compiled once, safely under concurrent first use, and only read afterwards.
struct Patterns {
    std::unique_ptr<icu::RegexPattern> sexual = compile(kSexualPattern);
    std::unique_ptr<icu::RegexPattern> minor = compile(kMinorPattern);
    std::unique_ptr<icu::RegexPattern> romance = compile(kRomancePattern);
};

const Patterns& patterns() {
    static const Patterns shared;
    return shared;
}

std::unique_ptr<icu::RegexMatcher> matcherFor(const icu::RegexPattern& pattern) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
    if (U_FAILURE(status)) throw std::runtime_error("cannot make a content screen matcher");
    return matcher;
}

// max(2, min(3, messages x 0.2 rounded half to even)).
int sexualThreshold(int messages) {
    const double scaled = static_cast<double>(messages) * 0.2;
    double rounded = std::floor(scaled);
    const double fraction = scaled - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
    return rounded >= 3.0 ? 3 : 2;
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
    ++messages_;

    const ScreenPrefilter::Verdict verdict = ScreenPrefilter::shared().check(text);
    if (!verdict.sexual && !verdict.minor) return;

    if (!matchers_) matchers_ = std::make_unique<Matchers>();
    matchers_->load(text);
    const bool sexual = verdict.sexual && matchers_->sexual();
    const bool minor = verdict.minor && matchers_->minor();
    if (sexual) ++sexualMessages_;
    if (sexual && minor) ++minorSexualMessages_;
    if (minor && matchers_->romance()) ++minorRomanceMessages_;
}

std::vector<std::string> ContentScreen::flags() const {
    std::vector<std::string> codes;
    if (minorSexualMessages_ >= 1) codes.emplace_back(flagMinorSexual);
    if (sexualMessages_ >= sexualThreshold(messages_)) codes.emplace_back(flagSexual);
    if (minorRomanceMessages_ >= 2) codes.emplace_back(flagMinorPersonal);
    return codes;
}

std::vector<std::string> ContentScreen::screen(const std::vector<std::string>& texts) {
    ContentScreen contentScreen;
    for (const std::string& text : texts) contentScreen.add(text);
    return contentScreen.flags();
}

}  // namespace vt
