#include "chats/ClaudeMarkdown.h"

#include "chats/ChatFields.h"
#include "chats/ChatTime.h"
#include "text/EcmaJson.h"
#include "text/EcmaString.h"

#include <optional>

namespace vt {

namespace {

using Lines = std::vector<std::u16string_view>;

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

// CR LF and lone CR become LF (in storage, only when there is a CR); then the
// text is split at LF. The lines stay views into one text, one LF apart.
Lines splitLines(std::u16string_view text, std::u16string& storage) {
    storage.clear();
    if (text.find(u'\r') != std::u16string_view::npos) storage.reserve(text.size());
    for (size_t i = 0; i < text.size() && storage.capacity() > 0; ++i) {
        if (text[i] == u'\r') {
            storage.push_back(u'\n');
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            storage.push_back(text[i]);
        }
    }
    Lines lines;
    std::u16string_view all = storage.capacity() > 0 ? std::u16string_view(storage) : text;
    size_t start = 0;
    while (true) {
        size_t end = all.find(u'\n', start);
        if (end == std::u16string_view::npos) {
            lines.push_back(all.substr(start));
            break;
        }
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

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

bool isMessageStart(const Lines& lines, size_t i) {
    return EcmaString::trim(lines[i]) == u"---" && i + 1 < lines.size() && startsWith(lines[i + 1], u"**Sender:**");
}

struct Heading {
    bool result = false;
    std::u16string name;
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
    heading.name = std::u16string(EcmaString::trim(name));
    return heading;
}

// ^- ([A-Za-z][\w ]*): (.*)$
std::optional<std::pair<std::u16string, std::u16string>> parameterLine(std::u16string_view line) {
    if (!startsWith(line, u"- ") || line.size() < 3 || !isAsciiLetter(line[2])) return std::nullopt;
    size_t end = 3;
    while (end < line.size() && (isWordChar(line[end]) || line[end] == u' ')) ++end;
    if (!startsWith(line.substr(end), u": ")) return std::nullopt;
    std::u16string_view value = line.substr(end + 2);
    if (hasLineTerminator(value)) return std::nullopt;

    std::u16string key;
    bool inSpace = false;
    for (char16_t c : EcmaString::trim(line.substr(2, end - 2))) {
        if (EcmaString::isWhiteSpace(c)) {
            if (!inSpace) key += u'_';
            inSpace = true;
            continue;
        }
        inSpace = false;
        key += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    }
    value = EcmaString::trim(value);
    if (value.size() >= 2 && value.front() == u'`' && value.back() == u'`') value = value.substr(1, value.size() - 2);
    return std::make_pair(std::move(key), std::u16string(value));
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

std::u16string joinLines(const Lines& lines, size_t begin, size_t end) {
    std::u16string out;
    for (size_t i = begin; i < end; ++i) {
        if (i != begin) out += u'\n';
        out += lines[i];
    }
    return out;
}

class BodyReader {
public:
    explicit BodyReader(const Lines& lines) : lines_(lines) {}

    std::vector<ChatContentItem> read(size_t begin, size_t end) {
        size_t i = begin;
        while (i < end) {
            std::optional<Heading> heading = toolHeading(lines_[i]);
            i = heading ? readTool(*heading, i, end) : accumulate(i);
        }
        flush();
        return std::move(items_);
    }

private:
    // Accumulated lines always follow each other, so they are kept as a range
    // of lines and read as the stretch of text they span (its LFs included).
    size_t accumulate(size_t i) {
        if (pendingCount_ == 0) pendingBegin_ = i;
        ++pendingCount_;
        return i + 1;
    }

    size_t skipBlank(size_t i, size_t end) const {
        while (i < end && EcmaString::isBlank(lines_[i])) ++i;
        return i;
    }

    // Reads the tool block that starts at the heading line; answers where reading goes on.
    size_t readTool(const Heading& heading, size_t headingLine, size_t end) {
        size_t i = skipBlank(headingLine + 1, end);
        EcmaValue parameters = EcmaValue::object();
        bool hasParameters = false;
        while (i < end) {
            auto parameter = parameterLine(lines_[i]);
            if (!parameter) break;
            parameters.set(std::move(parameter->first), EcmaValue::string(std::move(parameter->second)));
            hasParameters = true;
            ++i;
        }
        size_t afterParameters = i;
        i = skipBlank(i, end);
        std::optional<std::u16string_view> fence = i < end ? fenceOpening(lines_[i]) : std::nullopt;
        if (!hasParameters && !fence) return accumulate(headingLine);

        flush();
        std::optional<std::u16string> block;
        size_t next = afterParameters;
        if (fence) {
            size_t close = i + 1;
            while (close < end && EcmaString::trim(lines_[close]) != *fence) ++close;
            block = joinLines(lines_, i + 1, close);
            next = close < end ? close + 1 : end;
        }
        items_.push_back(toolItem(heading, hasParameters, std::move(parameters), block));
        return next;
    }

    static ChatContentItem toolItem(const Heading& heading, bool hasParameters, EcmaValue parameters,
                                    const std::optional<std::u16string>& block) {
        if (heading.result) return ChatContentItem::makeToolResult(heading.name, block.value_or(u""), false);
        if (hasParameters) {
            if (block) parameters.set(u"content", EcmaValue::string(*block));
            return ChatContentItem::makeToolUse(heading.name, std::move(parameters));
        }
        std::optional<EcmaValue> parsed = EcmaJson::parse(*block, EcmaJson::budgetFor(2 * block->size()));
        if (parsed) return ChatContentItem::makeToolUse(heading.name, std::move(*parsed));
        EcmaValue input = EcmaValue::object();
        input.set(u"text", EcmaValue::string(*block));
        return ChatContentItem::makeToolUse(heading.name, std::move(input));
    }

    void flush() {
        if (pendingCount_ == 0) return;
        const std::u16string_view first = lines_[pendingBegin_];
        const std::u16string_view last = lines_[pendingBegin_ + pendingCount_ - 1];
        const std::u16string_view joined(first.data(), static_cast<size_t>(last.data() + last.size() - first.data()));
        pendingCount_ = 0;
        std::u16string_view text = EcmaString::trim(joined);
        if (!text.empty()) items_.push_back(ChatContentItem::makeText(std::u16string(text)));
    }

    const Lines& lines_;
    size_t pendingBegin_ = 0;
    size_t pendingCount_ = 0;
    std::vector<ChatContentItem> items_;
};

std::optional<ChatMessage> readMessage(const Lines& lines, size_t begin, size_t end) {
    std::optional<std::u16string_view> sender;
    std::optional<std::string> timestamp;
    std::vector<ChatContentItem> attachments;
    size_t i = begin;
    for (; i < end; ++i) {
        auto field = fieldLine(lines[i], {u"Sender", u"Timestamp", u"Attachments"});
        if (!field) break;
        std::u16string_view value = EcmaString::trim(field->second);
        if (field->first == u"Sender") {
            sender = value;
        } else if (field->first == u"Timestamp") {
            EcmaValue text = EcmaValue::string(std::u16string(value));
            timestamp = ChatTime::isoFromText(&text);
        } else {
            attachments.clear();
            size_t start = 0;
            while (start <= value.size()) {
                size_t comma = value.find(u',', start);
                if (comma == std::u16string_view::npos) comma = value.size();
                std::u16string_view piece = EcmaString::trim(value.substr(start, comma - start));
                if (!piece.empty()) attachments.push_back(ChatContentItem::makeAttachment(std::u16string(piece)));
                start = comma + 1;
            }
        }
    }
    if (!sender) return std::nullopt;
    ChatMessage message;
    message.role = *sender == u"Human" ? u"user" : u"assistant";
    message.timestamp = timestamp;
    message.content = BodyReader(lines).read(i, end);
    for (auto& attachment : attachments) message.content.push_back(std::move(attachment));
    if (message.content.empty()) return std::nullopt;
    return message;
}

struct Header {
    std::u16string title;
    std::u16string uuid;
    std::u16string createdAt;
    std::u16string updatedAt;
};

Header readHeader(const Lines& lines, size_t end) {
    Header header;
    constexpr std::u16string_view heading = u"# Conversation: ";
    for (size_t i = 0; i < end; ++i) {
        std::u16string_view line = lines[i];
        if (startsWith(line, heading)) {
            std::u16string_view capture = line.substr(heading.size());
            if (!capture.empty() && !hasLineTerminator(capture)) header.title = EcmaString::trim(capture);
            continue;
        }
        auto field = fieldLine(line, {u"UUID", u"Created At", u"Updated At"});
        if (!field) continue;
        std::u16string value(EcmaString::trim(field->second));
        if (field->first == u"UUID") header.uuid = std::move(value);
        if (field->first == u"Created At") header.createdAt = std::move(value);
        if (field->first == u"Updated At") header.updatedAt = std::move(value);
    }
    return header;
}

std::optional<std::string> isoFromField(const std::u16string& text) {
    EcmaValue value = EcmaValue::string(text);
    return ChatTime::isoFromText(&value);
}

}  // namespace

std::vector<ChatConversation> ClaudeMarkdown::parse(std::u16string_view text, std::u16string_view defaultTitle) {
    std::u16string storage;
    Lines lines = splitLines(text, storage);
    std::vector<size_t> starts;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (isMessageStart(lines, i)) starts.push_back(i);
    }
    Header header = readHeader(lines, starts.empty() ? lines.size() : starts.front());

    ChatConversation conversation;
    conversation.platform = "claude_chat";
    conversation.exportedFrom = "claude_markdown";
    conversation.title = header.title.empty() ? std::u16string(defaultTitle) : header.title;
    conversation.id = header.uuid.empty() ? conversation.title : header.uuid;
    conversation.createdAt = isoFromField(header.createdAt);
    conversation.updatedAt = isoFromField(header.updatedAt);
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] : lines.size();
        if (auto message = readMessage(lines, starts[k] + 1, end)) conversation.messages.push_back(std::move(*message));
    }
    std::vector<ChatConversation> out;  // moved in: a braced list would copy every text
    out.push_back(std::move(conversation));
    return out;
}

}  // namespace vt
