/*
 * Turns HTML into plain text with light Markdown marks by running the whole text through a fixed
 * chain of passes, each of which builds a new string from the last. Preformatted blocks leave the
 * chain early: their text goes into a list, a numbered placeholder takes their place, and
 * restoreBlocks puts them back at the end, untouched by the passes between. Tags are matched by
 * hand-written scanners, and ForwardSearch keeps repeated searches for a closing mark from reading
 * the same stretch again. The order of the passes matters, since some need tags that later ones
 * remove, and entities are decoded only once the tags are gone.
 */
#include "chats/HtmlText.h"

#include "chats/ChatReadStopped.h"
#include "text/EcmaString.h"

#include <functional>
#include <stdexcept>
#include <vector>

namespace vt {

namespace {

// Marks both ends of a block number. toText drops this character from its input before
// setAsidePreformatted adds its own.
constexpr char16_t kPlaceholder = 0xE000;
constexpr size_t npos = std::u16string_view::npos;

char16_t lowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Whether the lower-case ASCII word stands at the position, in any case.
bool wordAt(std::u16string_view text, size_t at, std::u16string_view word) {
    // The first test keeps the subtraction in the second from wrapping below zero.
    if (at > text.size() || text.size() - at < word.size()) return false;
    for (size_t k = 0; k < word.size(); ++k) {
        if (lowerAscii(text[at + k]) != word[k]) return false;
    }
    return true;
}

size_t skipSpace(std::u16string_view text, size_t at) {
    while (at < text.size() && EcmaString::isWhiteSpace(text[at])) ++at;
    return at;
}

// The first position at or after a given one where a match starts. Callers ask
// with positions that never go backwards, so each pass scans the text once.
class ForwardSearch {
public:
    // The view is kept, not copied, so the text must outlive the search.
    ForwardSearch(std::u16string_view text, std::function<bool(size_t)> matchesAt)
        : text_(text), matchesAt_(std::move(matchesAt)) {}

    size_t from(size_t at) {
        // The last answer still holds if the new position lies between the start of that search
        // and its match; a search that found nothing holds for all later positions. With matches
        // at 10 and 50, from(3) scans to 10, from(7) answers 10 at once, and from(11) scans on to
        // 50. An earlier position would start a new scan.
        if (started_ && at >= searchedFrom_ && (found_ == npos || found_ >= at)) return found_;
        started_ = true;
        searchedFrom_ = at;
        found_ = npos;
        for (size_t i = at; i < text_.size(); ++i) {
            if (matchesAt_(i)) {
                found_ = i;
                break;
            }
        }
        return found_;
    }

private:
    std::u16string_view text_;
    std::function<bool(size_t)> matchesAt_;
    bool started_ = false;
    size_t searchedFrom_ = 0;
    size_t found_ = npos;
};

ForwardSearch closingAngle(std::u16string_view text) {
    return ForwardSearch(text, [text](size_t i) { return text[i] == u'>'; });
}

// <(script|style)[\s\S]*?<\/\1>  (any case)
std::u16string removeScriptsAndStyles(std::u16string_view text) {
    constexpr std::u16string_view names[] = {u"script", u"style"};
    constexpr std::u16string_view closings[] = {u"</script>", u"</style>"};
    // In the same order as names, so that index k means the same element in all three lists. Each
    // closing tag has its own search, because one search can remember only one kind of match.
    std::vector<ForwardSearch> closers;
    for (auto closing : closings) {
        closers.emplace_back(text, [text, closing](size_t i) { return wordAt(text, i, closing); });
    }
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'<') {
            bool removed = false;
            for (size_t k = 0; k < 2 && !removed; ++k) {
                if (!wordAt(text, i + 1, names[k])) continue;
                size_t close = closers[k].from(i + 1 + names[k].size());
                // Without a closing tag nothing is cut: the '<' is copied as text and the scan
                // goes on behind it, leaving the tag itself to removeTags.
                if (close == npos) continue;
                i = close + closings[k].size();
                removed = true;
            }
            if (removed) continue;
        }
        out.push_back(text[i++]);
    }
    return out;
}

