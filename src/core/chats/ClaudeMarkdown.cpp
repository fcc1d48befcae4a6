#include "chats/ClaudeMarkdown.h"

#include "chats/ChatTime.h"
#include "chats/ChatTooLargeError.h"
#include "chats/ChatValueBytes.h"
#include "text/EcmaJson.h"
#include "text/EcmaString.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace vt {

namespace {

constexpr size_t kNone = std::u16string_view::npos;

bool isAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isWordChar(char16_t c) { return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_'; }

// `.` of a pattern: anything but a line terminator.
bool hasLineTerminator(std::u16string_view text) {
    for (char16_t c : text) {
        if (EcmaString::isLineTerminator(c)) return true;
    }
    return false;
}

bool startsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// What is being made from the text (a message, or the conversation's own
// fields), taken from the read's budget before or as it is made and given
// back when it goes. A take that passes the budget stops the read.
class Held {
public:
    explicit Held(MemoryBudget& budget) : budget_(budget) {}
    ~Held() { release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    void structure(size_t bytes) {
        structure_ += bytes;
        if (!budget_.take(bytes)) throw ChatBudgetExceeded();
    }
    void text(size_t bytes) {
        text_ += bytes;
        if (!budget_.takeText(bytes)) throw ChatBudgetExceeded();
    }
    void value(const ChatValueBytes& bytes) {
        structure(bytes.structure);
        text(bytes.text);
    }
    // A string of at most `units`, before it is made.
    void string(size_t units) { value(ChatValueBytes::ofString(units)); }
    // One more item of a list that grows by doubling.
    template <typename T>
    void element(const std::vector<T>& list) {
        if (list.size() < list.capacity()) return;
        structure(MemoryBudget::allocation(sizeof(T) * std::max<size_t>(1, list.size())));
    }

    void release() {
        budget_.give(structure_);
        budget_.giveText(text_);
        structure_ = 0;
        text_ = 0;
    }
    MemoryBudget& budget() { return budget_; }

private:
    MemoryBudget& budget_;
    size_t structure_ = 0;
    size_t text_ = 0;
};

// One line of the text: [begin, end), and where the next line begins (kNone
// after the last).
struct Line {
    size_t begin = 0;
    size_t end = 0;
    size_t next = kNone;
};

// The text's lines, found as they are asked for, so that no index of all of
// them is ever held. CR LF, a lone CR and LF each end a line: the lines are
// those of the text with every CR LF and lone CR made LF, split at LF.
class Lines {
public:
    Lines(std::u16string_view text, ChatReadCeiling& ceiling) : text_(text), ceiling_(ceiling) {}

    // Each line read is paid, so that no pass over the text goes unpaid.
    Line at(size_t begin) const {
        size_t i = begin;
        while (i < text_.size() && text_[i] != u'\n' && text_[i] != u'\r') ++i;
        ceiling_.pay({{ChatReadCeiling::Kind::MarkdownLine, 1}, {ChatReadCeiling::Kind::MarkdownUnit, i - begin}});
        if (i == text_.size()) return {begin, i, kNone};
        const bool crlf = text_[i] == u'\r' && i + 1 < text_.size() && text_[i + 1] == u'\n';
        return {begin, i, i + (crlf ? 2 : 1)};
    }
    std::u16string_view view(const Line& line) const { return text_.substr(line.begin, line.end - line.begin); }

    // A line that is "---" once trimmed, directly followed by a line that
    // begins "**Sender:**".
    bool isMessageStart(const Line& line) const {
        return line.next != kNone && startsWith(text_.substr(line.next), u"**Sender:**") &&
               EcmaString::trim(view(line)) == u"---";
    }
    // Where the first message start from `from` on begins, or kNone.
    size_t nextMessageStart(size_t from) const {
        for (size_t p = from; p != kNone;) {
            const Line line = at(p);
            if (isMessageStart(line)) return p;
            p = line.next;
        }
        return kNone;
    }

    // The lines from the one beginning at `from` to the one ending at `to`,
    // joined by LF (each line end made one LF), counted before it is made.
    std::u16string joined(size_t from, size_t to, Held& held) const {
        const std::u16string_view stretch = text_.substr(from, to - from);
        held.string(stretch.size());
        if (stretch.find(u'\r') == std::u16string_view::npos) return std::u16string(stretch);
        std::u16string out;
        out.reserve(stretch.size());
        for (size_t i = 0; i < stretch.size(); ++i) {
            if (stretch[i] != u'\r') {
                out.push_back(stretch[i]);
                continue;
            }
            out.push_back(u'\n');
            if (i + 1 < stretch.size() && stretch[i + 1] == u'\n') ++i;
        }
        return out;
    }

    ChatReadCeiling& ceiling() const { return ceiling_; }

private:
    std::u16string_view text_;
    ChatReadCeiling& ceiling_;
};

// ^\*\*(<label>):\*\*\s*(.*)$ for one of the labels: the label and the value.
std::optional<std::pair<std::u16string_view, std::u16string_view>> fieldLine(
    std::u16string_view line, std::initializer_list<std::u16string_view> labels) {
    if (!startsWith(line, u"**")) return std::nullopt;
    for (auto label : labels) {
        std::u16string_view rest = line.substr(2);
        if (!startsWith(rest, label) || !startsWith(rest.substr(label.size()), u":**")) continue;
        std::u16string_view value = rest.substr(label.size() + 3);
        size_t i = 0;
        while (i < value.size() && EcmaString::isWhiteSpace(value[i])) ++i;
        value = value.substr(i);
        if (hasLineTerminator(value)) return std::nullopt;
        return std::make_pair(label, value);
    }
    return std::nullopt;
}

struct Heading {
    bool result = false;
    std::u16string_view name;
};

// ^\*\*Tool( Result)?: (.+?)\*\*\s*$
std::optional<Heading> toolHeading(std::u16string_view line) {
    Heading heading;
    std::u16string_view rest;
    if (startsWith(line, u"**Tool Result: ")) {
        heading.result = true;
        rest = line.substr(15);
    } else if (startsWith(line, u"**Tool: ")) {
        rest = line.substr(8);
    } else {
        return std::nullopt;
    }
    std::u16string_view body = EcmaString::trimEnd(rest);
    if (body.size() < 3 || body.substr(body.size() - 2) != u"**") return std::nullopt;
    std::u16string_view name = body.substr(0, body.size() - 2);
    if (hasLineTerminator(name)) return std::nullopt;
    heading.name = EcmaString::trim(name);
    return heading;
}

// ^- ([A-Za-z][\w ]*): (.*)$: the key as written and the value.
std::optional<std::pair<std::u16string_view, std::u16string_view>> parameterLine(std::u16string_view line) {
    if (!startsWith(line, u"- ") || line.size() < 3 || !isAsciiLetter(line[2])) return std::nullopt;
    size_t end = 3;
    while (end < line.size() && (isWordChar(line[end]) || line[end] == u' ')) ++end;
    if (!startsWith(line.substr(end), u": ")) return std::nullopt;
    std::u16string_view value = line.substr(end + 2);
    if (hasLineTerminator(value)) return std::nullopt;
    value = EcmaString::trim(value);
    if (value.size() >= 2 && value.front() == u'`' && value.back() == u'`') value = value.substr(1, value.size() - 2);
    return std::make_pair(line.substr(2, end - 2), value);
}

// The key trimmed, lower-cased, with white-space runs made "_".
std::u16string parameterKey(std::u16string_view written) {
    std::u16string key;
    bool inSpace = false;
    for (char16_t c : EcmaString::trim(written)) {
        if (EcmaString::isWhiteSpace(c)) {
            if (!inSpace) key += u'_';
            inSpace = true;
            continue;
        }
        inSpace = false;
        key += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    }
    return key;
}

// ^(`{3,})[\w-]*\s*$: the backtick run of a fence opening.
std::optional<std::u16string_view> fenceOpening(std::u16string_view line) {
    size_t run = 0;
    while (run < line.size() && line[run] == u'`') ++run;
    if (run < 3) return std::nullopt;
    size_t i = run;
    while (i < line.size() && (isWordChar(line[i]) || line[i] == u'-')) ++i;
    while (i < line.size() && EcmaString::isWhiteSpace(line[i])) ++i;
    if (i != line.size()) return std::nullopt;
    return line.substr(0, run);
}

// The body of one message: the lines from a position up to a limit (the
// next message's start, or kNone for the end of the text).
class BodyReader {
public:
    BodyReader(const Lines& lines, size_t limit, Held& held) : lines_(lines), limit_(limit), held_(held) {}

    std::vector<ChatContentItem> read(size_t from) {
        size_t p = from;
        while (inRange(p)) {
            const Line line = lines_.at(p);
            std::optional<Heading> heading = toolHeading(lines_.view(line));
            p = heading ? readTool(*heading, line) : accumulate(line);
        }
        flush();
        return std::move(items_);
    }

private:
    bool inRange(size_t p) const { return p != kNone && p < limit_; }

    // Accumulated lines always follow each other, so they are kept as the
    // stretch of text they span (their line ends included).
    size_t accumulate(const Line& line) {
        if (!pending_) pendingBegin_ = line.begin;
        pending_ = true;
        pendingEnd_ = line.end;
        return line.next;
    }

    size_t skipBlank(size_t p) const {
        while (inRange(p)) {
            const Line line = lines_.at(p);
            if (!EcmaString::isBlank(lines_.view(line))) break;
            p = line.next;
        }
        return p;
    }

    void push(ChatContentItem item) {
        held_.element(items_);
        items_.push_back(std::move(item));
    }

    // Reads the tool block whose heading is the given line; answers where reading goes on.
    size_t readTool(const Heading& heading, const Line& headingLine) {
        size_t p = skipBlank(headingLine.next);
        EcmaValue::Object parameters;
        while (inRange(p)) {
            const Line line = lines_.at(p);
            const auto parameter = parameterLine(lines_.view(line));
            if (!parameter) break;
            held_.element(parameters);
            held_.string(parameter->first.size());
            held_.string(parameter->second.size());
            parameters.emplace_back(parameterKey(parameter->first),
                                    EcmaValue::string(std::u16string(parameter->second)));
            p = line.next;
        }
        const bool hasParameters = !parameters.empty();
        const size_t afterParameters = p;
        p = skipBlank(p);
        std::optional<Line> fenceLine;
        std::optional<std::u16string_view> fence;
        if (inRange(p)) {
            fenceLine = lines_.at(p);
            fence = fenceOpening(lines_.view(*fenceLine));
        }
        if (!hasParameters && !fence) return accumulate(headingLine);

        flush();
        std::optional<std::u16string> block;
        size_t next = afterParameters;
        if (fence) {
            // The block: the lines after the opening up to the first whose trimmed
            // text is the opening's backtick run, or to the end of the message.
            size_t close = fenceLine->next;
            size_t blockEnd = kNone;  // where the block's last line ends
            while (inRange(close)) {
                const Line line = lines_.at(close);
                if (EcmaString::trim(lines_.view(line)) == *fence) break;
                blockEnd = line.end;
                close = line.next;
            }
            block = blockEnd == kNone ? std::u16string() : lines_.joined(fenceLine->next, blockEnd, held_);
            next = inRange(close) ? lines_.at(close).next : kNone;
        }
        held_.string(heading.name.size());
        push(toolItem(heading, std::move(parameters), hasParameters, block));
        return next;
    }

    ChatContentItem toolItem(const Heading& heading, EcmaValue::Object parameters, bool hasParameters,
                             std::optional<std::u16string>& block) {
        std::u16string name(heading.name);
        if (heading.result) {
            return ChatContentItem::makeToolResult(std::move(name), std::move(block).value_or(u""), false);
        }
        if (hasParameters) {
            // Keys that begin with a letter are never array indexes, so they keep
            // the order they come in, the last value of a repeated key winning.
            EcmaValue input = EcmaValue::objectFromMembers(std::move(parameters));
            if (block) {
                held_.structure(MemoryBudget::allocation(2 * sizeof(EcmaValue::Member)));
                input.set(u"content", EcmaValue::string(std::move(*block)));
            }
            return ChatContentItem::makeToolUse(std::move(name), std::move(input));
        }
        // The block as JSON when it parses (counted as held once parsed), else as text.
        EcmaJson::Watch watch = lines_.ceiling().watch(true);
        std::optional<EcmaValue> parsed = EcmaJson::parse(*block, held_.budget(), &watch);
        if (held_.budget().exceeded()) throw ChatBudgetExceeded();
        if (parsed) {
            held_.value(ChatValueBytes::of(*parsed));
            return ChatContentItem::makeToolUse(std::move(name), std::move(*parsed));
        }
        EcmaValue input = EcmaValue::object();
        held_.structure(MemoryBudget::allocation(sizeof(EcmaValue::Member)));
        input.set(u"text", EcmaValue::string(std::move(*block)));
        return ChatContentItem::makeToolUse(std::move(name), std::move(input));
    }

    void flush() {
        if (!pending_) return;
        pending_ = false;
        const std::u16string_view stretch = lines_.view({pendingBegin_, pendingEnd_, kNone});
        const std::u16string_view text = EcmaString::trim(stretch);
        if (text.empty()) return;
        const size_t from = pendingBegin_ + static_cast<size_t>(text.data() - stretch.data());
        push(ChatContentItem::makeText(lines_.joined(from, from + text.size(), held_)));
    }

    const Lines& lines_;
    size_t limit_;
    Held& held_;
    bool pending_ = false;
    size_t pendingBegin_ = 0;
    size_t pendingEnd_ = 0;
    std::vector<ChatContentItem> items_;
};

std::optional<std::string> isoFromField(std::u16string_view text, Held& held) {
    held.string(text.size());
    EcmaValue value = EcmaValue::string(std::u16string(text));
    return ChatTime::isoFromText(&value);
}

// The message whose lines run from `from` (after its start line) up to `limit`.
std::optional<ChatMessage> readMessage(const Lines& lines, size_t from, size_t limit, Held& held) {
    std::optional<std::u16string_view> sender;
    std::optional<std::string> timestamp;
    std::vector<ChatContentItem> attachments;
    size_t p = from;
    for (; p != kNone && p < limit;) {
        const Line line = lines.at(p);
        auto field = fieldLine(lines.view(line), {u"Sender", u"Timestamp", u"Attachments"});
        if (!field) break;
        std::u16string_view value = EcmaString::trim(field->second);
        if (field->first == u"Sender") {
            sender = value;
        } else if (field->first == u"Timestamp") {
            Held transient(held.budget());
            timestamp = isoFromField(value, transient);
        } else {
            attachments.clear();
            size_t start = 0;
            while (start <= value.size()) {
                size_t comma = value.find(u',', start);
                if (comma == std::u16string_view::npos) comma = value.size();
                std::u16string_view piece = EcmaString::trim(value.substr(start, comma - start));
                if (!piece.empty()) {
                    held.element(attachments);
                    held.string(piece.size());
                    attachments.push_back(ChatContentItem::makeAttachment(std::u16string(piece)));
                }
                start = comma + 1;
            }
        }
        p = line.next;
    }
    if (!sender) return std::nullopt;
    ChatMessage message;
    message.role = *sender == u"Human" ? u"user" : u"assistant";
    message.timestamp = timestamp;
    message.content = BodyReader(lines, limit, held).read(p);
    for (auto& attachment : attachments) {
        held.element(message.content);
        message.content.push_back(std::move(attachment));
    }
    if (message.content.empty()) return std::nullopt;
    return message;
}

// The header fields as views into the text (a later line overrides an earlier one).
struct Header {
    std::u16string_view title;
    std::u16string_view uuid;
    std::u16string_view createdAt;
    std::u16string_view updatedAt;
};

Header readHeader(const Lines& lines, size_t limit) {
    Header header;
    constexpr std::u16string_view heading = u"# Conversation: ";
    for (size_t p = 0; p != kNone && p < limit;) {
        const Line line = lines.at(p);
        p = line.next;
        const std::u16string_view text = lines.view(line);
        if (startsWith(text, heading)) {
            std::u16string_view capture = text.substr(heading.size());
            if (!capture.empty() && !hasLineTerminator(capture)) header.title = EcmaString::trim(capture);
            continue;
        }
        auto field = fieldLine(text, {u"UUID", u"Created At", u"Updated At"});
        if (!field) continue;
        std::u16string_view value = EcmaString::trim(field->second);
        if (field->first == u"UUID") header.uuid = value;
        if (field->first == u"Created At") header.createdAt = value;
        if (field->first == u"Updated At") header.updatedAt = value;
    }
    return header;
}

}  // namespace

void ClaudeMarkdown::read(std::u16string_view text, std::u16string_view defaultTitle, MemoryBudget& budget,
                          const ChatConversationSink& sink, ChatReadCeiling& ceiling) {
    const Lines lines(text, ceiling);
    const size_t first = lines.nextMessageStart(0);
    const Header header = readHeader(lines, first);

    Held own(budget);  // the conversation's own fields, while its messages are read
    ChatConversation conversation;
    conversation.platform = "claude_chat";
    conversation.exportedFrom = "claude_markdown";
    const std::u16string_view title = header.title.empty() ? defaultTitle : header.title;
    own.string(title.size());
    conversation.title = std::u16string(title);
    own.string(header.uuid.empty() ? title.size() : header.uuid.size());
    conversation.id = header.uuid.empty() ? conversation.title : std::u16string(header.uuid);
    {
        Held transient(budget);
        conversation.createdAt = isoFromField(header.createdAt, transient);
        conversation.updatedAt = isoFromField(header.updatedAt, transient);
    }
    sink.handOver(std::move(conversation), [&](const std::function<void(ChatMessage&&)>& take) {
        for (size_t start = first; start != kNone;) {
            const size_t from = lines.at(start).next;  // a message start always has a next line
            const size_t next = lines.nextMessageStart(from);
            Held held(budget);  // what the message holds, until it is handed over
            if (std::optional<ChatMessage> message = readMessage(lines, from, next, held)) take(std::move(*message));
            start = next;
        }
    });
}

std::vector<ChatConversation> ClaudeMarkdown::parse(std::u16string_view text, std::u16string_view defaultTitle) {
    std::vector<ChatConversation> out;
    MemoryBudget unlimited;
    ChatReadCeiling unbounded = ChatReadCeiling::unbounded();
    read(text, defaultTitle, unlimited,
         {[&out](ChatConversation&& c) { out.push_back(std::move(c)); },
          [&out](size_t n) { out.resize(out.size() - n); }},
         unbounded);
    return out;
}

}  // namespace vt
