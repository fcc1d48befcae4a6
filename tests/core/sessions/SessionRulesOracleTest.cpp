// Differential test: SessionReader against a plain-Python model of the session
// rules (session_rules_reference.py), whose text handling is Python's own. The
// script generates files full of edge cases and prints the expected figures.
#include "sessions/SessionReader.h"
#include "SessionFigures.h"
#include "text/JsonReader.h"
#include "text/JsonWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vt {
namespace {

namespace fs = std::filesystem;

using testing::figuresOf;
using testing::run;

TEST(SessionRulesOracle, GeneratedSessionsMatchThePythonModel) {
    if (!testing::hasReferencePython()) {
        GTEST_SKIP() << "python3 (3.11 or later) is not available";
    }
    // A writable array, since mkdtemp puts the directory's real name over the X characters.
    char pattern[] = "/tmp/vt-session-oracle-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const std::string script = testing::referenceScript();
    // The 400 must agree with the count of files expected at the end of the test.
    const std::string output = run("python3 '" + script + "' '" + dir.string() + "' 400 20261216");

    JsonReader reader;
    size_t files = 0;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        // A last line without a line feed runs to the end of the output.
        const std::string_view line(output.data() + start, (end == std::string::npos ? output.size() : end) - start);
        start = end == std::string::npos ? output.size() : end + 1;
        const auto expected = reader.parse(line);
        ASSERT_TRUE(expected && expected->isObject()) << line;
        const std::string name = expected->stringAt("file") ? *expected->stringAt("file") : "";
        SCOPED_TRACE(name);
        const JsonValue actual = figuresOf(SessionReader::identity(dir / name, std::nullopt));
        // The model's keys drive the comparison: each one must exist among our figures and be
        // equal, and a figure the model does not print is not compared.
        for (const auto& [key, value] : expected->asObject()) {
            if (key == "file") continue;
            const JsonValue* mine = actual.find(key);
            ASSERT_NE(mine, nullptr) << key;
            EXPECT_EQ(*mine, value) << key << ": " << JsonWriter::write(*mine) << " vs " << JsonWriter::write(value);
        }
        ++files;
    }
    // Without this count, a script that failed and printed nothing would skip the loop and the
    // test would pass.
    EXPECT_EQ(files, 400u);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vt
