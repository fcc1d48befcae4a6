/*
 * Maps each session source to its stored and displayed names by switch, and finds a source again
 * by comparing stored names.
 */
#include "sessions/SessionSource.h"

namespace vt {

std::string_view rawValue(SessionSource source)
{
    switch (source) {
    case SessionSource::codex: return "codex";
    case SessionSource::claudeCode: return "claude_code";
    case SessionSource::cursor: return "cursor";
    }
    return {};
}

std::string_view label(SessionSource source)
{
    switch (source) {
    case SessionSource::codex: return "Codex";
    case SessionSource::claudeCode: return "Claude Code";
    case SessionSource::cursor: return "Cursor";
    }
    return {};
}

std::optional<SessionSource> sessionSourceFromRawValue(std::string_view raw)
{
    // Searching through rawValue keeps both directions in step: a new source needs its case there
    // and its entry in allSessionSources.
    for (SessionSource source : allSessionSources) {
        if (rawValue(source) == raw)
            return source;
    }
    return std::nullopt;
}

}  // namespace vt
