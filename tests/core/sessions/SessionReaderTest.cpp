/*
 * Writes small session logs of JSON lines to a temporary directory, has SessionReader::identity
 * read them, and compares the source, ids, title, counts and metrics it returns, or the error it
 * throws, with expected values. The fixture tests share a directory and the write, read and lines
 * helpers. The title table calls SessionReader::titleFrom directly, without a file. A last group
 * reads real logs from a fixture tree through realSessionFiles and readReal, and first asks
 * VT_REQUIRE_REAL_FIXTURES whether the tree is there. Two tests measure peak memory, so they free
 * their own large strings and restart the peak count before they read.
 */
#include "sessions/SessionReader.h"
#include "SessionFigures.h"
#include "core/PeakMemory.h"
#include "text/JsonReader.h"
#include "text/JsonWriter.h"
#include "support/RealFixtures.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace vt {
namespace {

namespace fs = std::filesystem;

// Googletest builds a fresh fixture object per test, so each test gets its own directory and no
// file carries over from one test to the next.
class SessionReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/vt-session-reader-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before the path is handed back to a reader. Binary mode keeps CR, LF and stray bytes as
    // given. Writing the same name again replaces the earlier content.
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Reuses one file name, so a later call overwrites the earlier input. That is harmless here
    // because identity has returned its result before the next write. A test that needs its files
    // afterwards calls write with names of its own.
    SessionIdentity read(const std::string& bytes, std::optional<SessionSource> discovered = std::nullopt) {
        return SessionReader::identity(write("s.jsonl", bytes), discovered);
    }
    // Ends each record with LF, the last one included. Tests about a missing final LF pass their
    // bytes to read directly.
    static std::string lines(std::initializer_list<std::string> records) {
        std::string out;
        for (const std::string& record : records) out += record + "\n";
        return out;
    }

    fs::path dir_;
};

// Turns the expected exception into a value that EXPECT_EQ can compare. An exception of another
// type passes through and fails the calling test.
SessionIdentityError::Code errorOf(const fs::path& path) {
    try {
        SessionReader::identity(path, std::nullopt);
    } catch (const SessionIdentityError& error) {
        return error.code();
    }
    ADD_FAILURE() << "no error for " << path;
    // Reached only when the read succeeded. ADD_FAILURE has already failed the test but does not
    // leave the function, so some code must be returned; a caller that expects empty still fails.
    return SessionIdentityError::Code::empty;
}

TEST_F(SessionReaderTest, FilesWithoutContentAreEmptyOrUnreadable) {
    EXPECT_EQ(errorOf(write("empty.jsonl", "")), SessionIdentityError::Code::empty);
    EXPECT_EQ(errorOf(dir_ / "missing.jsonl"), SessionIdentityError::Code::unreadable);
    fs::create_directory(dir_ / "folder.jsonl");
    EXPECT_EQ(errorOf(dir_ / "folder.jsonl"), SessionIdentityError::Code::unreadable);
    // A FIFO named like a session must not block the read (nobody writes to it).
    ASSERT_EQ(::mkfifo((dir_ / "x.jsonl").c_str(), 0600), 0);
    EXPECT_EQ(errorOf(dir_ / "x.jsonl"), SessionIdentityError::Code::unreadable);
    // The null device yields zero bytes, just like the empty file above, yet it must be reported
    // as unreadable. What kind of file it is therefore counts before its content does.
    EXPECT_EQ(errorOf("/dev/null"), SessionIdentityError::Code::unreadable);
}

