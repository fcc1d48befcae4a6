#pragma once

#include "sessions/SessionIdentity.h"
#include "sessions/SessionIdentityError.h"
#include "sessions/SessionSource.h"
#include "text/JsonView.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vt {

// Reads session files (JSON lines of Codex, Claude Code, Cursor, or a chat
// conversation) into identities, by the same record rules the service applies.
namespace SessionReader {

// Reads the file once: hashes its bytes and feeds every record to a content
// screen and a metrics accumulator. Throws SessionIdentityError (empty or
// unreadable). `discovered` is the source whose folder held the file, if known.
SessionIdentity identity(const std::filesystem::path& file, std::optional<SessionSource> discovered);

// The record's "type" member when it is a string, else "(missing)".
std::string_view eventType(const JsonView& record);

// A Cursor transcript line: no "type" member at all (null counts as present),
// "role" the string "user" or "assistant", and an object "message".
bool isCursorRecord(const JsonView& record);

// The text of a message's content: a string as it is; from an array, each
// string element and each object's string "text" member, joined with LF;
// anything else the empty text.
std::string contentText(const JsonView& content);
// The same text without a copy when it is a single piece; otherwise it is
// built in `storage`. Valid while the content and `storage` are.
std::string_view contentTextView(const JsonView& content, std::string& storage);

// The building blocks of identity(), each a pure function.
std::optional<std::string> sessionIdOf(const JsonView& record, const std::optional<std::string>& source);
std::optional<std::string> codexAgentId(const JsonView& record);
// The first line that is neither blank nor a tag, cut to 120 characters.
std::optional<std::string> titleFrom(std::string_view text);

}  // namespace SessionReader
}  // namespace vt
