#include "chats/ChatFormatDetector.h"

#include "chats/ChatReadError.h"
#include "text/EcmaJson.h"
#include "text/EcmaString.h"

namespace vt {

namespace {

constexpr size_t kSignatureHeadUnits = 2000;
constexpr size_t kHtmlHeadUnits = 500;

bool isLineStart(std::u16string_view text, size_t i) {
    return i == 0 || EcmaString::isLineTerminator(text[i - 1]);
}

// /^# Conversation: /m on the first 2,000 units.
bool hasConversationHeading(std::u16string_view text) {
    constexpr std::u16string_view heading = u"# Conversation: ";
    std::u16string_view head = EcmaString::head(text, kSignatureHeadUnits);
    for (size_t i = head.find(heading); i != std::u16string_view::npos; i = head.find(heading, i + 1)) {
        if (isLineStart(head, i)) return true;
    }
    return false;
}

// /^\*\*Sender:\*\* (Human|Assistant)\s*$/m anywhere.
bool hasSenderLine(std::u16string_view text) {
    constexpr std::u16string_view label = u"**Sender:** ";
    for (size_t i = text.find(label); i != std::u16string_view::npos; i = text.find(label, i + 1)) {
        if (!isLineStart(text, i)) continue;
        size_t p = i + label.size();
        std::u16string_view rest = text.substr(p);
        size_t wordLength = 0;
        if (rest.substr(0, 5) == u"Human") wordLength = 5;
        if (rest.substr(0, 9) == u"Assistant") wordLength = 9;
        if (wordLength == 0) continue;
        p += wordLength;
        // White space may follow up to the line's end; a line terminator is itself
        // white space, so the first one met ends the match.
        while (p < text.size() && EcmaString::isWhiteSpace(text[p]) && !EcmaString::isLineTerminator(text[p])) ++p;
        if (p == text.size() || EcmaString::isLineTerminator(text[p])) return true;
    }
    return false;
}

std::u16string notRecognised(std::u16string_view name) {
    return std::u16string(name) +
           u" isn't a conversations file we recognize. Upload the ZIP from the app's data export, or the files inside it.";
}

}  // namespace

bool ChatFormatDetector::hasClaudeMarkdownSignature(std::u16string_view text) {
    return hasConversationHeading(text) && hasSenderLine(text);
}

bool ChatFormatDetector::looksLikeHtml(std::u16string_view name, std::u16string_view text) {
    if (EcmaString::endsWithAsciiCaseless(name, u".htm") || EcmaString::endsWithAsciiCaseless(name, u".html")) {
        return true;
    }
    std::u16string_view head = EcmaString::head(text, kHtmlHeadUnits);
    size_t i = 0;
    while (i < head.size() && EcmaString::isWhiteSpace(head[i])) ++i;
    return i < head.size() && head[i] == u'<';
}

std::u16string ChatFormatDetector::defaultTitle(std::u16string_view name) {
    size_t dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

std::vector<ChatConversation> ChatFormatDetector::detect(std::u16string_view name, std::u16string_view text) const {
    bool markdownName =
        EcmaString::endsWithAsciiCaseless(name, u".md") || EcmaString::endsWithAsciiCaseless(name, u".markdown");
    bool signature = hasClaudeMarkdownSignature(text);
    if (markdownName || signature) {
        if (!signature) {
            throw ChatReadError(std::u16string(name) +
                                u" isn't a Claude conversation export. Markdown files must start with \"# Conversation:\".");
        }
        return parsers_.claudeMarkdown ? parsers_.claudeMarkdown(text, defaultTitle(name))
                                       : std::vector<ChatConversation>{};
    }

    if (looksLikeHtml(name, text)) {
        if (parsers_.isGeminiActivityPage && parsers_.isGeminiActivityPage(text) && parsers_.geminiActivityPage) {
            return parsers_.geminiActivityPage(text);
        }
        throw ChatReadError(notRecognised(name));
    }

    std::optional<EcmaValue> value = EcmaJson::parse(text);
    if (!value) throw ChatReadError(std::u16string(name) + u" isn't valid JSON.");

    for (const auto& format : parsers_.jsonFormats) {
        if (format.recognises && format.recognises(*value)) return format.parse(*value);
    }
    if (parsers_.raiseIfClaudeLinkList) parsers_.raiseIfClaudeLinkList(*value);
    throw ChatReadError(notRecognised(name));
}

}  // namespace vt