TEST_F(SessionReaderTest, HashSizeAndLineCounting) {
    // Six physical lines: an object, an empty line, one of blanks and CR, an array, plain words,
    // and an object without LF. Dropping the two blank ones leaves 4. The array is sound JSON but
    // no object, so it joins the plain words as invalid: 2 valid, 2 invalid.
    const std::string bytes = "{\"type\":\"user\"}\n\n  \r\n[1,2]\nplain words\n{\"type\":\"x\"}";
    const SessionIdentity identity = read(bytes);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::ostringstream hex;
    // Writes two hex digits per byte, high half first, so that 0x0A gives "0a" and keeps its
    // leading zero. The shift and the mask promote the byte to int; streamed as unsigned char it
    // would print as a character.
    for (unsigned char byte : digest) hex << std::hex << (byte >> 4) << (byte & 0xF);
    EXPECT_EQ(identity.contentSha256, hex.str());
    EXPECT_EQ(identity.byteSize, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(identity.lineCount, 4);  // blank lines count nowhere; the last line needs no LF
    EXPECT_EQ(identity.metrics.invalidLines, 2);
    EXPECT_EQ(identity.metrics.validLines, 2);
    // A lone LF is content, so it gives an identity with zero lines, while a file of zero bytes
    // gives the empty error.
    EXPECT_EQ(read("\n").lineCount, 0);
}

TEST_F(SessionReaderTest, WhichLinesHoldARecord) {
    const std::pair<std::string, bool> cases[] = {
        {"  \t{\"type\":\"user\"} \r\n", true},
        {"{}", true},
        {"\x0C{}\n", false},             // a form feed is no JSON white space
        {"\xEF\xBB\xBF{}\n", false},     // nor is a byte order mark
        {"[{}]\n", false},
        {"\"text\"\n", false},
        {"7\n", false},
        {"{\"a\":1}{\"b\":2}\n", false},
        {"{\"a\":1,}\n", false},
        {"{\"a\":NaN}\n", false},
        {"{\"a\":1e400,\"b\":[-1e999]}\n", true},  // infinities, as the service reads them
        {"{\"a\":\"\xFF\xFE\"}\n", true},  // repaired
        {"{\xFF\xFE}\n", false},
        {"\xFF\xFE{}\n", false},
    };
    // The line count stays 1 even for rejected lines: a line that is not blank is counted first
    // and then falls on exactly one side, valid or invalid.
    for (const auto& [line, valid] : cases) {
        const SessionIdentity identity = read(line);
        EXPECT_EQ(identity.lineCount, 1) << line;
        EXPECT_EQ(identity.metrics.validLines, valid ? 1 : 0) << line;
        EXPECT_EQ(identity.metrics.invalidLines, valid ? 0 : 1) << line;
    }
}

// A number beyond the double range reads as an infinity whatever the line's
// strings spell: a line spelling every control escape stays a valid record
// with its message, title and time.
TEST_F(SessionReaderTest, InfinityInALineSpellingEveryControlEscape) {
    std::string controls;
    for (int c = 1; c < 0x20; ++c) {
        char escape[8];
        std::snprintf(escape, sizeof escape, c % 2 ? "\\u%04x" : "\\u%04X", c);
        controls += escape;
    }
    const SessionIdentity identity = read(lines({
        R"({"type":"user","x":")" + controls + R"(","n":1e400,"timestamp":"2024-05-01T10:00:00Z",)"
            R"("message":{"role":"user","content":"hello there, fix the parser"}})",
        R"({"type":"assistant","y":[")" + controls + R"(",-1e400],"timestamp":"2024-05-01T10:05:00Z",)"
            R"("message":{"role":"assistant","content":"hi"}})",
    }));
    EXPECT_EQ(identity.lineCount, 2);
    EXPECT_EQ(identity.metrics.validLines, 2);
    EXPECT_EQ(identity.metrics.invalidLines, 0);
    EXPECT_EQ(identity.messageCount, 2);
    EXPECT_EQ(identity.title, "hello there, fix the parser");
    // A line that had to be repaired would still count as valid but lose its time and its human
    // turn, as RepairedLinesCountButGiveNoSignals shows. This check and the humanTurns one below
    // therefore prove that the infinity did not send the line down that path.
    EXPECT_TRUE(identity.metrics.lastTimestamp);
    EXPECT_EQ(identity.metrics.humanTurns, 1);
}

// An integer literal beyond 64 bits is a double, and beyond the double range
// an infinity of its sign, wherever it stands: the line stays a record. Where
// the rules count it (a tool's input, whose JSON text signs the call) it
// signs the call exactly as the double written with an exponent does; an
// integer within 64 bits never does. Malformed literals keep the line invalid.
TEST_F(SessionReaderTest, IntegersBeyond64BitsAreDoublesWhereverTheyStand) {
    const double inf = std::numeric_limits<double>::infinity();
    const double max = std::numeric_limits<double>::max();
    // Builds long literals by their digit count: zeros("1", 307) is a 1 and 307 zeros, 308 digits
    // in all, the value 1e307.
    const auto zeros = [](const char* lead, size_t count) { return lead + std::string(count, '0'); };
    // Halfway between the largest double and 2^1024: from here on it rounds to infinity.
    const std::string halfway =
        "179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587207096330"
        "286416692887910946555547851940402630657488671505820681908902000708383676273854845817711531764475730270069"
        "855571366959622842914819860834936475292719074168444365510704342711559699508093042880177904174497792";
    std::string belowHalfway = halfway;
    // Lowers the last digit from 2 to 1, which puts the integer just under the tie. It must round
    // down to the largest double, while the tie itself rounds to infinity, so a reader that drops
    // trailing digits would get one of the two wrong.
    belowHalfway.back() = '1';
    // The integer kind fits a signed or unsigned 64-bit type, dbl lies outside both, and invalid
    // is not a JSON number at all. The kind decides the expected valid count and whether the twin
    // call matches.
    enum class Kind { integer, dbl, invalid };
    struct Case {
        std::string literal;
        Kind kind;
        double value;  // the double it reads as (an integer: the double it must not sign as)
    };
    // Pairs sit on both sides of each limit: 18446744073709551615 is still an integer and one more
    // is a double; -9223372036854775808 is an integer and one less is a double. Malformed literals
    // carry the value 0, which merely fills in the twin on a line that is rejected anyway.
    const Case cases[] = {
        {zeros("1", 307), Kind::dbl, 1e307},  // 308 digits
        {zeros("-1", 307), Kind::dbl, -1e307},
        {std::string(308, '9'), Kind::dbl, 1e308},
        {"-" + std::string(308, '9'), Kind::dbl, -1e308},
        {zeros("1", 308), Kind::dbl, 1e308},  // 309 digits, still finite
        {zeros("-1", 308), Kind::dbl, -1e308},
        {zeros("17976931348623157", 292), Kind::dbl, max},
        {belowHalfway, Kind::dbl, max},
        {"-" + belowHalfway, Kind::dbl, -max},
        {halfway, Kind::dbl, inf},
        {"-" + halfway, Kind::dbl, -inf},
        {zeros("2", 308), Kind::dbl, inf},
        {zeros("-2", 308), Kind::dbl, -inf},
        {zeros("1", 399), Kind::dbl, inf},  // 400 digits
        {zeros("-1", 399), Kind::dbl, -inf},
        {zeros("1", 4400), Kind::dbl, inf},
        {"18446744073709551616", Kind::dbl, 18446744073709551616.0},  // 2^64
        {"-9223372036854775809", Kind::dbl, -9223372036854775808.0},  // -2^63 - 1
        {"18446744073709551615", Kind::integer, 18446744073709551615.0},
        {"9223372036854775808", Kind::integer, 9223372036854775808.0},
        {"-9223372036854775808", Kind::integer, -9223372036854775808.0},
        {zeros("01", 400), Kind::invalid, 0},
        {zeros("-01", 400), Kind::invalid, 0},
        {"0123", Kind::invalid, 0},
        {"-", Kind::invalid, 0},
        {"01e400", Kind::invalid, 0},
        {zeros("1", 400) + ".", Kind::invalid, 0},
        {zeros("1", 400) + "e", Kind::invalid, 0},
        {zeros("1", 400) + "x", Kind::invalid, 0},
        {zeros("1", 400) + "-1", Kind::invalid, 0},
    };
    // The double as a JSON literal with an exponent, an infinity as 1e400.
    const auto exponentLiteral = [](double value) {
        // to_chars would write an infinity as "inf", which is not JSON, so a literal that
        // overflows stands in for it.
        if (std::isinf(value)) return std::string(value < 0 ? "-1e400" : "1e400");
        char text[64];
        // Scientific format puts an exponent in the text whatever the value: 1e307 becomes 1e+307
        // and 2^64 becomes 1.8446744073709552e+19. Without a precision argument to_chars writes
        // the shortest digits that read back as the same double, so the twin loses nothing.
        const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
        return std::string(text, end);
    };
    // One position in a record where the literal can stand. The builders capture nothing, so they
    // convert to plain function pointers. The counted flag marks positions where a metric depends
    // on the number; elsewhere only the validity of the line is checked.
    struct Place {
        const char* name;
        std::string (*record)(const std::string& literal, const std::string& twin);
        bool counted;
    };
    const Place places[] = {
        {"a member the rules skip",
         [](const std::string& literal, const std::string&) {
             return R"({"type":"user","n":)" + literal + R"(,"message":{"role":"user","content":"d e f"}})";
         },
         false},
        {"deep in a skipped object",
         [](const std::string& literal, const std::string&) {
             return R"({"type":"user","message":{"role":"user","content":"d e f","x":[{"y":[)" + literal +
                    R"(,)" + literal + R"(]}]},"n":)" + literal + "}";
         },
         false},
        {"a tool's input, beside its twin written with an exponent",
         [](const std::string& literal, const std::string& twin) {
             // Two calls of the same tool that differ only in how the number is spelled. Whether
             // their signatures agree shows what type the literal was read as.
             return R"({"type":"assistant","message":{"role":"assistant","content":[)"
                    R"({"type":"tool_use","name":"Read","input":{"n":)" + literal + R"(}},)"
                    R"({"type":"tool_use","name":"Read","input":{"n":)" + twin + R"(}}]}})";
         },
         true},
        {"the error flag of a tool result",
         [](const std::string& literal, const std::string&) {
             return R"({"type":"user","message":{"role":"user","content":[)"
                    R"({"type":"tool_result","tool_use_id":"t","content":"x","is_error":)" + literal + "}]}}";
         },
         true},
    };
    // One sound record ahead of the tested one, so a malformed literal shows as 1 valid and 1
    // invalid line and must not spoil its neighbour.
    const std::string first = R"({"type":"user","message":{"role":"user","content":"a b c"}})";
    // The two vectors grow in step, so entry i of each belongs to the same file. The 30 cases in 4
    // places give 120 files, named by a running number so that they all still exist when the
    // reference script reads them.
    std::vector<fs::path> files;
    std::vector<SessionIdentity> identities;
    for (const Case& c : cases) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(place.name) + ": " + c.literal.substr(0, 40) + " (" +
                         std::to_string(c.literal.size()) + " bytes)");
            const std::string bytes = lines({first, place.record(c.literal, exponentLiteral(c.value))});
            const fs::path path = write("big-" + std::to_string(files.size()) + ".jsonl", bytes);
            const SessionIdentity identity = SessionReader::identity(path, std::nullopt);
            files.push_back(path);
            identities.push_back(identity);
            const bool valid = c.kind != Kind::invalid;
            EXPECT_EQ(identity.lineCount, 2);
            EXPECT_EQ(identity.metrics.validLines, valid ? 2 : 1);
            EXPECT_EQ(identity.metrics.invalidLines, valid ? 0 : 1);
            // A rejected line contributes no calls or results, and in the skipped places no metric
            // depends on the number, so the counts above are the whole check there.
            if (!valid || !place.counted) continue;
            // Tells the two counted places apart: two calls mean the tool input, otherwise it is
            // the error flag. For 1e308 spelled as 309 digits both calls sign alike and the
            // maximum is 2. For 18446744073709551615 the literal stays an integer, its twin is a
            // double, and the maximum is 1.
            if (identity.metrics.toolCalls == 2) {
                // The twin signs the same call only when the literal reads as its double.
                EXPECT_EQ(identity.metrics.maxToolSignatureCount, c.kind == Kind::dbl ? 2 : 1);
            } else {
                EXPECT_EQ(identity.metrics.errorResults, 1);  // any such number is true
            }
        }
    }
    // Placed after the loop so that the checks above have run even without Python; only the
    // comparison with the reference script is skipped.
    if (!testing::hasReferencePython()) GTEST_SKIP() << "python3 is not available";
    std::string command = "python3 '" + testing::referenceScript() + "' --read";
    // All files go to a single run of the script, which must print one line per file in argument
    // order, since the loop below pairs lines with identities by position. The quotes keep the
    // shell from splitting a path.
    for (const fs::path& file : files) command += " '" + file.string() + "'";
    std::istringstream reference(testing::run(command));
    JsonReader json;
    std::string line;
    for (const SessionIdentity& identity : identities) {
        ASSERT_TRUE(std::getline(reference, line));
        const auto expected = json.parse(line);
        ASSERT_TRUE(expected && expected->isObject()) << line;
        const JsonValue mine = testing::figuresOf(identity);
        // The keys printed by the reference decide what is compared, and a key missing on this
        // side is an error. The file entry only names the input in failure messages.
        for (const auto& [key, value] : expected->asObject()) {
            if (key == "file") continue;
            const JsonValue* figure = mine.find(key);
            ASSERT_NE(figure, nullptr) << key;
            EXPECT_EQ(*figure, value) << *expected->stringAt("file") << " " << key << ": " << JsonWriter::write(*figure)
                                      << " vs " << JsonWriter::write(value);
        }
    }
}

