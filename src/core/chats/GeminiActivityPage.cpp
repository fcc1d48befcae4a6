#include "chats/GeminiActivityPage.h"

#include "chats/ActivityDate.h"
#include "chats/GeminiPrompts.h"
#include "chats/HtmlText.h"
#include "text/EcmaString.h"

#include <optional>

namespace vt {

namespace {

constexpr size_t npos = std::u16string_view::npos;
constexpr std::u16string_view kCellStart = u"<div class=\"outer-cell";
constexpr std::u16string_view kContentCell = u"<div class=\"content-cell";

char16_t lowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
bool isWordChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool wordAt(std::u16string_view text, size_t at, std::u16string_view lowerWord) {
    if (at > text.size() || text.size() - at < lowerWord.size()) return false;
    for (size_t k = 0; k < lowerWord.size(); ++k) {
        if (lowerAscii(text[at + k]) != lowerWord[k]) return false;
    }
    return true;
}

size_t skipSpace(std::u16string_view text, size_t at) {
    while (at < text.size() && EcmaString::isWhiteSpace(text[at])) ++at;
    return at;
}

// "mdl-typography--title">\s*(?:Gemini|Bard)  (any case)
bool namesGemini(std::u16string_view text) {
    constexpr std::u16string_view title = u"\"mdl-typography--title\">";
    for (size_t i = 0; i + title.size() <= text.size(); ++i) {
        if (text[i] != u'"' || !wordAt(text, i, title)) continue;
        size_t j = skipSpace(text, i + title.size());
        if (wordAt(text, j, u"gemini") || wordAt(text, j, u"bard")) return true;
    }
    return false;
}

// The first '"' at or after a position; asked with positions that never go
// backwards, so a page is scanned once however many cells open and fail.
class NextQuote {
public:
    explicit NextQuote(std::u16string_view text) : text_(text) {}
    size_t from(size_t at) {
        if (found_ != npos && found_ >= at && at >= from_) return found_;
        if (exhausted_ && at >= from_) return npos;
        from_ = at;
        found_ = text_.find(u'"', at);
        exhausted_ = found_ == npos;
        return found_;
    }

private:
    std::u16string_view text_;
    size_t from_ = 0;
    size_t found_ = npos;
    bool exhausted_ = false;
};

// <div class="content-cell[^"]*CLASS": where the tag's class list ends (at its quote), or npos.
size_t contentCellEndingIn(std::u16string_view text, size_t at, std::u16string_view lastClass, NextQuote& quotes) {
    if (text.substr(at, kContentCell.size()) != kContentCell) return npos;
    size_t runStart = at + kContentCell.size();
    size_t quote = quotes.from(runStart);
    if (quote == npos || quote - runStart < lastClass.size()) return npos;
    return text.substr(quote - lastClass.size(), lastClass.size()) == lastClass ? quote : npos;
}

// <div class="content-cell[^"]*mdl-typography--body-1">([\s\S]*?)<\/div>\s*<div class="content-cell[^"]*text-right"
std::optional<std::u16string_view> bodyOf(std::u16string_view cell) {
    NextQuote openingQuotes(cell);
    size_t contentStart = npos;
    for (size_t at = cell.find(kContentCell); at != npos; at = cell.find(kContentCell, at + 1)) {
        size_t quote = contentCellEndingIn(cell, at, u"mdl-typography--body-1", openingQuotes);
        if (quote != npos && quote + 1 < cell.size() && cell[quote + 1] == u'>') {
            contentStart = quote + 2;
            break;
        }
    }
    if (contentStart == npos) return std::nullopt;
    NextQuote closingQuotes(cell);
    for (size_t close = cell.find(u"</div>", contentStart); close != npos; close = cell.find(u"</div>", close + 1)) {
        size_t next = skipSpace(cell, close + 6);
        if (contentCellEndingIn(cell, next, u"text-right", closingQuotes) != npos) {
            return cell.substr(contentStart, close - contentStart);
        }
    }
    return std::nullopt;
}

// The body split at <br\s*\/?>  (any case).
std::vector<std::u16string_view> splitAtBreaks(std::u16string_view body) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != u'<') continue;
        // The name follows "<" at once: "< br>" is text, not a break.
        size_t j = i + 1;
        if (!wordAt(body, j, u"br")) continue;
        j = skipSpace(body, j + 2);
        if (j < body.size() && body[j] == u'/') ++j;
        if (j >= body.size() || body[j] != u'>') continue;
        parts.push_back(body.substr(start, i - start));
        start = j + 1;
        i = j;
    }
    parts.push_back(body.substr(start));
    return parts;
}

// <NAME\b (any case) for one of the names.
bool hasTag(std::u16string_view html, std::initializer_list<std::u16string_view> names) {
    for (size_t i = html.find(u'<'); i != npos; i = html.find(u'<', i + 1)) {
        for (auto name : names) {
            if (!wordAt(html, i + 1, name)) continue;
            size_t end = i + 1 + name.size();
            if (end == html.size() || !isWordChar(html[end])) return true;
        }
    }
    return false;
}

