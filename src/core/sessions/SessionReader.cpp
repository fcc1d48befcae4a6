#include "sessions/SessionReader.h"

#include "sessions/ContentScreen.h"
#include "sessions/MetricsAccumulator.h"
#include "sessions/SessionFileReader.h"
#include "sessions/Utf8Repair.h"
#include "text/JsonReader.h"
#include "text/PlatformText.h"

#include <algorithm>
#include <array>
#include <memory>

namespace vt::SessionReader {

namespace {

static_assert(SessionFileReader::kLinePadding >= JsonReader::kPadding);

constexpr std::string_view kMissingType = "(missing)";
constexpr size_t kTitleCharacters = 120;
constexpr size_t kCutTitleCharacters = 117;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

constexpr std::array<std::string_view, 4> kCodexTypes = {"session_meta", "event_msg", "response_item",
                                                          "turn_context"};
constexpr std::array<std::string_view, 5> kClaudeTypes = {"user", "assistant", "system", "file-history-snapshot",
                                                           "queue-operation"};
constexpr std::array<std::string_view, 2> kChatTypes = {"vt_conversation", "vt_message"};
constexpr std::array<std::string_view, 5> kChatSources = {"claude_chat", "chatgpt", "gemini", "grok", "deepseek"};

template <size_t N>
bool isOneOf(std::string_view text, const std::array<std::string_view, N>& set) {
    return std::find(set.begin(), set.end(), text) != set.end();
}

std::optional<std::string_view> nonEmptyString(const JsonView& object, std::string_view key) {
    std::optional<std::string_view> text = object.stringAt(key);
    return text && !text->empty() ? text : std::nullopt;
}

template <size_t N>
std::optional<std::string> firstNonEmpty(const JsonView& object, const std::array<std::string_view, N>& keys) {
    for (std::string_view key : keys) {
        if (const auto text = nonEmptyString(object, key)) return std::string(*text);
    }
    return std::nullopt;
}

std::optional<std::string> detectSource(const JsonView& record, std::string_view eventType) {
    if (isOneOf(eventType, kCodexTypes)) return std::string("codex");
    if (isOneOf(eventType, kClaudeTypes)) return std::string("claude_code");
    if (isCursorRecord(record)) return std::string("cursor");
    if (isOneOf(eventType, kChatTypes)) {
        std::optional<std::string_view> platform = record.stringAt("platform");
        if (platform && isOneOf(*platform, kChatSources)) return std::string(*platform);
        return std::string("chat");
    }
    return std::nullopt;
}

bool isBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// Only a line whose JSON text starts with "{" can hold a record; any other
// line is invalid whether or not it parses, so it is not parsed at all (which
// also spares repairing long runs of binary junk).
bool mayHoldObject(std::string_view line) {
    const size_t start = line.find_first_not_of(" \t\n\r");
    return start != std::string_view::npos && line[start] == '{';
}

// Line breaks for titles: LF, VT, FF, CR (CR LF counts once), U+0085, U+2028, U+2029.
size_t lineBreakLength(std::string_view text, size_t pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c == '\r') return pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
    if (c >= '\n' && c <= '\f') return 1;
    if (c == 0xC2 && pos + 1 < text.size() && static_cast<unsigned char>(text[pos + 1]) == 0x85) return 2;
    if (c == 0xE2 && pos + 2 < text.size() && static_cast<unsigned char>(text[pos + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[pos + 2]) == 0xA8 || static_cast<unsigned char>(text[pos + 2]) == 0xA9)) {
        return 3;
    }
    return 0;
}

std::string hexDigest(const std::array<uint8_t, 32>& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (uint8_t byte : digest) {
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
    }
    return out;
}

struct MessageView {
    std::string_view role;
    std::string_view text;
};

// The conversational message of a record, its text viewed where possible.
std::optional<MessageView> messageOf(const JsonView& record, std::string_view type,
                                     const std::optional<std::string>& source, std::string& storage) {
    std::optional<std::string_view> role;
    JsonView content;
    std::string_view roleText;
    if (source == "codex") {
        if (type != "response_item") return std::nullopt;
        JsonView payload = record.objectAt("payload");
        if (!payload) return std::nullopt;
        std::optional<std::string_view> payloadType = payload->stringAt("type");
        if (!payloadType || *payloadType != "message") return std::nullopt;
        role = payload->stringAt("role");
        if (!role) return std::nullopt;
        roleText = *role;
        content = payload->find("content");
    } else {
        JsonView message = record.objectAt("message");
        if (!message) return std::nullopt;
        if (type != "user" && type != "assistant" && type != "vt_message" && !isCursorRecord(record)) {
            return std::nullopt;
        }
        role = message->stringAt("role");
        if (!role) role = record.stringAt("role");
        roleText = role ? std::string_view(*role) : type;
        content = message->find("content");
    }
    if (roleText != "user" && roleText != "assistant") return std::nullopt;
    return MessageView{roleText, contentTextView(content, storage)};
}

// The JSON reader of this thread, kept between files for its buffers; after a
// huge line it is replaced so that its buffers do not stay that large. Views
// of a line's value live in the reader, so a line holds it (one at a time)
// until its record is counted.
class ThreadJsonReader {
public:
    explicit ThreadJsonReader(size_t lineBytes) : lineBytes_(lineBytes) {
        if (!reader_) reader_ = std::make_unique<JsonReader>();
    }
    ~ThreadJsonReader() {
        if (lineBytes_ > kKeptLineBytes) reader_.reset();
    }
    ThreadJsonReader(const ThreadJsonReader&) = delete;
    ThreadJsonReader& operator=(const ThreadJsonReader&) = delete;
    JsonReader& get() { return *reader_; }

private:
    static constexpr size_t kKeptLineBytes = 4 * 1024 * 1024;
    static thread_local std::unique_ptr<JsonReader> reader_;
    size_t lineBytes_;
};

thread_local std::unique_ptr<JsonReader> ThreadJsonReader::reader_;

// What parsing one line may hold at once, besides the line itself: twice
// the line and a fixed allowance, so that with the line buffer and the rest
// of the program a read peaks under 64 MB + 3 times its longest line. The
// parser's buffers for the line are worked out before it is parsed (nothing
// else is built: the rules look at the value where the parser holds it), so
// only a line whose parse would truly pass the bound (a hostile
// `{"x":[0,0,...]}`, say) is refused; its file is then too large to read
// rather than a threat to the whole program. Lines up to a megabyte cannot
// come near it and are not counted.
size_t parseBound(std::string_view line) {
    constexpr size_t kAlwaysFits = size_t{1} << 20;
    constexpr size_t kAllowance = size_t{48} << 20;
    if (line.size() <= kAlwaysFits) return JsonReader::kUnbounded;
    return 2 * line.size() + kAllowance;
}

// A line read again with its ill-formed bytes replaced. The copy can be
// three times the line (U+FFFD takes three bytes), so what it and its parse
// would hold is worked out from the line first, and a copy that would pass
// the bound is never made.
JsonReader::Viewed viewRepaired(JsonReader& json, std::string_view line, size_t bound) {
    if (bound != JsonReader::kUnbounded) {
        const size_t held = JsonReader::ownedTextBytes(Utf8Repair::repairedLength(line)) +
                            JsonReader::parserBytes(line, Utf8Repair::repairedLength);
        if (held > bound) return JsonReader::Viewed{{}, true, held};
    }
    return json.viewWithin(Utf8Repair::repaired(line, JsonReader::kPadding), bound);
}

// The state of one read: the identity being filled, its screen and accumulator.
class IdentityBuilder {
public:
    void addLine(std::string_view line) {
        if (isBlankLine(line)) return;
        ++identity_.lineCount;
        if (!mayHoldObject(line)) {
            metrics_.addInvalidLine();
            return;
        }
        const size_t bound = parseBound(line);
        bool forSignals = true;
        ThreadJsonReader reader(line.size());
        JsonReader& json = reader.get();
        // Lines come from SessionFileReader, which pads each one.
        JsonReader::Viewed parsed = json.viewPaddedWithin(line, bound);
        if (!parsed.value && !parsed.tooLarge && !Utf8Repair::isValid(line)) {
            // Read again after replacing ill-formed bytes; such a line counts
            // but gives no times or human turns. The repaired copy is let go
            // once it is parsed.
            parsed = viewRepaired(json, line, bound);
            forSignals = false;
        }
        if (parsed.tooLarge) {
            throw SessionIdentityError(SessionIdentityError::Code::tooLarge, {line.size(), parsed.held, bound});
        }
        if (!parsed.value.isObject()) {
            metrics_.addInvalidLine();
            return;
        }
        addRecord(parsed.value, forSignals);
    }

