#pragma once

#include "text/EcmaValue.h"

#include <optional>
#include <string>

namespace vt {

// One content item of a chat message. Its JSON form has "type" first and then
// the keys of its type, in this order:
//   text: text | thinking: thinking | tool_use: name, input |
//   tool_result: name, content, is_error (only when true) |
//   attachment: name, text (only when the export holds the file's text)
struct ChatContentItem {
    enum class Type { Text, Thinking, ToolUse, ToolResult, Attachment };

    Type type = Type::Text;
    std::u16string text;                           // Text: the text; Thinking: the reasoning text
    std::u16string name;                           // ToolUse, ToolResult, Attachment
    EcmaValue input;                               // ToolUse: any JSON value, as a rule an object
    std::u16string content;                        // ToolResult: the output as text
    bool isError = false;                          // ToolResult
    std::optional<std::u16string> attachmentText;  // Attachment: extracted text, when known

    static ChatContentItem makeText(std::u16string text);
    static ChatContentItem makeThinking(std::u16string thinking);
    static ChatContentItem makeToolUse(std::u16string name, EcmaValue input);
    static ChatContentItem makeToolResult(std::u16string name, std::u16string content, bool isError);
    static ChatContentItem makeAttachment(std::u16string name, std::optional<std::u16string> text = std::nullopt);

    friend bool operator==(const ChatContentItem&, const ChatContentItem&) = default;
};

}  // namespace vt
