#pragma once

#include "sessions/DiscoveredSession.h"
#include "sessions/SessionSource.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vt {

// Finds the agents' JSON-lines session files under the user's folders. It
// keeps no state: every call looks at the file system afresh, and calls may
// run on any thread.
class Discovery {
public:
    using Environment = std::map<std::string, std::string>;

    Discovery(std::filesystem::path home, Environment environment);

    // The current user's home ($HOME, else the password database) and the
    // process environment.
    static Discovery forCurrentUser();

    const std::filesystem::path& home() const { return home_; }
    const Environment& environment() const { return environment_; }

    // CODEX_HOME / CURSOR_HOME taken as they stand when set, else ~/.codex
    // and ~/.cursor. A relative location counts from the working folder.
    std::filesystem::path codexHome() const;
    std::filesystem::path cursorHome() const;

    // The root folders searched for one source, in search order.
    std::vector<std::filesystem::path> folders(SessionSource source) const;

    // The session files of the given sources, newest first; files with the
    // same time keep the order codex, claudeCode, cursor, then walk order.
    // Never fails: what cannot be read is left out or given unknown values.
    std::vector<DiscoveredSession> discover(const std::set<SessionSource>& sources) const;

    friend bool operator==(const Discovery&, const Discovery&) = default;

private:
    std::filesystem::path fromHome(const char* relative) const;
    std::filesystem::path overridable(const char* variable, const char* relative) const;

    std::filesystem::path home_;
    Environment environment_;
};

}  // namespace vt