// A line is parsed only once it is whole, wherever the blocks read ahead end:
// integers beyond the double range lying across every block edge of a large
// file read like any other.
TEST_F(SessionReaderTest, IntegersBeyondTheDoubleRangeAcrossBlockEdges) {
    const std::string big = "1" + std::string(399, '0');
    std::string bytes;
    std::vector<std::pair<size_t, size_t>> literals;  // where each one lies
    int64_t records = 0;
    // Covers 96 edges at 16 KiB steps. The step must stay well above the 400 digits plus the text
    // around them, because the padding below is unsigned and would wrap to a huge length if a
    // record overran the next start.
    for (size_t edge = 16 * 1024; edge <= 1536 * 1024; edge += 16 * 1024) {
        // A filler record, then the literal starting 150 bytes before the edge.
        const std::string head = R"({"type":"user","n":)" + std::string(edge % 3 ? "-" : "");
        const std::string filler = R"({"type":"user","pad":")";
        // Solves for the filler length that puts the first digit at edge - 150; the 3 stands for
        // the quote, brace and LF that close the filler. For the first edge, 16384, the digits run
        // from 16234 up to 16634, so 150 lie before the edge and 250 after it.
        const size_t padding = edge - 150 - head.size() - bytes.size() - filler.size() - 3;
        bytes += filler + std::string(padding, 'x') + "\"}\n";
        bytes += head;
        // Recorded after the head, so the range covers the digits without a minus sign.
        literals.emplace_back(bytes.size(), bytes.size() + big.size());
        bytes += big + R"(,"message":{"role":"user","content":"d e f"}})" "\n";
        records += 2;
    }
    // Checks the generated input before the reader is judged on it. Both comparisons are strict,
    // so digits lie on either side of the edge; if a change to the record text shifted them, the
    // test would stop here instead of passing without testing anything.
    for (size_t edge = 16 * 1024; edge <= 1536 * 1024; edge += 16 * 1024) {
        const bool across = std::any_of(literals.begin(), literals.end(),
                                        [&](const auto& at) { return at.first < edge && edge < at.second; });
        ASSERT_TRUE(across) << edge;
    }
    const SessionIdentity identity = read(bytes);
    EXPECT_EQ(identity.byteSize, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(identity.lineCount, records);
    EXPECT_EQ(identity.metrics.validLines, records);
    EXPECT_EQ(identity.metrics.invalidLines, 0);
    // The filler records hold no message, so half of the 192 records count.
    EXPECT_EQ(identity.messageCount, records / 2);
}

