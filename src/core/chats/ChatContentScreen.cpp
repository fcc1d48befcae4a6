#include "chats/ChatContentScreen.h"

#include "chats/ChatScreenPrefilter.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vt {

namespace {

constexpr std::u16string_view kSexualPattern =
    uR"(\b(?:porn(?:o|ography|ographic)?|blowjobs?|handjobs?|cunnilingus|fellatio|orgasm(?:s|ed|ing)?|masturbat\w*|erections?|clitoris|dildos?|horny|sexting|nudes|nude (?:photos?|pics?|images?)|erotic\w*|smut(?:ty)?|lewd|tits|boobs|have sex|had sex|having sex|sex scenes?|sexual intercourse|sexually explicit)\b|\*\s*moans?\s*\*)";
constexpr std::u16string_view kMinorPattern =
    uR"(\b(?:[5-9]|1[0-7])[- ]?(?:yo|y/o|yrs? old|years?[- ]old)\b|\b(?:aged?|ages) (?:[5-9]|1[0-7])\b|\b(?:[1-9]|1[0-2])(?:st|nd|rd|th)[- ]grade(?:rs?)?\b|\b(?:underage|under-age|preteens?|pre-teens?|teenagers?|teens?|schoolgirls?|schoolboys?|middle[- ]school(?:ers?)?|high[- ]school(?:ers?)?|my (?:son|daughter|stepson|stepdaughter|niece|nephew)(?:'s)?)\b)";
constexpr std::u16string_view kRomancePattern =
    uR"(\b(?:boyfriends?|girlfriends?|crush(?:es|ing)? on|dating|kiss(?:ed|es|ing)|making out|hook(?:ed|ing)? up|flirt(?:s|ed|ing|y)?|in love|broke up|breakup|sleepovers?)\b)";

constexpr std::u16string_view kWordBoundary =
    u"(?:(?<=[\\p{L}\\p{N}_])(?![\\p{L}\\p{N}_])|(?<![\\p{L}\\p{N}_])(?=[\\p{L}\\p{N}_]))";
constexpr std::u16string_view kWordClass = u"[\\p{L}\\p{N}_]";
constexpr std::u16string_view kPythonSpaceClass =
    u"[\\t\\n\\x{0B}\\f\\r\\x{1C}-\\x{1F} \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    u"\\x{3000}]";

constexpr int kSexualUpper = 3;
constexpr double kSexualShare = 0.2;
constexpr int kSexualLower = 2;
constexpr int kMinorRomanceThreshold = 2;

bool isPythonSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x20 || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::unique_ptr<icu::RegexPattern> compile(std::u16string_view pattern) {
    std::u16string converted = ChatContentScreen::convertPattern(pattern);
    icu::UnicodeString text(false, reinterpret_cast<const UChar*>(converted.data()),
                            static_cast<int32_t>(converted.size()));
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    // Matched case-sensitively against simply folded text (see foldSimple): the
    // pattern texts are all lower case already.
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(text, 0, parseError, status));
    if (U_FAILURE(status)) return nullptr;
    return compiled;
}

// Compiled once; RegexPattern is safe to share, each search makes its own matcher.
struct Patterns {
    std::unique_ptr<icu::RegexPattern> sexual = compile(kSexualPattern);
    std::unique_ptr<icu::RegexPattern> minor = compile(kMinorPattern);
    std::unique_ptr<icu::RegexPattern> romance = compile(kRomancePattern);
};

const Patterns& patterns() {
    static const Patterns shared;
    return shared;
}

// Ignoring case the way the i and u flags do: simple case folding of every code
// point, one to one ("\u1E9E" folds to "\u00DF", never to "ss" as full folding would).
icu::UnicodeString foldSimple(std::u16string_view text) {
    icu::UnicodeString out;
    for (size_t i = 0; i < text.size(); ++i) {
        UChar32 c = text[i];
        if (U16_IS_LEAD(c) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
            c = U16_GET_SUPPLEMENTARY(c, text[i + 1]);
            ++i;
        }
        out.append(u_foldCase(c, U_FOLD_CASE_DEFAULT));
    }
    return out;
}