// Replaces every match of a tag-shaped pattern. match(i) answers the end of a
// match that starts at '<' position i, or npos.
std::u16string replaceTags(std::u16string_view text, const std::function<size_t(size_t)>& match,
                           std::u16string_view replacement) {
    // The end that match answers must lie past i, or the loop would not move on. After a miss only
    // the '<' is copied, so a tag that starts later inside the failed stretch can still match.
    // Replacements are not scanned again.
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'<') {
            size_t end = match(i);
            if (end != npos) {
                out += replacement;
                i = end;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

// <\s*br\s*\/?>
std::u16string lineBreaks(std::u16string_view text) {
    return replaceTags(
        text,
        [text](size_t i) {
            size_t j = skipSpace(text, i + 1);
            if (!wordAt(text, j, u"br")) return npos;
            j = skipSpace(text, j + 2);
            if (j < text.size() && text[j] == u'/') ++j;
            return j < text.size() && text[j] == u'>' ? j + 1 : npos;
        },
        u"\n");
}

// <[^>]+>
std::u16string removeTags(std::u16string_view text) {
    ForwardSearch angle = closingAngle(text);
    return replaceTags(
        text,
        [&angle](size_t i) {
            size_t close = angle.from(i + 1);
            // At least one character is needed between the angles, so "<>" stays as text.
            return close == npos || close == i + 1 ? npos : close + 1;
        },
        u"");
}

// <\s*NAME[^>]*>  (any case), for an opening tag of the name.
std::function<size_t(size_t)> openingTag(std::u16string_view text, std::u16string_view name, ForwardSearch& angle) {
    // The returned function holds the search by reference, so angle must live as long as the
    // function is in use. Sharing it is sound because the positions asked for only grow as the
    // caller moves forward.
    return [text, name, &angle](size_t i) {
        size_t j = skipSpace(text, i + 1);
        if (!wordAt(text, j, name)) return npos;
        size_t close = angle.from(j + name.size());
        return close == npos ? npos : close + 1;
    };
}

// </\s*pre\s*>: the end of the closing tag at i, or npos.
size_t preClosingEnd(std::u16string_view text, size_t i) {
    if (text[i] != u'<' || i + 1 >= text.size() || text[i + 1] != u'/') return npos;
    size_t j = skipSpace(text, i + 2);
    if (!wordAt(text, j, u"pre")) return npos;
    j = skipSpace(text, j + 3);
    return j < text.size() && text[j] == u'>' ? j + 1 : npos;
}

// <\s*pre[^>]*>([\s\S]*?)<\/\s*pre\s*>: each block set aside, a numbered placeholder left.
std::u16string setAsidePreformatted(std::u16string_view text, std::vector<std::u16string>& blocks) {
    // Separate searches, one for the end of the opening tag and one for the closing tag, each
    // moving forward on its own.
    ForwardSearch angle = closingAngle(text);
    ForwardSearch closing(text, [text](size_t i) { return preClosingEnd(text, i) != npos; });
    auto opening = openingTag(text, u"pre", angle);
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'<') {
            size_t contentStart = opening(i);
            size_t close = contentStart == npos ? npos : closing.from(contentStart);
            // An opening tag with no closing one sets nothing aside and is copied on as ordinary
            // text.
            if (close != npos) {
                std::u16string_view content = text.substr(contentStart, close - contentStart);
                // The line breaks put the placeholder on a line of its own, so the fence that
                // replaces it starts a line. The first block leaves the number 0 between two
                // placeholders.
                out += u'\n';
                out += kPlaceholder;
                out += EcmaString::fromUtf8(std::to_string(blocks.size()));
                out += kPlaceholder;
                out += u'\n';
                // The block is finished here, with tags removed before entities are decoded, so
                // "&lt;b&gt;" in code stays as "<b>" and is not taken for a tag. The size read
                // above is this block's index, so the push must come after it.
                blocks.push_back(HtmlText::decodeEntities(removeTags(content)));
                i = preClosingEnd(text, close);
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

// <\s*\/?\s*code[^>]*>
std::u16string codeTags(std::u16string_view text) {
    // Opening and closing tags both become one backtick. Code inside a preformatted block gets
    // none, because that block has already been set aside.
    ForwardSearch angle = closingAngle(text);
    return replaceTags(
        text,
        [text, &angle](size_t i) {
            size_t j = skipSpace(text, i + 1);
            if (j < text.size() && text[j] == u'/') j = skipSpace(text, j + 1);
            if (!wordAt(text, j, u"code")) return npos;
            size_t close = angle.from(j + 4);
            return close == npos ? npos : close + 1;
        },
        u"`");
}

// <\s*t[dh]  followed by white space or '>': the end of the name, or npos.
size_t cellNameEnd(std::u16string_view text, size_t j) {
    // Only the two letters are compared; cellSeparators checks what follows them.
    if (!wordAt(text, j, u"td") && !wordAt(text, j, u"th")) return npos;
    return j + 2;
}

// <\/\s*t[dh]\s*>\s*(?=<\s*t[dh][\s>])
std::u16string cellSeparators(std::u16string_view text) {
    return replaceTags(
        text,
        [text](size_t i) {
            if (i + 1 >= text.size() || text[i + 1] != u'/') return npos;
            size_t j = cellNameEnd(text, skipSpace(text, i + 2));
            if (j == npos) return npos;
            j = skipSpace(text, j);
            if (j >= text.size() || text[j] != u'>') return npos;
            size_t end = skipSpace(text, j + 1);
            if (end >= text.size() || text[end] != u'<') return npos;
            size_t k = cellNameEnd(text, skipSpace(text, end + 1));
            if (k == npos || k >= text.size()) return npos;
            // The match ends at the '<' of the next cell, whose tag is left for removeTags:
            // "a</td> <td>b" becomes "a | <td>b". The last cell of a row has no cell after it and
            // so gets no separator.
            return (EcmaString::isWhiteSpace(text[k]) || text[k] == u'>') ? end : npos;
        },
        u" | ");
}

// <\s*li[^>]*>
std::u16string listItems(std::u16string_view text) {
    ForwardSearch angle = closingAngle(text);
    return replaceTags(text, openingTag(text, u"li", angle), u"\n- ");
}

// <\/\s*(p|div|h[1-6]|ul|ol|tr|table|blockquote)\s*>
std::u16string blockEnds(std::u16string_view text) {
    constexpr std::u16string_view names[] = {u"p",  u"div", u"h1", u"h2", u"h3",    u"h4",        u"h5",
                                             u"h6", u"ul",  u"ol", u"tr", u"table", u"blockquote"};
    return replaceTags(
        text,
        [text, &names](size_t i) {
            if (i + 1 >= text.size() || text[i + 1] != u'/') return npos;
            size_t j = skipSpace(text, i + 2);
            for (auto name : names) {
                if (!wordAt(text, j, name)) continue;
                // Only white space and '>' may follow the name, so "</pre>" passes the test for
                // "p" but fails here, and the loop goes on to the other names.
                size_t k = skipSpace(text, j + name.size());
                if (k < text.size() && text[k] == u'>') return k + 1;
            }
            return npos;
        },
        u"\n");
}

void appendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // Code points from 0x10000 up need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose
        // upper bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Answers -1 for anything that is not a digit of the base, which ends the digit loop in
// decodeNumeric.
int digitValue(char16_t c, bool hex) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (!hex) return -1;
    char16_t lower = lowerAscii(c);
    if (lower >= u'a' && lower <= u'f') return lower - u'a' + 10;
    return -1;
}

// &#x([0-9a-f]+);  or  &#(\d+);  - one pass of one kind.
std::u16string decodeNumeric(std::u16string_view text, bool hex) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] == u'#') {
            size_t j = i + 2;
            // In the hexadecimal pass npos marks a missing 'x' and makes the loop and the test
            // below fail, so "&#65;" is copied unchanged for the decimal pass.
            if (hex) j = (j < text.size() && lowerAscii(text[j]) == u'x') ? j + 1 : npos;
            size_t digits = j;
            uint64_t value = 0;
            bool tooLarge = false;
            while (j != npos && j < text.size() && digitValue(text[j], hex) >= 0) {
                value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digitValue(text[j], hex));
                if (value > 0x10FFFF) {
                    tooLarge = true;
                    // Held just above the largest code point, so that however many digits follow,
                    // the value cannot overflow.
                    value = 0x110000;
                }
                ++j;
            }
            if (j != npos && j > digits && j < text.size() && text[j] == u';') {
                // Thrown only for a complete reference: "&#x110000;" throws, while the same digits
                // without the semicolon are copied as text. The exception is not caught here and
                // ends decodeEntities or toText.
                if (tooLarge) throw std::range_error("Invalid code point");
                appendCodePoint(out, static_cast<uint32_t>(value));
                i = j + 1;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

// &([a-z]+);  (any case); only the exact lower-case names are known.
std::u16string decodeNamed(std::u16string_view text) {
    static const std::pair<std::u16string_view, std::u16string_view> known[] = {
        {u"amp", u"&"}, {u"lt", u"<"}, {u"gt", u">"}, {u"quot", u"\""}, {u"apos", u"'"}, {u"nbsp", u" "}};
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'&') {
            size_t j = i + 1;
            while (j < text.size() && ((text[j] >= u'a' && text[j] <= u'z') || (text[j] >= u'A' && text[j] <= u'Z'))) {
                ++j;
            }
            if (j > i + 1 && j < text.size() && text[j] == u';') {
                std::u16string_view name = text.substr(i + 1, j - i - 1);
                for (const auto& [entity, replacement] : known) {
                    if (name != entity) continue;
                    out += replacement;
                    i = j + 1;
                    break;
                }
                // True only when a known name was replaced. An unknown name is copied whole, with
                // its '&' and ';', so "&AMP;" and "&copy;" stay as they are.
                if (i == j + 1) continue;
                out += text.substr(i, j + 1 - i);
                i = j + 1;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

// [ \t]+ before a line break removed; then \n{3,} made two; then trimmed. In
// place: each pass writes no further than it has read.
std::u16string tidyLines(std::u16string text) {
    // Spaces go first because they can hide a run of empty lines: "a\n \n \nb" becomes "a\n\n\nb"
    // here, and the second loop then makes it "a\n\nb".
    size_t out = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && (text[j] == u' ' || text[j] == u'\t')) ++j;
        if (j > i) {
            // Blanks within a line or at the start of one are kept. Those at the very end of the
            // text are copied too and left to the trim.
            if (j == text.size() || text[j] != u'\n') {
                for (; i < j; ++i) text[out++] = text[i];
            }
            i = j;
            continue;
        }
        text[out++] = text[i++];
    }
    text.resize(out);
    out = 0;
    i = 0;
    while (i < text.size()) {
        if (text[i] != u'\n') {
            text[out++] = text[i++];
            continue;
        }
        size_t j = i;
        while (j < text.size() && text[j] == u'\n') ++j;
        for (size_t k = 0; k < std::min<size_t>(j - i, 2); ++k) text[out++] = u'\n';
        i = j;
    }
    text.resize(out);
    const std::u16string_view trimmed = EcmaString::trim(text);
    // The trimmed view points into text itself, so its offsets are taken before anything is
    // erased. The tail goes first, because erasing the front would shift the positions after it.
    const size_t start = static_cast<size_t>(trimmed.data() - text.data());
    const size_t length = trimmed.size();
    text.erase(start + length);
    text.erase(0, start);
    return text;
}

// \uE000(\d+)\uE000 becomes the fenced block of that number.
std::u16string restoreBlocks(std::u16string text, const std::vector<std::u16string>& blocks) {
    if (text.find(kPlaceholder) == std::u16string::npos) return text;  // nothing set aside: no copy
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == kPlaceholder) {
            size_t j = i + 1;
            size_t number = 0;
            bool inRange = true;
            while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') {
                number = number * 10 + static_cast<size_t>(text[j] - u'0');
                // Once false it stays false, so a long run of digits that wraps the number round
                // cannot pick a block. A number with no block leaves the characters as they are.
                if (number >= blocks.size()) inRange = false;
                ++j;
            }
            if (j > i + 1 && j < text.size() && text[j] == kPlaceholder && inRange) {
                out += u"```\n";
                out += blocks[number];
                out += u"\n```";
                i = j + 1;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

}  // namespace

std::u16string HtmlText::decodeEntities(std::u16string_view text) {
    // Hexadecimal, then decimal, then named. As names come last, "&amp;#65;" ends as "&#65;" and
    // is not decoded further, and "&amp;lt;" ends as "&lt;".
    return decodeNamed(decodeNumeric(decodeNumeric(text, true), false));
}

std::u16string HtmlText::toText(std::u16string_view html, const std::stop_token& stop) {
    std::u16string text;
    text.reserve(html.size());
    for (char16_t c : html) {
        if (c != kPlaceholder) text.push_back(c);
    }
    // Each pass is one scan of the text; the stop is looked at between them.
    const auto pass = [&stop, &text](auto&& step) {
        ChatReadStopped::throwIfRequested(stop);
        // The step reads a view of text and must return a string of its own; the old text is
        // replaced only after the step has finished.
        text = step(text);
    };
    // Goes first, so that nothing inside a script or style is taken for a tag or for text.
    pass(removeScriptsAndStyles);
    // Before the blocks are set aside, so that a "<br>" inside one still becomes a line break and
    // is not lost with the other tags.
    pass(lineBreaks);
    std::vector<std::u16string> blocks;
    pass([&blocks](std::u16string_view t) { return setAsidePreformatted(t, blocks); });
    pass(codeTags);
    // These passes look for tags, so they must run before removeTags drops whatever tags are left.
    pass(cellSeparators);
    pass(listItems);
    pass(blockEnds);
    pass(removeTags);
    // The entity passes one by one, so that no more than two forms of a long text live at once.
    pass([](std::u16string_view t) { return decodeNumeric(t, true); });
    pass([](std::u16string_view t) { return decodeNumeric(t, false); });
    pass(decodeNamed);
    ChatReadStopped::throwIfRequested(stop);
    // Runs while the blocks are still out of the text, so the indentation, trailing spaces and
    // empty lines of code are kept.
    text = tidyLines(std::move(text));
    return restoreBlocks(std::move(text), blocks);
}

}  // namespace vt
