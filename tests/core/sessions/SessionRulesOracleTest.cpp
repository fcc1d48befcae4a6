// Differential test: SessionReader against a plain-Python model of the session
// rules (session_rules_reference.py), whose text handling is Python's own. The
// script generates files full of edge cases and prints the expected figures.
#include "sessions/SessionReader.h"
#include "text/JsonReader.h"
#include "text/JsonWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace vt {
namespace {

namespace fs = std::filesystem;

JsonValue optionalText(const std::optional<std::string>& text) {
    return text ? JsonValue::string(*text) : JsonValue::null();
}

// The figures of one identity under the names the script prints.
JsonValue figuresOf(const SessionIdentity& identity) {
    JsonValue figures = identity.estimateRequest("", false);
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

std::string run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    if (!pipe) return out;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
    return out;
}

TEST(SessionRulesOracle, GeneratedSessionsMatchThePythonModel) {
    if (std::system("python3 -c 'import sys; sys.exit(sys.version_info < (3, 11))' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 (3.11 or later) is not available";
    }
    char pattern[] = "/tmp/vt-session-oracle-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const std::string script = std::string(VT_SOURCE_DIR) + "/tests/core/sessions/session_rules_reference.py";
    const std::string output = run("python3 '" + script + "' '" + dir.string() + "' 400 20261216");

    JsonReader reader;
    size_t files = 0;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        const std::string_view line(output.data() + start, (end == std::string::npos ? output.size() : end) - start);
        start = end == std::string::npos ? output.size() : end + 1;
        const auto expected = reader.parse(line);
        ASSERT_TRUE(expected && expected->isObject()) << line;
        const std::string name = expected->stringAt("file") ? *expected->stringAt("file") : "";
        SCOPED_TRACE(name);
        const JsonValue actual = figuresOf(SessionReader::identity(dir / name, std::nullopt));
        for (const auto& [key, value] : expected->asObject()) {
            if (key == "file") continue;
            const JsonValue* mine = actual.find(key);
            ASSERT_NE(mine, nullptr) << key;
            EXPECT_EQ(*mine, value) << key << ": " << JsonWriter::write(*mine) << " vs " << JsonWriter::write(value);
        }
        ++files;
    }
    EXPECT_EQ(files, 400u);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vt