bool finds(const icu::RegexPattern* pattern, const icu::UnicodeString& text) {
    if (!pattern) return false;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status)) return false;
    bool found = matcher->find(status);
    return U_SUCCESS(status) && found;
}

}  // namespace

std::u16string ChatContentScreen::convertPattern(std::u16string_view pattern) {
    std::u16string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'\\' && i + 1 < pattern.size()) {
            char16_t next = pattern[i + 1];
            if (next == u'b') {
                out += kWordBoundary;
            } else if (next == u'w') {
                out += kWordClass;
            } else if (next == u's') {
                out += kPythonSpaceClass;
            } else {
                out.push_back(u'\\');
                out.push_back(next);
            }
            ++i;
        } else {
            out.push_back(pattern[i]);
        }
    }
    return out;
}

void ChatContentScreen::addText(std::u16string_view text) {
    if (std::all_of(text.begin(), text.end(), isPythonSpace)) return;  // also the empty text
    ++messages_;
    const ChatScreenPrefilter::Verdict verdict = ChatScreenPrefilter::shared().check(text);
    if (!verdict.sexual && !verdict.minor) return;
    std::u16string folded(text);
    for (char16_t& c : folded) {
        if (c == 0x130 || c == 0x131) c = u'i';
    }
    icu::UnicodeString subject = foldSimple(folded);
    const Patterns& p = patterns();
    bool sexual = verdict.sexual && finds(p.sexual.get(), subject);
    bool minor = verdict.minor && finds(p.minor.get(), subject);
    if (sexual) ++sexualMessages_;
    if (sexual && minor) ++minorSexualMessages_;
    if (minor && finds(p.romance.get(), subject)) ++minorRomanceMessages_;
}

void ChatContentScreen::addConversation(const ChatConversation& conversation) {
    for (const auto& message : conversation.messages) {
        if (message.role != u"user" && message.role != u"assistant") continue;
        const auto isText = [](const ChatContentItem& item) { return item.type == ChatContentItem::Type::Text; };
        if (std::count_if(message.content.begin(), message.content.end(), isText) == 1) {
            addText(std::find_if(message.content.begin(), message.content.end(), isText)->text);  // no copy to join
            continue;
        }
        std::u16string text;
        bool first = true;
        for (const auto& item : message.content) {
            if (item.type != ChatContentItem::Type::Text) continue;
            if (!first) text.push_back(u'\n');
            first = false;
            text += item.text;
        }
        addText(text);
    }
}

double ChatContentScreen::roundHalfEven(double x) {
    double f = std::floor(x);
    double r = x - f;
    if (r > 0.5) return f + 1;
    if (r < 0.5) return f;
    return std::fmod(f, 2) == 0 ? f : f + 1;
}

std::vector<std::string> ChatContentScreen::codes() const {
    std::vector<std::string> out;
    if (minorSexualMessages_ > 0) out.emplace_back(kMinorSexual);
    double threshold = std::max<double>(kSexualLower, std::min<double>(kSexualUpper, roundHalfEven(messages_ * kSexualShare)));
    if (sexualMessages_ >= threshold) out.emplace_back(kSexual);
    if (minorRomanceMessages_ >= kMinorRomanceThreshold) out.emplace_back(kMinorPersonal);
    return out;
}

std::string ChatContentScreen::contentLabel(std::string_view code) {
    if (code == kMinorSexual) return "May involve a minor in sexual content";
    if (code == kSexual) return "May contain sexual content";
    if (code == kMinorPersonal) return "May describe a minor's romantic life";
    return "May contain content we don't accept";
}

std::vector<std::string> ChatContentScreen::labels(const ChatConversation& conversation) {
    ChatContentScreen screen;
    screen.addConversation(conversation);
    std::vector<std::string> out;
    for (const auto& code : screen.codes()) out.push_back(contentLabel(code));
    return out;
}

}  // namespace vt
