#pragma once

#include "chats/ChatByteSource.h"
#include "chats/ChatConversation.h"
#include "chats/ChatConversationSink.h"
#include "chats/ChatParserSet.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

class ChatPrefixedSource;

// Decides what a file's text is (Claude Markdown, Gemini activity page, or one
// of the JSON forms) and hands it to that reader. Throws ChatReadError with the
// sentence for the user when the text is none of them.
class ChatFormatDetector {
public:
    explicit ChatFormatDetector(const ChatParserSet& parsers) : parsers_(parsers) {}

    // name: the file's name (inside a ZIP, the entry's path). Every reader
    // pays the ceiling for the text it scans and parses, and stops with it.
    std::vector<ChatConversation> detect(std::u16string_view name, std::u16string_view text,
                                         ChatReadCeiling& ceiling) const;
    // The same outside a read, under a ceiling of its own that bounds nothing.
    std::vector<ChatConversation> detect(std::u16string_view name, std::u16string_view text) const;
    // detect(name, EcmaString::fromUtf8(bytes)), reading JSON straight from the
    // bytes, so a large export is never held as UTF-16 text.
    std::vector<ChatConversation> detectUtf8(std::u16string_view name, std::string_view bytes) const;
    // The same, every conversation handed to the sink: those of a JSON array
    // read element by element as they are made (its whole tree is never held),
    // the others once all are read. When it throws, nothing stays handed over.
    void detectUtf8(std::u16string_view name, std::string_view bytes, const ChatConversationSink& sink) const;
    // The same for bytes pulled from a source, within the read's budget: the
    // form is told from the head that the one pass over the bytes reads first
    // (only JSON whose streamed read cannot tell what its whole tree gives is
    // read again); JSON is parsed as the bytes arrive, never held whole;
    // Markdown and HTML are decoded whole (and a Markdown conversation handed
    // over message by message where the sink takes it so). Every reader pays
    // the source's ceiling (or, without one, a ceiling that bounds nothing). Throws
    // ChatTooLargeError when reading would pass the budget, or when JSON nests
    // deeper than the reader goes.
    void detectSource(std::u16string_view name, const ChatByteSource& source, MemoryBudget& budget,
                      const ChatConversationSink& sink) const;

    // The Claude Markdown signature: a "# Conversation: " line within the first
    // 2,000 units and a "**Sender:** Human|Assistant" line anywhere.
    static bool hasClaudeMarkdownSignature(std::u16string_view text);
    static bool looksLikeHtml(std::u16string_view name, std::u16string_view text);
    // The name without its last dot and what follows.
    static std::u16string defaultTitle(std::u16string_view name);

private:
    std::vector<ChatConversation> readJson(std::u16string_view name, const std::optional<EcmaValue>& value) const;
    // A Markdown file's text: the Claude Markdown reader when it has the
    // signature (its conversation to the sink, within the budget), else the failure.
    void readMarkdown(std::u16string_view name, std::u16string_view text, MemoryBudget& budget,
                      const ChatConversationSink& sink, ChatReadCeiling& ceiling) const;
    void detectText(std::u16string_view name, std::u16string_view text, MemoryBudget& budget,
                    const ChatConversationSink& sink, ChatReadCeiling& ceiling) const;
    // A JSON text's conversations to the sink, those it streams as they come.
    std::vector<ChatConversation> readJsonSource(std::u16string_view name, ChatPrefixedSource& source,
                                                 MemoryBudget& budget, const ChatConversationSink& sink) const;
    // What a pass over a streamed array told; the watch tells why a pass
    // that read nothing stopped.
    enum class Streamed { Read, NoForm, Undecided };
    Streamed readJsonArray(const ChatByteSource& source, MemoryBudget& budget, const ChatConversationSink& sink,
                           EcmaJson::Watch& watch) const;
    bool readJsonMember(const ChatByteSource& source, MemoryBudget& budget, const ChatConversationSink& sink,
                        EcmaJson::Watch& watch, std::optional<EcmaValue>& whole) const;

    const ChatParserSet& parsers_;
};

}  // namespace vt
