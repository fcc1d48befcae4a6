// Session files with one huge line: each valid one reads with the figures the
// Python reference gives for it, each too large for the memory bound fails
// as too large, and every read peaks under 64 MB + 3 times its longest line.
// Peaks are measured in a child process, so that nothing this test process
// did before (nor the other reads) counts.
#include "sessions/SessionReader.h"
#include "SessionFigures.h"
#include "core/PeakMemory.h"
#include "text/JsonReader.h"
#include "text/JsonWriter.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace vt {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHead =
    R"({"type":"user","sessionId":"s-1","message":{"role":"user","content":"List the files, please"},)"
    R"("timestamp":"2026-03-01T10:00:00Z"})";
constexpr std::string_view kTail =
    R"({"type":"assistant","sessionId":"s-1","message":{"role":"assistant","model":"claude-x",)"
    R"("content":[{"type":"text","text":"Done."}],"usage":{"input_tokens":10,"output_tokens":5}},)"
    R"("timestamp":"2026-03-01T10:00:05Z"})";

// A tool result whose record lists `count` items, as coding agents store
// file-search results.
std::string listing(size_t count, const std::function<std::string(size_t)>& item) {
    std::string line =
        R"({"type":"user","sessionId":"s-1","message":{"role":"user","content":[{"type":"tool_result",)"
        R"("tool_use_id":"t1","content":"ok"}]},"toolUseResult":{"filenames":[)";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) line += ',';
        line += '"' + item(i) + '"';
    }
    return line + R"(]},"timestamp":"2026-03-01T10:00:02Z"})";
}

std::string format(const char* pattern, size_t a, size_t b = 0) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The same count of short strings where the rules read them: a message whose
// content is all of them, each a piece of its text.
std::string shortStrings() {
    std::string line = R"({"type":"user","sessionId":"s-1","message":{"role":"user","content":[)";
    for (size_t i = 0; i < 330000; ++i) {
        if (i > 0) line += ',';
        line += '"' + format("item %06zu of the long list", i) + '"';
    }
    return line + R"(]},"timestamp":"2026-03-01T10:00:02Z"})";
}

std::string filePaths() {
    return listing(260000, [](size_t i) {
        return format("/home/user/code/project/module%03zu/src/file%06zu.tsx", i % 1000, i);
    });
}

// One user message of 40 MB with a stray 0xFF byte in its text.
std::string illFormedMessage() {
    constexpr size_t kTextBytes = 40 * 1024 * 1024;
    std::string text;
    text.reserve(kTextBytes + 64);
    while (text.size() < kTextBytes) text += "The quick brown fox writes a long message. ";
    text[text.find("fox")] = '\xFF';
    return R"({"type":"user","sessionId":"s-1","message":{"role":"user","content":")" + text +
           R"("},"timestamp":"2026-03-01T10:00:02Z"})";
}

// A user message of `textBytes` whose every `every`-th byte is ill-formed
// (each then takes three bytes once repaired).
std::string illFormedEvery(size_t textBytes, size_t every) {
    std::string text(textBytes, 'a');
    for (size_t i = 0; i < textBytes; i += every) text[i] = '\xFF';
    return R"({"type":"user","sessionId":"s-1","message":{"role":"user","content":")" + text + R"("}})";
}

std::string manyIllFormedBytes() { return illFormedEvery(20 * 1024 * 1024, 5); }

std::string allIllFormedBytes() { return illFormedEvery(100 * 1024 * 1024, 1); }

std::string hostileZeros() {
    constexpr size_t kLineBytes = 50 * 1024 * 1024;
    std::string line = R"({"type":"user","x":[0)";
    line.reserve(kLineBytes + 16);
    while (line.size() < kLineBytes) line += ",0";
    return line + "]}";
}

struct ChildRead {
    std::string outcome;  // "read" or the error's what()
    long grownKilobytes = -1;
    std::string figures;  // JSON, when read
};