bool hasBlockElement(std::u16string_view html) {
    return hasTag(html, {u"p", u"ul", u"ol", u"li", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"pre", u"table",
                         u"blockquote", u"div"});
}

// Digits, then the word (any case), an optional plural "s" and an optional full stop, to the end.
bool countedLine(std::u16string_view text, std::u16string_view lowerWord) {
    size_t i = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
    if (i == 0 || !wordAt(text, i, lowerWord)) return false;
    i += lowerWord.size();
    if (i < text.size() && lowerAscii(text[i]) == u's') ++i;
    if (i < text.size() && text[i] == u'.') ++i;
    return i == text.size();
}

// ^attached \d+ files?\.?$
bool isAttachmentCount(std::u16string_view text) {
    return wordAt(text, 0, u"attached ") && countedLine(text.substr(9), u" file");
}

// ^\d+ generated images?\.?$
bool isGeneratedImages(std::u16string_view text) { return countedLine(text, u" generated image"); }

class Cell {
public:
    explicit Cell(std::vector<std::u16string_view> parts) : parts_(std::move(parts)), collapsed_(parts_.size()) {}

    const std::vector<std::u16string_view>& parts() const { return parts_; }

    // The part's text on one line: no-break spaces made plain, white-space runs one space, trimmed.
    const std::u16string& collapsed(size_t i) {
        if (!collapsed_[i]) {
            std::u16string text = HtmlText::toText(parts_[i]);
            for (char16_t& c : text) {
                if (c == 0x00A0 || c == 0x202F) c = u' ';
            }
            collapsed_[i] = std::u16string(EcmaString::trim(EcmaString::collapseWhiteSpace(text)));
        }
        return *collapsed_[i];
    }

    bool isDate(size_t i) { return ActivityDate::parse(collapsed(i)).has_value(); }

private:
    std::vector<std::u16string_view> parts_;
    std::vector<std::optional<std::u16string>> collapsed_;
};

std::optional<size_t> datePart(Cell& cell, size_t answerStart) {
    for (size_t i = answerStart; i > 1; --i) {
        if (cell.isDate(i - 1)) return i - 1;
    }
    for (size_t i = 1; i < cell.parts().size(); ++i) {
        if (cell.isDate(i)) return i;
    }
    return std::nullopt;
}

std::u16string promptOf(Cell& cell, size_t date) {
    const std::u16string& first = cell.collapsed(0);
    std::u16string prompt = first.substr(GeminiPrompts::promptedPrefix(first));
    bool attachments = false;
    for (size_t i = 1; i < date; ++i) {
        const std::u16string& text = cell.collapsed(i);
        if (text.empty()) continue;
        if (isAttachmentCount(text)) {
            attachments = true;
            continue;
        }
        if (isGeneratedImages(text)) continue;
        if (attachments && text[0] == u'-' && hasTag(cell.parts()[i], {u"a"})) continue;
        prompt += u'\n';
        prompt += text;
    }
    return std::u16string(EcmaString::trim(prompt));
}

std::optional<GeminiPrompts::Record> recordOf(std::u16string_view cellText) {
    if (!namesGemini(cellText)) return std::nullopt;
    std::optional<std::u16string_view> body = bodyOf(cellText);
    if (!body || body->empty()) return std::nullopt;
    Cell cell(splitAtBreaks(*body));
    const auto& parts = cell.parts();
    size_t answerStart = parts.size();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (hasBlockElement(parts[i])) {
            answerStart = i;
            break;
        }
    }
    std::optional<size_t> date = datePart(cell, answerStart);
    if (GeminiPrompts::promptedPrefix(cell.collapsed(0)) == 0 || !date) return std::nullopt;

    std::u16string prompt = promptOf(cell, *date);
    std::optional<std::string> at = ActivityDate::parse(cell.collapsed(*date));
    std::u16string answerHtml;
    for (size_t i = *date + 1; i < parts.size(); ++i) {
        if (i != *date + 1) answerHtml += u"<br>";
        answerHtml += parts[i];
    }
    std::u16string answer = HtmlText::toText(answerHtml);
    if (prompt.empty() || !at) return std::nullopt;
    return GeminiPrompts::Record{*at, std::move(prompt), std::move(answer)};
}

}  // namespace

bool GeminiActivityPage::recognises(std::u16string_view text) {
    return text.find(u"class=\"outer-cell") != npos && namesGemini(text);
}

std::vector<ChatConversation> GeminiActivityPage::parse(std::u16string_view text) {
    std::vector<GeminiPrompts::Record> records;
    size_t at = text.find(kCellStart);
    while (at != npos) {
        size_t next = text.find(kCellStart, at + kCellStart.size());
        std::u16string_view cell = text.substr(at + kCellStart.size(),
                                               (next == npos ? text.size() : next) - at - kCellStart.size());
        if (auto record = recordOf(cell)) records.push_back(std::move(*record));
        at = next;
    }
    return GeminiPrompts::group(std::move(records), "gemini_takeout_activity_html");
}

}  // namespace vt