    SessionIdentity finish(const SessionFileReader::Result& read, std::optional<SessionSource> discovered) {
        identity_.source = source_;
        if (discovered == SessionSource::cursor && (!source_ || *source_ == "claude_code")) {
            identity_.source = "cursor";
        }
        identity_.contentSha256 = hexDigest(read.sha256);
        identity_.byteSize = read.byteSize;
        identity_.contentFlags = screen_.flags();
        identity_.metrics = metrics_.finish(source_);
        return std::move(identity_);
    }

private:
    void addRecord(const JsonView& record, bool forSignals) {
        const std::string_view type = eventType(record);
        if (!source_) source_ = detectSource(record, type);
        metrics_.add(record, type, source_, forSignals);
        if (!identity_.sessionId) identity_.sessionId = sessionIdOf(record, source_);
        if (!identity_.agentId) {
            if (std::optional<std::string_view> agent = nonEmptyString(record, "agentId")) {
                identity_.agentId = *agent;
            } else if (source_ == "codex") {
                identity_.agentId = codexAgentId(record);
            }
        }
        if (source_ == "codex" && !identity_.isSubagentByContent) {
            JsonView payload = record.objectAt("payload");
            const auto threadSource = payload->stringAt("thread_source");
            identity_.isSubagentByContent = threadSource && *threadSource == "subagent";
        }
        std::string storage;
        if (const auto message = messageOf(record, type, source_, storage)) {
            screen_.add(message->text);
            if (!PlatformText::isBlank(message->text)) {
                ++identity_.messageCount;
                if (!identity_.title && message->role == "user") identity_.title = titleFrom(message->text);
            }
        }
    }

