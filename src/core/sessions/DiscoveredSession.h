#pragma once

#include "sessions/SessionSource.h"
#include "text/Instant.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace vt {

// One session file found on disk, as the rest of the system identifies it:
// rows are keyed by `url`, and a changed time or size makes it a new record.
struct DiscoveredSession {
    SessionSource source = SessionSource::codex;
    std::filesystem::path url;       // absolute location of the file
    bool isSubagentByPath = false;   // a "subagents" folder holds it
    Instant modified = distantPast;  // distantPast when it could not be read
    int64_t byteSize = 0;            // 0 when it could not be read

    friend bool operator==(const DiscoveredSession&, const DiscoveredSession&) = default;
};

// Covers all five fields, in declaration order.
std::size_t hashValue(const DiscoveredSession& session);

}  // namespace vt

template <>
struct std::hash<vt::DiscoveredSession> {
    std::size_t operator()(const vt::DiscoveredSession& session) const noexcept
    {
        return vt::hashValue(session);
    }
};
