/*
 * Turns a home folder and an environment into the list of session files on disk. Root folders come
 * from environment overrides or from fixed places under home, each made absolute where possible;
 * JsonlFileWalker lists the files below a root, and appendFiles() filters them by path and marks
 * subagent sessions. discover() gathers the sources in a fixed order and then sorts by time. Home
 * and environment are fixed when the object is built, so later changes to the process environment
 * are not seen, whereas a relative folder is resolved anew at each call.
 */
#include "sessions/Discovery.h"

#include "sessions/JsonlFileWalker.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

#include <pwd.h>
#include <unistd.h>

extern char** environ;

namespace vt {
namespace {

// Whole-component, case-sensitive match anywhere in the path, above the
// searched folder too.
bool hasComponent(std::string_view path, std::string_view component)
{
    size_t start = 0;
    // For /a/subagents/b.jsonl the pieces are an empty one, a, subagents and b.jsonl. A folder
    // named my-subagents would not match subagents.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == component) return true;
        start = end + 1;
    }
    return false;
}

// Session locations are absolute; a relative folder counts from the working
// folder, as a file URL made from it would.
std::filesystem::path absoluteFolder(const std::filesystem::path& folder)
{
    if (folder.is_absolute()) return folder;
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    return error ? folder : current / folder;
}

std::filesystem::path homeFromPasswordDatabase()
{
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // The entry's strings live in this buffer, so the folder has to be copied into a path before
    // the function returns. sysconf may give -1, hence the fallback size.
    std::string buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384, '\0');
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return {};
    return found->pw_dir;
}

Discovery::Environment processEnvironment()
{
    Discovery::Environment environment;
    for (char** item = environ; item != nullptr && *item != nullptr; ++item) {
        std::string_view text{*item};
        size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        // The first definition wins, as getenv sees it.
        environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

enum class SubagentRule { never, byComponent, always };

void appendFiles(std::vector<DiscoveredSession>& sessions, SessionSource source, const std::filesystem::path& root,
                 SubagentRule rule, std::string_view requiredComponent = {})
{
    for (JsonlFileWalker::File& file : JsonlFileWalker::list(root)) {
        if (!requiredComponent.empty() && !hasComponent(file.path, requiredComponent)) continue;
        bool isSubagent = rule == SubagentRule::always ||
                          (rule == SubagentRule::byComponent && hasComponent(file.path, "subagents"));
        // The path is moved out only here, after both component tests have read it.
        sessions.push_back({source, std::filesystem::path(std::move(file.path)), isSubagent, file.modified,
                            file.byteSize});
    }
}

}  // namespace

Discovery::Discovery(std::filesystem::path home, Environment environment)
    : home_(std::move(home)), environment_(std::move(environment))
{
}

Discovery Discovery::forCurrentUser()
{
    Environment environment = processEnvironment();
    auto home = environment.find("HOME");
    // The iterator points into environment, so the home path is copied out before environment is
    // moved away. An empty HOME is treated like a missing one.
    std::filesystem::path homeFolder =
        home != environment.end() && !home->second.empty() ? std::filesystem::path(home->second) : homeFromPasswordDatabase();
    return Discovery(std::move(homeFolder), std::move(environment));
}

std::filesystem::path Discovery::fromHome(const char* relative) const
{
    return absoluteFolder(home_) / relative;
}

std::filesystem::path Discovery::overridable(const char* variable, const char* relative) const
{
    auto value = environment_.find(variable);
    // A variable that is set but empty still counts as set: the empty path is relative and
    // resolves to the working folder.
    if (value != environment_.end()) return absoluteFolder(value->second);
    return fromHome(relative);
}

std::filesystem::path Discovery::codexHome() const
{
    return overridable("CODEX_HOME", ".codex");
}

std::filesystem::path Discovery::cursorHome() const
{
    return overridable("CURSOR_HOME", ".cursor");
}

std::vector<std::filesystem::path> Discovery::folders(SessionSource source) const
{
    // discover() spells out these same roots itself, so a change to one has to be made in both.
    switch (source) {
    case SessionSource::codex: return {codexHome() / "sessions"};
    case SessionSource::claudeCode: return {fromHome(".claude") / "projects"};
    case SessionSource::cursor: return {cursorHome() / "projects", cursorHome() / "subagents"};
    }
    return {};
}

std::vector<DiscoveredSession> Discovery::discover(const std::set<SessionSource>& sources) const
{
    std::vector<DiscoveredSession> sessions;
    if (sources.contains(SessionSource::codex))
        appendFiles(sessions, SessionSource::codex, codexHome() / "sessions", SubagentRule::never);
    if (sources.contains(SessionSource::claudeCode))
        appendFiles(sessions, SessionSource::claudeCode, fromHome(".claude") / "projects", SubagentRule::byComponent);
    if (sources.contains(SessionSource::cursor)) {
        // Cursor keeps other JSON-lines files in its project folders; only
        // agent transcripts are sessions there.
        appendFiles(sessions, SessionSource::cursor, cursorHome() / "projects", SubagentRule::byComponent,
                    "agent-transcripts");
        // Files here are marked as subagents by their root alone, whatever their path contains.
        appendFiles(sessions, SessionSource::cursor, cursorHome() / "subagents", SubagentRule::always);
    }
    // Stable, because the order of the appends above decides between files with equal times.
    std::stable_sort(sessions.begin(), sessions.end(), [](const DiscoveredSession& a, const DiscoveredSession& b) {
        return a.modified > b.modified;
    });
    return sessions;
}

}  // namespace vt
