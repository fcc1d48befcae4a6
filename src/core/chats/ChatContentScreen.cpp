#include "chats/ChatContentScreen.h"

#include "chats/ChatScreenPrefilter.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace vt {

namespace {

constexpr std::u16string_view kWordBoundary =
    u"(?:(?<=[\\p{L}\\p{N}_])(?![\\p{L}\\p{N}_])|(?<![\\p{L}\\p{N}_])(?=[\\p{L}\\p{N}_]))";
constexpr std::u16string_view kWordClass = u"[\\p{L}\\p{N}_]";
constexpr std::u16string_view kPythonSpaceClass =
    u"[\\t\\n\\x{0B}\\f\\r\\x{1C}-\\x{1F} \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    u"\\x{3000}]";

bool isPythonSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x20 || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// A shared pattern text with its \b, \w and \s given their Python meanings.
std::unique_ptr<icu::RegexPattern> compile(std::string_view pattern) {
    std::u16string converted = ChatContentScreen::convertPattern(ScreenRules::utf16(pattern));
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

using Patterns = ScreenRules::Patterns<std::unique_ptr<icu::RegexPattern>>;

// Compiled once; RegexPattern is safe to share, each search makes its own matcher.
const Patterns& patterns() {
    static const Patterns shared(compile);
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
    ++counts_.messages;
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
    if (sexual) ++counts_.sexual;
    if (sexual && minor) ++counts_.minorSexual;
    if (minor && finds(p.romance.get(), subject)) ++counts_.minorRomance;
}

void ChatContentScreen::addConversation(const ChatConversation& conversation) {
    for (const auto& message : conversation.messages) addMessage(message);
}

void ChatContentScreen::addMessage(const ChatMessage& message) {
    if (message.role != u"user" && message.role != u"assistant") return;
    const auto isText = [](const ChatContentItem& item) { return item.type == ChatContentItem::Type::Text; };
    if (std::count_if(message.content.begin(), message.content.end(), isText) == 1) {
        addText(std::find_if(message.content.begin(), message.content.end(), isText)->text);  // no copy to join
        return;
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

std::vector<std::string> ChatContentScreen::codes() const { return ScreenRules::flags(counts_); }

std::string ChatContentScreen::contentLabel(std::string_view code) {
    if (code == kMinorSexual) return "May involve a minor in sexual content";
    if (code == kSexual) return "May contain sexual content";
    if (code == kMinorPersonal) return "May describe a minor's romantic life";
    return "May contain content we don't accept";
}

std::vector<std::string> ChatContentScreen::labels(const ChatConversation& conversation) {
    ChatContentScreen screen;
    screen.addConversation(conversation);
    return screen.labels();
}

std::vector<std::string> ChatContentScreen::labels() const {
    std::vector<std::string> out;
    for (const auto& code : codes()) out.push_back(contentLabel(code));
    return out;
}

}  // namespace vt