// Reads the file in a forked child, on a fresh thread (its own per-thread
// buffers), and reports the outcome and how far the peak grew.
ChildRead readInChild(const fs::path& file) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string report;
        std::thread reader([&] {
            testing::restartPeakCount();
            const long before = testing::peakKilobytes();
            std::string outcome = "read";
            std::string figures;
            try {
                figures = JsonWriter::write(testing::figuresOf(SessionReader::identity(file, std::nullopt)));
            } catch (const SessionIdentityError& error) {
                outcome = error.what();
            }
            report = outcome + "\n" + std::to_string(testing::peakKilobytes() - before) + "\n" + figures;
        });
        reader.join();
        size_t written = 0;
        while (written < report.size()) {
            const ssize_t n = ::write(pipeEnds[1], report.data() + written, report.size() - written);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ChildRead read;
    const size_t first = report.find('\n');
    const size_t second = first == std::string::npos ? first : report.find('\n', first + 1);
    if (second == std::string::npos) return read;
    read.outcome = report.substr(0, first);
    read.grownKilobytes = std::stol(report.substr(first + 1, second - first - 1));
    read.figures = report.substr(second + 1);
    return read;
}

TEST(SessionMemoryBound, HugeLinesReadExactlyOrFailAsTooLargeWithinTheBound) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory, so the peak says nothing here";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "each case reads in a forked child, which the thread sanitizer does not support in a threaded process";
#endif
    struct Case {
        const char* name;
        std::string (*line)();
        bool readable;
    };
    const Case cases[] = {
        {"10 MB line of 330,000 short strings", shortStrings, true},
        {"14 MB line listing 260,000 file paths", filePaths, true},
        {"40 MB message with one ill-formed byte", illFormedMessage, true},
        {"20 MB message, a fifth ill-formed", manyIllFormedBytes, true},
        {"50 MB of tiny values", hostileZeros, false},
        {"100 MB of ill-formed bytes", allIllFormedBytes, false},
    };
    char pattern[] = "/tmp/vt-session-bound-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const bool withReference = testing::hasReferencePython();
    JsonReader json;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "huge.jsonl";
        size_t longest = 0;
        {
            const std::string line = c.line();
            longest = line.size() + 1;
            std::ofstream(file, std::ios::binary) << kHead << '\n' << line << '\n' << kTail << '\n';
        }
        const ChildRead read = readInChild(file);
        ASSERT_GE(read.grownKilobytes, 0) << "the child reported nothing";
        std::printf("%-40s peak %7.1f MiB  bound %7.1f MiB  %s\n", c.name, read.grownKilobytes / 1024.0,
                    ((64 << 20) + 3.0 * static_cast<double>(longest)) / (1 << 20), read.outcome.c_str());
        EXPECT_LT(read.grownKilobytes * 1024, static_cast<long>((64 << 20) + 3 * longest)) << read.grownKilobytes;
        if (!c.readable) {
            EXPECT_EQ(read.outcome, "too large");
            continue;
        }
        ASSERT_EQ(read.outcome, "read");
        const auto mine = json.parse(read.figures);
        ASSERT_TRUE(mine && mine->isObject());
        EXPECT_EQ(mine->find("valid_lines")->asInt(), 3);
        EXPECT_EQ(mine->find("invalid_lines")->asInt(), 0);
        if (!withReference) continue;
        const auto expected =
            json.parse(testing::run("python3 '" + testing::referenceScript() + "' --read '" + file.string() + "'"));
        ASSERT_TRUE(expected && expected->isObject());
        for (const auto& [key, value] : expected->asObject()) {
            if (key == "file") continue;
            const JsonValue* figure = mine->find(key);
            ASSERT_NE(figure, nullptr) << key;
            EXPECT_EQ(*figure, value) << key << ": " << JsonWriter::write(*figure) << " vs " << JsonWriter::write(value);
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vt
