#pragma once

#include "sessions/SessionMetrics.h"
#include "text/JsonValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// What one session file is: which tool wrote it, its ids, a hash of its bytes,
// its counts and title, content flags and metrics. Filled only by SessionReader.
struct SessionIdentity {
    std::optional<std::string> source;  // "codex", "claude_code", "cursor", a chat platform id, "chat"
    std::optional<std::string> sessionId;
    std::optional<std::string> agentId;  // never empty
    bool isSubagentByContent = false;
    std::string contentSha256;  // 64 lower-case hex digits
    int64_t byteSize = 0;
    int64_t lineCount = 0;     // non-blank lines
    int64_t messageCount = 0;  // conversational messages with non-blank text
    std::optional<std::string> title;
    std::vector<std::string> contentFlags;
    SessionMetrics metrics;

    // A Codex session is a sub-agent only by its content marker; any other
    // session is one when it names an agent.
    bool isSubagentForPricing() const;

    // The record sent to the service for an estimate (a JSON object). It
    // carries counts and model names only: no content, title, ids or flags.
    // Unknown times and date are left out; an unknown source is null.
    JsonValue estimateRequest(std::string_view key, bool subagentByPath) const;

    friend bool operator==(const SessionIdentity&, const SessionIdentity&) = default;
};

}  // namespace vt
