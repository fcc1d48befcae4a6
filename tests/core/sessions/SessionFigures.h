/*
 * Gathers a session identity's counts and texts into one flat JSON object, and supplies the
 * interpreter check, script path and command runner a test needs to get the reference's object to
 * compare, key by key.
 */
#pragma once

// The figures of a session identity under the names the Python reference of
// the session rules (session_rules_reference.py) prints, and a way to run it.
#include "sessions/SessionIdentity.h"
#include "text/JsonValue.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace vt::testing {

// Absent text becomes JSON null, so its key still appears among the figures.
inline JsonValue optionalText(const std::optional<std::string>& text) {
    return text ? JsonValue::string(*text) : JsonValue::null();
}

inline JsonValue figuresOf(const SessionIdentity& identity) {
    JsonValue figures = identity.estimateRequest("", false);
    // Refers into figures, so the members below follow the estimate's own in the same object.
    JsonMembers& members = figures.asObject();
    members.emplace_back("user_turns", JsonValue::integer(identity.metrics.userTurns));
    members.emplace_back("assistant_turns", JsonValue::integer(identity.metrics.assistantTurns));
    members.emplace_back("line_count", JsonValue::integer(identity.lineCount));
    members.emplace_back("message_count", JsonValue::integer(identity.messageCount));
    members.emplace_back("title", optionalText(identity.title));
    members.emplace_back("session_id", optionalText(identity.sessionId));
    members.emplace_back("agent_id", optionalText(identity.agentId));
    members.emplace_back("sub_by_content", JsonValue::boolean(identity.isSubagentByContent));
    return figures;
}

// The standard output of a shell command.
inline std::string run(const std::string& command) {
    // pclose runs on either return unless popen gave null, and its exit status is dropped: a
    // failed command shows only in its output.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    if (!pipe) return out;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
    return out;
}

inline bool hasReferencePython() {
    // sys.exit(True) exits with 1, so 3.10 gives false and 3.11 true; a missing python3 also exits
    // nonzero.
    return std::system("python3 -c 'import sys; sys.exit(sys.version_info < (3, 11))' >/dev/null 2>&1") == 0;
}

// The path comes unquoted, so callers quote it for the shell.
inline std::string referenceScript() {
    return std::string(VT_SOURCE_DIR) + "/tests/core/sessions/session_rules_reference.py";
}

}  // namespace vt::testing