    SessionIdentity identity_;
    std::optional<std::string> source_;
    ContentScreen screen_;
    MetricsAccumulator metrics_;
};

}  // namespace

std::string_view eventType(const JsonView& record) {
    std::optional<std::string_view> type = record.stringAt("type");
    return type ? std::string_view(*type) : kMissingType;
}

bool isCursorRecord(const JsonView& record) {
    if (record.find("type")) return false;
    std::optional<std::string_view> role = record.stringAt("role");
    if (!role || (*role != "user" && *role != "assistant")) return false;
    return static_cast<bool>(record.objectAt("message"));
}

std::string_view contentTextView(const JsonView& content, std::string& storage) {
    if (!content) return {};
    if (content->isString()) return content->asString();
    if (!content->isArray()) return {};
    std::optional<std::string_view> only;
    size_t pieces = 0;
    for (const JsonView element : content->asArray()) {
        const auto piece = element.isString() ? std::optional(element.asString()) : element.stringAt("text");
        if (!piece) continue;
        if (pieces++ == 0) {
            only = piece;
            continue;
        }
        if (pieces == 2) storage.assign(*only);
        storage.push_back('\n');
        storage.append(*piece);
    }
    if (pieces == 0) return {};
    if (pieces == 1) return *only;
    return storage;
}

std::string contentText(const JsonView& content) {
    std::string storage;
    return std::string(contentTextView(content, storage));
}

std::optional<std::string> sessionIdOf(const JsonView& record, const std::optional<std::string>& source) {
    if (source && isOneOf(*source, kChatSources)) {
        std::optional<std::string_view> type = record.stringAt("type");
        std::optional<std::string_view> conversation = nonEmptyString(record, "conversation_id");
        if (type && *type == "vt_conversation" && conversation) return *source + ":" + std::string(*conversation);
        return std::nullopt;
    }
    if (source == "codex") {
        if (JsonView payload = record.objectAt("payload")) {
            static constexpr std::array<std::string_view, 4> kPayloadKeys = {"parent_thread_id", "id", "session_id",
                                                                             "thread_id"};
            if (auto id = firstNonEmpty(*payload, kPayloadKeys)) return id;
        }
    }
    static constexpr std::array<std::string_view, 3> kRecordKeys = {"sessionId", "session_id", "uuid"};
    return firstNonEmpty(record, kRecordKeys);
}

std::optional<std::string> codexAgentId(const JsonView& record) {
    JsonView payload = record.objectAt("payload");
    if (!payload) return std::nullopt;
    static constexpr std::array<std::string_view, 3> kKeys = {"agent_nickname", "agent_path", "agent_role"};
    return firstNonEmpty(*payload, kKeys);
}

std::optional<std::string> titleFrom(std::string_view text) {
    size_t start = 0;
    size_t pos = 0;
    while (start <= text.size()) {
        size_t breakLength = 0;
        while (pos < text.size() && (breakLength = lineBreakLength(text, pos)) == 0) ++pos;
        const std::string_view piece = text.substr(start, pos - start);
        if (!piece.empty()) {
            const std::string line = PlatformText::trimWhitespace(piece);
            if (!line.empty() && line.front() != '<') {
                if (PlatformText::characterCount(line) <= kTitleCharacters) return line;
                return PlatformText::characterPrefix(line, kCutTitleCharacters) + std::string(kEllipsis);
            }
        }
        if (pos >= text.size()) break;
        pos += breakLength;
        start = pos;
    }
    return std::nullopt;
}

SessionIdentity identity(const std::filesystem::path& file, std::optional<SessionSource> discovered) {
    IdentityBuilder builder;
    const SessionFileReader::Result read =
        SessionFileReader::read(file, [&builder](std::string_view line) { builder.addLine(line); });
    if (read.byteSize == 0) throw SessionIdentityError(SessionIdentityError::Code::empty);
    return builder.finish(read, discovered);
}

}  // namespace vt::SessionReader