TEST_F(SessionReaderTest, RepairedLinesCountButGiveNoSignals) {
    const std::string broken = "{\"type\":\"user\",\"timestamp\":\"2024-05-01T10:00:00Z\",\"message\":{\"role\":\"user\","
                               "\"content\":[{\"type\":\"text\",\"text\":\"caf\xE9 one two\"}]}}\n";
    SessionIdentity identity = read(broken);
    EXPECT_EQ(identity.metrics.validLines, 1);
    EXPECT_EQ(identity.metrics.invalidLines, 0);
    // Counted in characters, not bytes: 3 for "caf", 1 for the replacement and 8 for " one two"
    // make 12. In UTF-8 the same text takes 14 bytes.
    EXPECT_EQ(identity.metrics.textChars, 12);  // the stray byte became one U+FFFD
    EXPECT_EQ(identity.title, "caf\xEF\xBF\xBD one two");
    EXPECT_FALSE(identity.metrics.lastTimestamp);
    EXPECT_EQ(identity.metrics.humanTurns, 0);

    std::string valid = broken;
    // Swaps the stray byte for the proper two-byte form of the same letter. Nothing else changes,
    // so the time and the human turn that now appear were missing because of the repair alone.
    valid.replace(valid.find('\xE9'), 1, "\xC3\xA9");
    identity = read(valid);
    EXPECT_TRUE(identity.metrics.lastTimestamp);
    EXPECT_EQ(identity.metrics.humanTurns, 1);

    // Valid UTF-8 that is not JSON is not read again.
    identity = read("{\"type\":\"user\",}\n");
    EXPECT_EQ(identity.metrics.invalidLines, 1);
}

TEST_F(SessionReaderTest, ClaudeCodeRecords) {
    const SessionIdentity identity = read(lines({
        R"({"type":"summary","message":{"content":[{"type":"tool_use","name":"Read","input":{}}]},"agentId":""})",
        R"({"type":"user","sessionId":"s-1","message":{"role":"user","content":"<command-name>x</command-name>\n  Fix the parser  \nmore"}})",
        R"({"type":"assistant","agentId":"agent-7","message":{"role":"assistant","model":"claude-x","content":[{"type":"tool_use","name":"Edit","input":{}}]}})",
        R"({"type":"user","sessionId":"s-2","message":{"role":"user","content":"second"}})",
    }));
    EXPECT_EQ(identity.source, "claude_code");
    // The first id met is kept; s-2 in the last record does not replace it.
    EXPECT_EQ(identity.sessionId, "s-1");
    EXPECT_EQ(identity.agentId, "agent-7");  // the empty one is ignored
    // For this source the agent id is enough to price the session as a sub-agent. The plain Codex
    // record in CodexRecords also has an agent id and is not one.
    EXPECT_TRUE(identity.isSubagentForPricing());
    // The line starting with a tag is passed over, the next one is trimmed, and the third is not
    // reached.
    EXPECT_EQ(identity.title, "Fix the parser");
    EXPECT_EQ(identity.messageCount, 2);  // the tool-only message has no text
    EXPECT_EQ(identity.metrics.toolCalls, 1);  // the summary came before the source was known
    // Counts user, assistant and user, including the message that holds just a tool call. That is
    // why it is one more than messageCount.
    EXPECT_EQ(identity.metrics.messages, 3);
    ASSERT_EQ(identity.metrics.models.size(), 1u);
    EXPECT_TRUE(identity.contentFlags.empty());
}

