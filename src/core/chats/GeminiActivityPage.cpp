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
// One part of a body between line breaks ("<br\s*\/?>", any case): its text
// from `start`, and where the next part starts (npos after the last). Parts
// are found one after the other, so a body of millions of breaks is never
// held as a list of them.
struct Part {
    std::u16string_view text;
    size_t next = npos;
};

Part partAt(std::u16string_view body, size_t start) {
    for (size_t i = body.find(u'<', start); i != npos; i = body.find(u'<', i + 1)) {
        // The name follows "<" at once: "< br>" is text, not a break.
        size_t j = i + 1;
        if (!wordAt(body, j, u"br")) continue;
        j = skipSpace(body, j + 2);
        if (j < body.size() && body[j] == u'/') ++j;
        if (j >= body.size() || body[j] != u'>') continue;
        return {body.substr(start, i - start), j + 1};
    }
    return {body.substr(start), npos};
}

// A piece of the page read: one piece and its units.
void payPiece(ChatReadCeiling& ceiling, size_t units) {
    ceiling.pay({{ChatReadCeiling::Kind::HtmlPiece, 1}, {ChatReadCeiling::Kind::HtmlUnit, units}});
}

// partAt, its scan paid: each part found is a piece of the page read.
Part paidPartAt(std::u16string_view body, size_t start, ChatReadCeiling& ceiling) {
    const Part part = partAt(body, start);
    payPiece(ceiling, (part.next == npos ? body.size() : part.next) - start);
    return part;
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

// The part's text on one line: no-break spaces made plain, white-space runs one space, trimmed.
std::u16string collapsed(std::u16string_view part, ChatReadCeiling& ceiling) {
    payPiece(ceiling, part.size());
    std::u16string text = HtmlText::toText(part, ceiling.stop());
    for (char16_t& c : text) {
        if (c == 0x00A0 || c == 0x202F) c = u' ';
    }
    return std::u16string(EcmaString::trim(EcmaString::collapseWhiteSpace(text)));
}

bool isDate(std::u16string_view part, ChatReadCeiling& ceiling) {
    return ActivityDate::parse(collapsed(part, ceiling)).has_value();
}

// The date part: the last part from index 1 on before the answer's start (the
// first part with a block element) that is a date, else the first part from
// index 1 on anywhere that is one.
std::optional<Part> datePart(std::u16string_view body, size_t secondStart, ChatReadCeiling& ceiling) {
    std::optional<Part> date;
    for (size_t start = secondStart; start != npos;) {
        const Part part = paidPartAt(body, start, ceiling);
        if (hasBlockElement(part.text)) break;
        if (isDate(part.text, ceiling)) date = part;
        start = part.next;
    }
    if (date) return date;
    for (size_t start = secondStart; start != npos;) {
        const Part part = paidPartAt(body, start, ceiling);
        if (isDate(part.text, ceiling)) return part;
        start = part.next;
    }
    return std::nullopt;
}

// The prompt lines: the first part without its prefix, then the parts up to
// the date part.
std::u16string promptOf(const std::u16string& first, std::u16string_view body, size_t secondStart,
                        const Part& date, ChatReadCeiling& ceiling) {
    std::u16string prompt = first.substr(GeminiPrompts::promptedPrefix(first));
    bool attachments = false;
    for (size_t start = secondStart; start != npos && body.data() + start != date.text.data();) {
        const Part part = paidPartAt(body, start, ceiling);
        start = part.next;
        const std::u16string text = collapsed(part.text, ceiling);
        if (text.empty()) continue;
        if (isAttachmentCount(text)) {
            attachments = true;
            continue;
        }
        if (isGeneratedImages(text)) continue;
        if (attachments && text[0] == u'-' && hasTag(part.text, {u"a"})) continue;
        prompt += u'\n';
        prompt += text;
    }
    return std::u16string(EcmaString::trim(prompt));
}

// The cell's scans (its title, its body) are paid by the caller.
std::optional<GeminiPrompts::Record> recordOf(std::u16string_view cellText, ChatReadCeiling& ceiling) {
    if (!namesGemini(cellText)) return std::nullopt;
    std::optional<std::u16string_view> body = bodyOf(cellText);
    if (!body || body->empty()) return std::nullopt;
    const Part first = paidPartAt(*body, 0, ceiling);
    const std::u16string firstText = collapsed(first.text, ceiling);
    if (first.next == npos) return std::nullopt;  // no part from index 1 on, so no date
    std::optional<Part> date = datePart(*body, first.next, ceiling);
    if (GeminiPrompts::promptedPrefix(firstText) == 0 || !date) return std::nullopt;

    std::u16string prompt = promptOf(firstText, *body, first.next, *date, ceiling);
    std::optional<std::string> at = ActivityDate::parse(collapsed(date->text, ceiling));
    // The parts after the date, joined again by breaks, are the rest of the
    // body as it stands: every break becomes a line break in the text alike.
    // (Decoded even when the record is dropped: a bad reference fails the file.)
    std::u16string answer;
    if (date->next != npos) {
        const std::u16string_view rest = body->substr(date->next);
        payPiece(ceiling, rest.size());
        answer = HtmlText::toText(rest, ceiling.stop());
    }
    if (prompt.empty() || !at) return std::nullopt;
    return GeminiPrompts::Record{*at, std::move(prompt), std::move(answer)};
}

}  // namespace

bool GeminiActivityPage::recognises(std::u16string_view text) {
    return text.find(u"class=\"outer-cell") != npos && namesGemini(text);
}

std::vector<ChatConversation> GeminiActivityPage::parse(std::u16string_view text) {
    ChatReadCeiling unbounded = ChatReadCeiling::unbounded();
    return parse(text, unbounded);
}

std::vector<ChatConversation> GeminiActivityPage::parse(std::u16string_view text, ChatReadCeiling& ceiling) {
    std::vector<GeminiPrompts::Record> records;
    size_t at = text.find(kCellStart);
    while (at != npos) {
        size_t next = text.find(kCellStart, at + kCellStart.size());
        std::u16string_view cell = text.substr(at + kCellStart.size(),
                                               (next == npos ? text.size() : next) - at - kCellStart.size());
        payPiece(ceiling, cell.size());
        if (auto record = recordOf(cell, ceiling)) records.push_back(std::move(*record));
        at = next;
    }
    return GeminiPrompts::group(std::move(records), "gemini_takeout_activity_html");
}

}  // namespace vt
