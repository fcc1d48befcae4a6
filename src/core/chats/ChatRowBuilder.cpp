/*
 * Builds the upload row of a conversation, either whole through build() or message by message
 * through Stream. The Stream constructor sets the fields that need no messages and writes the JSON
 * header; each add() then updates the preview, counts, content screen and JSON text from one
 * message. finish() collects the labels, joins the text and moves the row out, so it comes last
 * and once. The static preview() and stats() use the same helpers as Stream, which keeps their
 * results in step with the row's.
 */
#include "chats/ChatRowBuilder.h"

#include "chats/ChatContentScreen.h"
#include "chats/ChatJsonLines.h"
#include "text/EcmaString.h"

#include <optional>

namespace vt {

namespace {

bool isAsciiLowerOrDigit(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }
bool isAsciiAlnum(char16_t c) { return isAsciiLowerOrDigit(c) || (c >= u'A' && c <= u'Z'); }

// Lowercases the title and turns each run of other characters, non-ASCII letters included, into
// one hyphen: "Hello, World!" becomes "hello-world-" and, trimmed, "hello-world". A title with no
// ASCII letter or digit gives "conversation". The result is pure ASCII, so the cut cannot split a
// character.
std::string slug(std::u16string_view title) {
    std::u16string lower = EcmaString::toLowerCase(title);
    std::string out;
    bool inRun = false;
    for (char16_t c : lower) {
        if (isAsciiLowerOrDigit(c)) {
            out.push_back(static_cast<char>(c));
            inRun = false;
        } else if (!inRun) {
            out.push_back('-');
            inRun = true;
        }
    }
    size_t start = out.find_first_not_of('-');
    if (start == std::string::npos) return "conversation";
    size_t end = out.find_last_not_of('-');
    out = out.substr(start, end - start + 1).substr(0, ChatRowBuilder::kSlugUnits);
    return out;
}

// Keeps the first eight ASCII letters and digits, case unchanged: "a1b2-c3d4-e5f6" gives
// "a1b2c3d4". An id with none gives an empty string, and filename() then leaves the part out.
std::string idPart(std::u16string_view id) {
    std::string out;
    for (char16_t c : id) {
        if (isAsciiAlnum(c)) out.push_back(static_cast<char>(c));
    }
    return out.substr(0, ChatRowBuilder::kIdPartUnits);
}

// The message's text items joined by a space, white-space runs made one space
// and trimmed, but only as far as one unit past the preview: built unit by
// unit, so a long message is never copied whole.
std::u16string collapsedHead(const ChatMessage& message, size_t units) {
    std::u16string out;
    bool space = false;  // a run of white space waits for the next other unit
    bool first = true;
    auto add = [&](char16_t c) {
        if (EcmaString::isWhiteSpace(c)) {
            // The space is only noted here and written before the next visible unit, so trailing
            // white space never reaches the output; with nothing written yet, leading white space
            // is dropped.
            space = !out.empty();
            return;
        }
        if (space) out.push_back(u' ');
        space = false;
        out.push_back(c);
    };
    for (const auto& item : message.content) {
        if (item.type != ChatContentItem::Type::Text) continue;
        // The separator goes through add() too, so it merges with white space around it: "a " and
        // " b" give "a b".
        if (!first) add(u' ');
        first = false;
        for (char16_t c : item.text) {
            add(c);
            // A result longer than `units` is how previewOf() learns that text was left out.
            if (out.size() > units) return out;
        }
    }
    return out;
}

// The message's preview text when it gives one: a user message whose text
// items, collapsed, are not empty.
std::optional<std::u16string> previewOf(const ChatMessage& message) {
    if (message.role != u"user") return std::nullopt;
    std::u16string text = collapsedHead(message, ChatRowBuilder::kPreviewUnits);
    if (text.empty()) return std::nullopt;
    if (text.size() <= ChatRowBuilder::kPreviewUnits) return text;
    // A text of exactly 70 units is returned unchanged above. A cut right after a space would
    // leave a gap before the ellipsis, hence the trim.
    return std::u16string(EcmaString::trimEnd(EcmaString::head(text, ChatRowBuilder::kPreviewUnits))) + u"\u2026";
}

void count(ChatRow::Stats& s, const ChatMessage& message) {
    ++s.messages;
    if (message.role == u"user") ++s.userTurns;
    for (const auto& item : message.content) {
        if (item.type == ChatContentItem::Type::ToolUse) ++s.toolCalls;
        if (item.type == ChatContentItem::Type::Text) s.chars += static_cast<int64_t>(item.text.size());
    }
}

// What a row pays its read for a kind of its work.
std::function<void(size_t)> payer(ChatReadCeiling* ceiling, ChatReadCeiling::Kind kind) {
    // Without a ceiling the function is empty. Otherwise it holds the bare pointer, so the ceiling
    // must outlive the stream that pays through it.
    if (!ceiling) return {};
    return [ceiling, kind](size_t units) { ceiling->pay(kind, units); };
}

}  // namespace

std::u16string ChatRowBuilder::preview(const ChatConversation& conversation) {
    for (const auto& message : conversation.messages) {
        if (std::optional<std::u16string> text = previewOf(message)) return std::move(*text);
    }
    return {};
}

ChatRow::Stats ChatRowBuilder::stats(const ChatConversation& conversation) {
    ChatRow::Stats s;
    for (const auto& message : conversation.messages) count(s, message);
    return s;
}

std::string ChatRowBuilder::filename(const ChatConversation& conversation) {
    std::string name = conversation.platform + "-" + slug(conversation.title);
    std::string id = idPart(conversation.id);
    if (!id.empty()) name += "-" + id;
    return name + ".jsonl";
}

ChatRowBuilder::Stream::Stream(const ChatConversation& conversation, size_t position, size_t expectedJsonlBytes,
                               ChatReadCeiling* ceiling)
    : written_(payer(ceiling, ChatReadCeiling::Kind::WrittenUnit)),
      screen_(payer(ceiling, ChatReadCeiling::Kind::ScreenedUnit)) {
    // The position keeps keys distinct when two conversations carry the same id: "3:abc" and
    // "4:abc".
    row_.key = std::to_string(position) + ":" + EcmaString::toUtf8(conversation.id);
    row_.platform = conversation.platform;
    row_.title = EcmaString::toUtf8(conversation.title);
    row_.updatedAt = conversation.updatedAt;
    row_.filename = filename(conversation);
    pieced_ = expectedJsonlBytes == 0;
    row_.jsonl.reserve(pieced_ ? kJsonlPieceBytes : expectedJsonlBytes);
    ChatJsonLines::appendHeader(row_.jsonl, conversation);
}

void ChatRowBuilder::Stream::add(const ChatMessage& message) {
    if (!previewFound_) {
        if (std::optional<std::u16string> text = previewOf(message)) {
            row_.preview = EcmaString::toUtf8(*text);
            previewFound_ = true;
        }
    }
    count(row_.stats, message);
    screen_.addMessage(message);
    ChatJsonLines::appendMessage(row_.jsonl, message, &written_);
    // Tested after a whole message is appended, so a piece ends between messages and may be larger
    // than kJsonlPieceBytes.
    if (pieced_ && row_.jsonl.size() >= kJsonlPieceBytes) {
        pieces_.push_back(std::move(row_.jsonl));
        // A moved-from string has unspecified content, so a fresh one is assigned before writing
        // goes on.
        row_.jsonl = std::string();
        row_.jsonl.reserve(kJsonlPieceBytes);
    }
}

ChatRow ChatRowBuilder::Stream::finish() {
    row_.flags = screen_.labels();
    if (!pieces_.empty()) {
        size_t bytes = row_.jsonl.size();
        // Summing first lets the joined text be allocated once: pieces of 33 and 32 MiB with 5 MiB
        // still in the row reserve 70 MiB.
        for (const auto& piece : pieces_) bytes += piece.size();
        std::string whole;
        whole.reserve(bytes);
        for (auto& piece : pieces_) {
            whole += piece;
            std::string().swap(piece);  // each piece goes as soon as it is copied
        }
        // The row's own text is the newest, so it must follow the stored pieces to keep message
        // order.
        whole += row_.jsonl;
        row_.jsonl = std::move(whole);
    } else if (pieced_) {
        row_.jsonl.shrink_to_fit();  // a short conversation keeps no piece's room
    }
    return std::move(row_);
}

ChatRow ChatRowBuilder::build(const ChatConversation& conversation, size_t position, ChatReadCeiling* ceiling) {
    Stream stream(conversation, position, ChatJsonLines::expectedBytes(conversation), ceiling);
    for (const auto& message : conversation.messages) stream.add(message);
    return stream.finish();
}

}  // namespace vt