TEST_F(SessionReaderTest, CursorRecords) {
    SessionIdentity identity =
        read(lines({R"({"role":"assistant","message":{"content":[{"type":"text","text":"before"}]}})",
                    R"({"role":"user","message":{"content":[{"type":"text","text":"hi"}]}})"}));
    EXPECT_EQ(identity.source, "cursor");
    EXPECT_EQ(identity.messageCount, 2);
    EXPECT_EQ(identity.title, "hi");  // the assistant message never sets it

    // The same bytes read under two discovered sources: a record shaped like Claude Code's does
    // not override a file that was found as a Cursor one.
    const std::string claudeShaped = lines({R"({"type":"user","message":{"role":"user","content":"hello"}})"});
    EXPECT_EQ(read(claudeShaped, SessionSource::cursor).source, "cursor");
    EXPECT_EQ(read(claudeShaped, SessionSource::claudeCode).source, "claude_code");
    // A record type that settles nothing leaves the discovered Cursor source standing, and without
    // a discovered source there is none. A Claude Code or Codex folder does not carry over in this
    // way, as the unrecognised real files further down show.
    EXPECT_EQ(read(lines({R"({"type":"summary"})"}), SessionSource::cursor).source, "cursor");
    EXPECT_EQ(read(lines({R"({"type":"summary"})"}), std::nullopt).source, std::nullopt);
}

TEST_F(SessionReaderTest, CodexRecords) {
    const SessionIdentity identity = read(lines({
        R"({"type":"session_meta","payload":{"id":"own","parent_thread_id":"parent","agent_nickname":"","agent_role":"explorer"}})",
        R"({"type":"turn_context","payload":{"thread_source":"subagent","model":"gpt-5"}})",
        R"({"type":"response_item","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"<env>x</env>\nDo it"}]}})",
        R"({"type":"response_item","payload":{"type":"message","role":"developer","content":"ignored"}})",
        R"({"type":"response_item","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":"  "}]}})",
    }));
    EXPECT_EQ(identity.source, "codex");
    // The parent thread id goes before the record's own id, which ties a sub-agent's log to the
    // session that started it. Without a parent, as in the plain record below, the own id is used.
    EXPECT_EQ(identity.sessionId, "parent");
    // The empty nickname counts as absent, so the role is taken instead.
    EXPECT_EQ(identity.agentId, "explorer");
    EXPECT_TRUE(identity.isSubagentByContent);
    // Three messages, one counted: the developer role is left out, and the assistant's text is
    // blank once trimmed.
    EXPECT_EQ(identity.messageCount, 1);
    EXPECT_EQ(identity.title, "Do it");

    const SessionIdentity plain =
        read(lines({R"({"type":"session_meta","payload":{"id":"own","agent_role":"explorer"}})"}));
    EXPECT_EQ(plain.sessionId, "own");
    EXPECT_FALSE(plain.isSubagentForPricing());  // a Codex agent id alone is no sub-agent
    // A payload that is no object must not break the read; the id then comes from the top level of
    // the record.
    EXPECT_EQ(read(lines({R"({"type":"session_meta","payload":"x","session_id":"top"})"})).sessionId, "top");
}

TEST_F(SessionReaderTest, ChatRecords) {
    SessionIdentity identity = read(lines({
        R"({"type":"vt_conversation","platform":"chatgpt","sessionId":"ignored","conversation_id":"c-9"})",
        R"({"type":"vt_message","message":{"role":"user","content":[{"type":"text","text":"Question"}]}})",
        R"({"type":"vt_message","message":{"role":"assistant","content":"Answer"}})",
    }));
    EXPECT_EQ(identity.source, "chatgpt");
    // For a known platform the conversation id is used with the platform as its prefix, ahead of
    // the sessionId in the same record.
    EXPECT_EQ(identity.sessionId, "chatgpt:c-9");
    EXPECT_EQ(identity.messageCount, 2);
    EXPECT_EQ(identity.metrics.messages, 2);

    identity = read(lines({R"({"type":"vt_conversation","platform":"other","conversation_id":"c-9","uuid":"u-1"})"}));
    // An unknown platform falls back to the general name "chat". The id is then the uuid without a
    // prefix, although a conversation id is there too.
    EXPECT_EQ(identity.source, "chat");
    EXPECT_EQ(identity.sessionId, "u-1");
    identity = read(lines({R"({"type":"vt_message","platform":"grok","sessionId":"x"})"}));
    EXPECT_EQ(identity.source, "grok");
    EXPECT_EQ(identity.sessionId, std::nullopt);  // only the conversation line of a chat file has one
}

TEST_F(SessionReaderTest, ContentFlagsComeFromTheMessages) {
    const std::string lewd = R"({"type":"user","message":{"role":"user","content":"that was lewd"}})";
    // The same message is flagged when it occurs twice and not when it occurs once, so a single
    // hit raises nothing.
    EXPECT_EQ(read(lines({lewd, lewd})).contentFlags, std::vector<std::string>{"possible_sexual_content"});
    EXPECT_TRUE(read(lines({lewd})).contentFlags.empty());
}

