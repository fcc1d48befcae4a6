#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vt {

// The local coding agents whose session files are looked for. The order of
// the cases is the order every list of sources is shown and scanned in.
enum class SessionSource { codex, claudeCode, cursor };

inline constexpr std::array<SessionSource, 3> allSessionSources{
    SessionSource::codex, SessionSource::claudeCode, SessionSource::cursor};

// The stable name stored in settings and JSON ("codex", "claude_code", "cursor").
std::string_view rawValue(SessionSource source);

// The name shown to the user ("Codex", "Claude Code", "Cursor").
std::string_view label(SessionSource source);

// Exact, case-sensitive match of a raw value; anything else is no source.
std::optional<SessionSource> sessionSourceFromRawValue(std::string_view raw);

}  // namespace vt
