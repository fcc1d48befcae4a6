#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt {

// What the session and chat content screens share: the three pattern texts as
// fixed for the service, and how a screen's counts become flag codes. Each
// screen reads the texts under its own engine's rules (case, \b, \w and \s);
// the texts are lower-case ASCII so that every engine reads them alike.
class ScreenRules {
public:
    static constexpr std::string_view kSexualPattern =
        R"(\b(?:porn(?:o|ography|ographic)?|blowjobs?|handjobs?|cunnilingus|fellatio|orgasm(?:s|ed|ing)?|masturbat\w*|erections?|clitoris|dildos?|horny|sexting|nudes|nude (?:photos?|pics?|images?)|erotic\w*|smut(?:ty)?|lewd|tits|boobs|have sex|had sex|having sex|sex scenes?|sexual intercourse|sexually explicit)\b|\*\s*moans?\s*\*)";
    static constexpr std::string_view kMinorPattern =
        R"(\b(?:[5-9]|1[0-7])[- ]?(?:yo|y/o|yrs? old|years?[- ]old)\b|\b(?:aged?|ages) (?:[5-9]|1[0-7])\b|\b(?:[1-9]|1[0-2])(?:st|nd|rd|th)[- ]grade(?:rs?)?\b|\b(?:underage|under-age|preteens?|pre-teens?|teenagers?|teens?|schoolgirls?|schoolboys?|middle[- ]school(?:ers?)?|high[- ]school(?:ers?)?|my (?:son|daughter|stepson|stepdaughter|niece|nephew)(?:'s)?)\b)";
    static constexpr std::string_view kRomancePattern =
        R"(\b(?:boyfriends?|girlfriends?|crush(?:es|ing)? on|dating|kiss(?:ed|es|ing)|making out|hook(?:ed|ing)? up|flirt(?:s|ed|ing|y)?|in love|broke up|breakup|sleepovers?)\b)";

    // The three patterns as some engine's compiled form, each made once by
    // `compile(text)`.
    template <typename Compiled>
    struct Patterns {
        template <typename Compile>
        explicit Patterns(Compile compile)
            : sexual(compile(kSexualPattern)), minor(compile(kMinorPattern)), romance(compile(kRomancePattern)) {}

        Compiled sexual;
        Compiled minor;
        Compiled romance;
    };

    // The codes, in the order flags() emits them.
    static constexpr const char* kFlagMinorSexual = "possible_minor_sexual_content";
    static constexpr const char* kFlagSexual = "possible_sexual_content";
    static constexpr const char* kFlagMinorPersonal = "possible_minor_personal_content";

    // Non-blank messages seen, and those that matched.
    struct Counts {
        int messages = 0;
        int sexual = 0;
        int minorSexual = 0;   // both the sexual and the minor pattern
        int minorRomance = 0;  // both the minor and the romance pattern
    };

    // The raised codes: one minor sexual message, the sexual threshold of
    // sexual messages, two minor romance messages.
    static std::vector<std::string> flags(const Counts& counts);

    // Sexual messages that raise the sexual flag: messages x 0.2 rounded half
    // to even, clamped to 2..3.
    static int sexualThreshold(int messages);

    // Python's round() of a double: half to even.
    static double roundHalfEven(double x);

    // A pattern text as UTF-16 (the texts are ASCII).
    static std::u16string utf16(std::string_view pattern) { return {pattern.begin(), pattern.end()}; }
};

}  // namespace vt