TEST_F(SessionReaderTest, HugeLineStaysWithinASmallMultipleOfItsSize) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory, so the peak says nothing here";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's shadow memory counts in the peak";
#endif
    constexpr size_t kTextBytes = 32 * 1024 * 1024;
    std::string text;
    text.reserve(kTextBytes);
    while (text.size() < kTextBytes) text += "a user wrote this \\n and more ";
    const fs::path path = write("huge.jsonl", R"({"type":"user","message":{"role":"user","content":")" + text + "\"}}\n");
    // Assigning a new string gives the 32 MiB buffer back, where clear() would keep the capacity.
    // It has to happen before the baseline is taken, so that the test's own copy does not blur the
    // measurement.
    text = std::string();
    testing::restartPeakCount();
    // Taken after the restart and right before the read, so the difference is what the read itself
    // added to the peak.
    const long before = testing::peakKilobytes();
    const SessionIdentity identity = SessionReader::identity(path, std::nullopt);
    const long grown = testing::peakKilobytes() - before;
    EXPECT_EQ(identity.messageCount, 1);
    EXPECT_EQ(identity.metrics.humanTurns, 1);
    // The bound is checked only when a baseline could be measured. It comes to 6 times 32 MiB, or
    // 192 MiB; the peak is in kilobytes, hence the factor 1024.
    if (before > 0) {
        EXPECT_LT(grown * 1024, static_cast<long>(6 * kTextBytes)) << grown << " KB";
    }
}

// A line of many tiny values costs dozens of times its size once parsed; such
// a file fails as too large instead of taking the program's memory, and a
// read stays under 64 MB + 3 times its longest line whatever the shape.
TEST_F(SessionReaderTest, HostileLinesStayWithinTheMemoryBound) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory, so the peak says nothing here";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's shadow memory counts in the peak";
#endif
    constexpr size_t kLineBytes = 8 * 1024 * 1024;
    struct Case {
        const char* name;
        std::string item;
        bool readable;
    };
    // What matters is the number of values per byte. In 8 MiB, "0," gives about 4.2 million values
    // and the small object about 1 million, while strings of 1001 bytes with their comma give some
    // 8,380. The first two must be refused, the last must be read.
    const Case cases[] = {
        {"numbers", "0", false},
        {"members", R"({"a":1})", false},
        {"long strings", '"' + std::string(998, 'x') + '"', true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line = R"({"type":"user","x":[)";
        line.reserve(kLineBytes + 64);
        while (line.size() < kLineBytes) line += c.item + ",";
        // The loop leaves a trailing comma, so one more item without a comma closes the array and
        // the line remains sound JSON. A refusal is then due to its size once parsed and not to
        // its syntax.
        line += c.item + "]}\n";
        // A short second record shows, in the readable case, that reading goes on after the long
        // line: 2 lines are expected.
        const fs::path path = write("hostile.jsonl", line + R"({"type":"user"})" "\n");
        line = std::string();
        // Restarted for each case; otherwise the peak of an earlier case would hide the growth of
        // a later one.
        testing::restartPeakCount();
        const long before = testing::peakKilobytes();
        if (c.readable) {
            EXPECT_EQ(SessionReader::identity(path, std::nullopt).lineCount, 2);
        } else {
            try {
                SessionReader::identity(path, std::nullopt);
                ADD_FAILURE() << "read";
            } catch (const SessionIdentityError& error) {
                EXPECT_EQ(error.code(), SessionIdentityError::Code::tooLarge);
            }
        }
        // Measured after either outcome, because a refused file has to be given up before memory
        // passes the bound of 64 + 3 * 8 = 88 MiB.
        const long grown = testing::peakKilobytes() - before;
        if (before > 0) {
            EXPECT_LT(grown * 1024, static_cast<long>(64 * 1024 * 1024 + 3 * kLineBytes)) << grown << " KB";
        }
    }
}

TEST(SessionReaderTitle, Titles) {
    // The limit is 120 characters: a title of 120 stays whole, one of 121 is cut to 117 and gets a
    // single ellipsis character, U+2026.
    const std::string e120(120, 'e');
    // "e" plus a combining acute is one character of two scalars.
    std::string combined;
    // 121 characters made of 242 scalars and 363 bytes. Cutting by bytes or scalars would shorten
    // this far too early, or part a letter from its accent.
    for (int i = 0; i < 121; ++i) combined += "e\xCC\x81";
    std::string combinedCut;
    for (int i = 0; i < 117; ++i) combinedCut += "e\xCC\x81";
    // An empty optional means that no line is left once blank lines and lines starting with a tag
    // are passed over. Expected values are spelled as UTF-8 bytes so that invisible characters
    // show in the source.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"<tag>\nFix the parser", "Fix the parser"},
        {"<a>\n<b>", std::nullopt},
        {"", std::nullopt},
        {" \t\n\r\n", std::nullopt},
        {"\xE2\x80\x83 Title\xC2\xA0 \r\nnext", "Title"},             // em space and no-break space are Zs
        {"\x0B\x0C\xC2\x85\xE2\x80\xA8line\xE2\x80\xA9x", "line"},  // every line break splits
        {"\xE2\x80\x8BTitle", "\xE2\x80\x8BTitle"},                // a zero-width space is kept
        {" <not a title\nTitle", "Title"},                         // trimmed before the tag test
        {e120, e120},
        {e120 + "e", std::string(117, 'e') + "\xE2\x80\xA6"},
        {combined, combinedCut + "\xE2\x80\xA6"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(SessionReader::titleFrom(text), expected) << text;
}

// ---- real files written by the tools ----

struct RealFile {
    std::string relative;
    // The tool folder the file was found under, handed to the reader as the discovered source. The
    // reader may still settle on no source at all.
    SessionSource folder;
};

// Walks the three tool folders recursively and keeps regular .jsonl files. The order is whatever
// the file system yields, so callers must not rely on it. A missing folder makes the iterator
// throw, hence the fixture check that comes first in each calling test.
std::vector<RealFile> realSessionFiles() {
    const fs::path root = test::realFixtures();
    std::vector<RealFile> files;
    const std::pair<const char*, SessionSource> folders[] = {
        {"claude_code", SessionSource::claudeCode}, {"codex", SessionSource::codex}, {"cursor", SessionSource::cursor}};
    for (const auto& [name, source] : folders) {
        for (const auto& entry : fs::recursive_directory_iterator(root / name)) {
            if (entry.is_regular_file() && entry.path().extension() == ".jsonl") {
                files.push_back({fs::relative(entry.path(), root).string(), source});
            }
        }
    }
    return files;
}

SessionIdentity readReal(const std::string& relative, SessionSource folder) {
    return SessionReader::identity(test::realFixtures() / relative, folder);
}

TEST(SessionReaderRealFiles, EveryFileReadsWithItsSource) {
    VT_REQUIRE_REAL_FIXTURES();
    // Files whose records carry no recognised type nor the Cursor shape: an old
    // Codex rollout without the record envelope, usage-only Claude Code lines
    // and a drifted schema. By the service's rules they have no source.
    const std::set<std::string> unrecognised = {
        "codex/claude-code-log/rollout-44444444-4444-4444-8444-444444444444.jsonl",
        "codex/agent-sessions/schema_drift.jsonl",
        "claude_code/ccusage/projects/project-alpha/session-alpha/chat.jsonl",
        "claude_code/ccusage/projects/project-beta/session-beta/chat.jsonl",
    };
    const auto files = realSessionFiles();
    // Keeps the loop from passing on an empty or nearly empty fixture tree.
    ASSERT_GE(files.size(), 20u);
    for (const RealFile& file : files) {
        SCOPED_TRACE(file.relative);
        const SessionIdentity identity = readReal(file.relative, file.folder);
        const std::string expected(rawValue(file.folder));
        if (unrecognised.count(file.relative) != 0) {
            EXPECT_EQ(identity.source, std::nullopt);
        } else {
            EXPECT_EQ(identity.source, expected);
        }
        // Relations that must hold for whatever a file contains, so new fixtures need no figures
        // of their own here: a part never exceeds its whole, and a first time implies a last one
        // that is not earlier.
        const SessionMetrics& m = identity.metrics;
        EXPECT_EQ(m.validLines + m.invalidLines, identity.lineCount);
        EXPECT_LE(identity.messageCount, m.messages + identity.lineCount);
        EXPECT_LE(m.userTurns + m.assistantTurns, m.messages);
        EXPECT_LE(m.humanTurns, m.userTurns);
        EXPECT_LE(m.duplicateTextMessages, m.textMessages);
        EXPECT_LE(m.maxToolSignatureCount, m.toolCalls);
        EXPECT_LE(m.models.size(), 10u);
        EXPECT_EQ(identity.contentSha256.size(), 64u);
        EXPECT_EQ(identity.byteSize, static_cast<int64_t>(fs::file_size(test::realFixtures() / file.relative)));
        if (m.firstTimestamp) {
            EXPECT_LE(*m.firstTimestamp, *m.lastTimestamp);
        }
    }
}

TEST(SessionReaderRealFiles, FourReadsAtOnceGiveTheSameIdentities) {
    VT_REQUIRE_REAL_FIXTURES();
    const auto files = realSessionFiles();
    // Read one after another first, as the baseline that the parallel results are compared with.
    std::vector<SessionIdentity> sequential;
    for (const RealFile& file : files) sequential.push_back(readReal(file.relative, file.folder));
    // Each thread reads every file several times, starting at a different one.
    std::vector<std::vector<SessionIdentity>> perThread(4, std::vector<SessionIdentity>(files.size()));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < perThread.size(); ++t) {
        // The index t is captured by value because the loop goes on changing it while the thread
        // runs. Each thread writes only to its own, already sized row, so no lock is needed.
        threads.emplace_back([&, t] {
            for (size_t n = 0; n < 3 * files.size(); ++n) {
                // The threads start at offsets 0, 7, 14 and 21 and wrap around, so they tend to be
                // in different files at the same moment. Three rounds visit each file three times,
                // and the last result is the one kept.
                const size_t i = (n + t * 7) % files.size();
                perThread[t][i] = readReal(files[i].relative, files[i].folder);
            }
        });
    }
    // The rows may be read only after the joins. Comparing here also keeps the expectations on the
    // main thread.
    for (std::thread& thread : threads) thread.join();
    for (const auto& results : perThread) {
        for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(results[i], sequential[i]) << files[i].relative;
    }
}

// Adds a time of day to midnight UTC: 24 December 2025 with 10h + 1min + 5s gives
// 2025-12-24T10:01:05Z. Coarser durations convert to microseconds without loss.
Instant at(std::chrono::sys_days day, std::chrono::microseconds time) { return Instant{day} + time; }

TEST(SessionReaderRealFiles, ClaudeCodeSampleSession) {
    VT_REQUIRE_REAL_FIXTURES();
    using namespace std::chrono;
    const SessionIdentity identity =
        readReal("claude_code/claude-code-transcripts/sample_session.jsonl", SessionSource::claudeCode);
    EXPECT_EQ(identity.source, "claude_code");
    EXPECT_EQ(identity.sessionId, "test-session-id");
    EXPECT_EQ(identity.agentId, std::nullopt);
    EXPECT_EQ(identity.lineCount, 8);
    EXPECT_EQ(identity.messageCount, 4);
    EXPECT_EQ(identity.title, "Create a hello world function");
    const SessionMetrics& m = identity.metrics;
    EXPECT_EQ(m.validLines, 8);
    EXPECT_EQ(m.typeCount, 3);
    // More than the 2 user and 3 assistant turns together, so a message need not be a turn; the
    // real-file loop above therefore expects "at most" and not equality.
    EXPECT_EQ(m.messages, 7);
    EXPECT_EQ(m.userTurns, 2);
    EXPECT_EQ(m.assistantTurns, 3);
    EXPECT_EQ(m.humanTurns, 2);
    EXPECT_EQ(m.textChars, 68);
    EXPECT_EQ(m.toolCalls, 2);
    EXPECT_EQ(m.toolResults, 2);
    EXPECT_EQ(m.distinctToolNames, 2);
    EXPECT_EQ(m.editCalls, 1);
    EXPECT_EQ(m.errorResults, 0);
    EXPECT_EQ(m.textMessages, 2);
    EXPECT_EQ(m.maxToolSignatureCount, 1);
    EXPECT_TRUE(m.models.empty());
    EXPECT_EQ(m.firstTimestamp, at(2025y / December / 24, 10h));
    EXPECT_EQ(m.lastTimestamp, at(2025y / December / 24, 10h + 1min + 5s));
    EXPECT_EQ(m.sessionDate, CivilDate::make(2025, 12, 24));
}

TEST(SessionReaderRealFiles, CodexLargeSession) {
    VT_REQUIRE_REAL_FIXTURES();
    using namespace std::chrono;
    const SessionIdentity identity = readReal("codex/agent-sessions/large.jsonl", SessionSource::codex);
    EXPECT_EQ(identity.source, "codex");
    EXPECT_EQ(identity.sessionId, "019b2ea4-aaaa-bbbb-cccc-58208e1f0000");
    EXPECT_FALSE(identity.isSubagentByContent);
    EXPECT_EQ(identity.lineCount, 20);
    EXPECT_EQ(identity.messageCount, 14);
    // A one-word request still gives the title, although such requests are no human turns below.
    EXPECT_EQ(identity.title, "Start");
    const SessionMetrics& m = identity.metrics;
    EXPECT_EQ(m.typeCount, 4);
    EXPECT_EQ(m.messages, 14);
    EXPECT_EQ(m.userTurns, 7);
    EXPECT_EQ(m.assistantTurns, 7);
    EXPECT_EQ(m.humanTurns, 0);  // one- and two-word requests and boilerplate only
    EXPECT_EQ(m.textChars, 182);
    EXPECT_EQ(m.textMessages, 14);
    EXPECT_EQ(m.duplicateTextMessages, 4);
    EXPECT_EQ(m.toolCalls, 0);  // "tool_call" is no Codex call type
    ASSERT_EQ(m.models.size(), 1u);
    EXPECT_EQ(m.models[0], SessionMetrics::ModelUse("gpt-5.2", 1));
    EXPECT_EQ(m.firstTimestamp, at(2025y / December / 18, 10h));
    EXPECT_EQ(m.lastTimestamp, at(2025y / December / 18, 10h + 16s));
    EXPECT_EQ(m.sessionDate, CivilDate::make(2025, 12, 18));
}

TEST(SessionReaderRealFiles, CursorSmallSession) {
    VT_REQUIRE_REAL_FIXTURES();
    const SessionIdentity identity = readReal("cursor/agent-sessions/small.jsonl", SessionSource::cursor);
    EXPECT_EQ(identity.source, "cursor");
    // None of its records yields an id, and the reader reports that as absent instead of making
    // one up from the file name.
    EXPECT_EQ(identity.sessionId, std::nullopt);
    EXPECT_EQ(identity.lineCount, 5);
    EXPECT_EQ(identity.messageCount, 4);
    EXPECT_EQ(identity.title, "List the files.");
    const SessionMetrics& m = identity.metrics;
    EXPECT_EQ(m.typeCount, 2);
    EXPECT_EQ(m.messages, 4);
    EXPECT_EQ(m.userTurns, 2);
    EXPECT_EQ(m.assistantTurns, 2);
    EXPECT_EQ(m.humanTurns, 1);
    EXPECT_EQ(m.textChars, 52);
    EXPECT_EQ(m.toolCalls, 1);
    EXPECT_EQ(m.distinctToolNames, 1);
    // A log without times leaves the optional empty; it does not fall back to the date of the
    // file.
    EXPECT_FALSE(m.firstTimestamp);
}

TEST(SessionReaderRealFiles, UsageOnlyLinesStillCountTheirModels) {
    VT_REQUIRE_REAL_FIXTURES();
    const SessionIdentity identity =
        readReal("claude_code/ccusage/projects/project-beta/session-beta/chat.jsonl", SessionSource::claudeCode);
    // No source is settled even though the folder is Claude Code's, yet the session id, the models
    // and the date are still gathered. These figures must not depend on a source being known.
    EXPECT_EQ(identity.source, std::nullopt);
    EXPECT_EQ(identity.sessionId, "session-beta");
    EXPECT_EQ(identity.messageCount, 0);
    ASSERT_EQ(identity.metrics.models.size(), 1u);
    // Pairs the model name with how often it was counted, here twice.
    EXPECT_EQ(identity.metrics.models[0], SessionMetrics::ModelUse("claude-haiku-4-5-20251001", 2));
    EXPECT_EQ(identity.metrics.sessionDate, CivilDate::make(2026, 2, 3));
}

TEST(SessionReaderRealFiles, SubagentTranscriptsNameTheirAgent) {
    VT_REQUIRE_REAL_FIXTURES();
    const SessionIdentity identity = readReal(
        "claude_code/agent-sessions/subagent/0a1b2c3d-4e5f-4061-8071-2a3b4c5d6e7f/subagents/agent-a0ad4f44468bdf20d.jsonl",
        SessionSource::claudeCode);
    // The log itself must name its agent, since the folder is passed on only as a source. For
    // Claude Code that id then decides the pricing check on the next line.
    EXPECT_TRUE(identity.agentId.has_value());
    EXPECT_TRUE(identity.isSubagentForPricing());
}

}  // namespace
}  // namespace vt
