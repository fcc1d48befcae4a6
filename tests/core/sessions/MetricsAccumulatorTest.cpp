/*
 * Feeds hand-written JSON session records to a MetricsAccumulator and compares the SessionMetrics
 * it returns with expected counts. Many tests go through metricsOf, which parses each line, passes
 * it to add with its event type and source, and calls finish once after the last line. The
 * table-driven tests name the counters they care about, and check reads them back through field.
 * Small string helpers wrap a content or payload fragment in the record shapes of the two log
 * styles, so that a case shows just the part that matters. Static helpers such as stampOf and
 * opener are also called directly, and the last test measures cost instead of counts.
 */
#include "sessions/MetricsAccumulator.h"
#include "sessions/SessionReader.h"
#include "text/JsonReader.h"
#include "text/Py.h"

#include "support/CollidingKeys.h"
#include "support/CostRatio.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace vt {
namespace {

using Lines = std::vector<std::string>;
using Source = std::optional<std::string>;

// One source serves both add and finish here, so a test that needs two different labels has to
// drive an accumulator itself. With forSignals false, the tests below expect neither timestamps
// nor human turns.
SessionMetrics metricsOf(const Lines& lines, const Source& source = std::string("claude_code"),
                         bool forSignals = true) {
    MetricsAccumulator accumulator;
    JsonReader reader;
    for (const std::string& line : lines) {
        // One reader serves all lines, and each view is used up before the next line is parsed.
        const JsonView record = reader.view(line);
        EXPECT_TRUE(record.isObject()) << line;
        // EXPECT_TRUE reports a failure but does not end the test, so a line that is not an object
        // must also be skipped before add sees it.
        if (!record.isObject()) continue;
        accumulator.add(record, SessionReader::eventType(record), source, forSignals);
    }
    return accumulator.finish(source);
}

// Lets the tables name counters as strings. Each counter used in a table needs an entry here;
// "models" is the length of the model list, not a counter of its own.
int64_t field(const SessionMetrics& m, const std::string& name) {
    const std::map<std::string, int64_t> fields = {
        {"validLines", m.validLines},
        {"invalidLines", m.invalidLines},
        {"typeCount", m.typeCount},
        {"messages", m.messages},
        {"userTurns", m.userTurns},
        {"assistantTurns", m.assistantTurns},
        {"humanTurns", m.humanTurns},
        {"textChars", m.textChars},
        {"toolCalls", m.toolCalls},
        {"toolResults", m.toolResults},
        {"distinctToolNames", m.distinctToolNames},
        {"editCalls", m.editCalls},
        {"errorResults", m.errorResults},
        {"recoveredErrors", m.recoveredErrors},
        {"textMessages", m.textMessages},
        {"duplicateTextMessages", m.duplicateTextMessages},
        {"maxToolSignatureCount", m.maxToolSignatureCount},
        {"models", static_cast<int64_t>(m.models.size())},
    };
    auto found = fields.find(name);
    EXPECT_NE(found, fields.end()) << name;
    // An unknown name has already failed above. Returning -1 avoids dereferencing the end iterator
    // and matches no expected count in the tables.
    return found == fields.end() ? -1 : found->second;
}

// One table row. Counters absent from expected are not checked, so a row states just what its name
// is about; a source of nullopt means the session has no source label.
struct Case {
    const char* name;
    Lines lines;
    Source source;
    std::map<std::string, int64_t> expected;
};

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const SessionMetrics m = metricsOf(c.lines, c.source);
        // EXPECT_EQ keeps going after a mismatch, so one run reports every wrong counter of every
        // row, each with its row and counter name.
        for (const auto& [name, value] : c.expected) EXPECT_EQ(field(m, name), value) << c.name << ": " << name;
    }
}

// The content is pasted in as raw JSON, so a caller passes either a string with its quotes or a
// whole array. The closing braces end the message and then the record.
std::string user(const std::string& content) {
    return R"({"type":"user","message":{"role":"user","content":)" + content + "}}";
}
std::string assistant(const std::string& content) {
    return R"({"type":"assistant","message":{"role":"assistant","content":)" + content + "}}";
}
std::string toolUse(const std::string& name, const std::string& input = "{}") {
    return R"({"type":"tool_use","name":")" + name + R"(","input":)" + input + "}";
}
// The error flag is written as a JSON boolean, not as a string.
std::string toolResult(bool error) {
    return std::string(R"({"type":"tool_result","content":"out","is_error":)") + (error ? "true" : "false") + "}";
}
std::string codexItem(const std::string& payload) { return R"({"type":"response_item","payload":)" + payload + "}"; }
// The fields follow the type member directly, so a non-empty argument has to start with a comma.
std::string codexCommand(const std::string& fields) {
    return R"({"type":"event_msg","payload":{"type":"item_completed","item":{"type":"CommandExecution")" + fields +
           "}}}";
}

// A recovery needs a tool call after the error, and errors waiting for the same call are recovered
// together: two errors followed by A give errorResults 2 but recoveredErrors 1. A call that stands
// before the error in the same message does not recover it.
TEST(MetricsAccounting, ClaudeStyleRecords) {
    // The source decides whether content is counted at all: under "chat" the lines, types and
    // model still count while messages stays 0. In the scalar case, the escapes decode to h, é and
    // one emoji, which makes 3 characters although the emoji is written as a surrogate pair; the
    // block whose text is the number 5 adds nothing. String content makes a user turn in these
    // records but adds no text characters.
    check({
        {"plain string content",
         {user(R"("Hello there")")},
         "claude_code",
         {{"messages", 1}, {"userTurns", 1}, {"textChars", 0}, {"textMessages", 0}}},
        {"tool result is no user turn",
         {user("[" + toolResult(false) + "]")},
         "claude_code",
         {{"messages", 1}, {"userTurns", 0}, {"toolResults", 1}}},
        {"assistant without message",
         {R"({"type":"assistant"})"},
         "claude_code",
         {{"messages", 1}, {"assistantTurns", 0}, {"validLines", 1}, {"typeCount", 1}}},
        {"tool use outside a message record",
         {R"({"type":"summary","message":{"content":[)" + toolUse("Read") + "]}}"},
         "claude_code",
         {{"messages", 0}, {"toolCalls", 1}, {"distinctToolNames", 1}}},
        {"two empty text blocks",
         {assistant(R"([{"type":"text","text":""},{"type":"text","text":""}])")},
         "claude_code",
         {{"textMessages", 2}, {"duplicateTextMessages", 1}, {"textChars", 0}}},
        {"text characters are scalars",
         {assistant(R"([{"type":"text","text":"h\u00e9\ud83d\ude00"},{"type":"text","text":5}])")},
         "claude_code",
         {{"textChars", 3}, {"textMessages", 1}}},
        {"nameless tool use is (unknown)",
         {assistant(R"j([{"type":"tool_use","input":{}},{"type":"tool_use","name":"(unknown)","input":{}}])j")},
         "claude_code",
         {{"toolCalls", 2}, {"distinctToolNames", 1}, {"maxToolSignatureCount", 2}}},
        {"edit names are exact",
         {assistant("[" + toolUse("Edit") + "," + toolUse("edit") + "," + toolUse("StrReplace") + "]")},
         "claude_code",
         {{"editCalls", 2}, {"distinctToolNames", 3}}},
        {"error then two calls recovers once",
         {user("[" + toolResult(true) + "]"), assistant("[" + toolUse("A") + "," + toolUse("B") + "]")},
         "claude_code",
         {{"errorResults", 1}, {"recoveredErrors", 1}}},
        {"two errors then one call recovers once",
         {user("[" + toolResult(true) + "," + toolResult(true) + "]"), assistant("[" + toolUse("A") + "]")},
         "claude_code",
         {{"errorResults", 2}, {"recoveredErrors", 1}}},
        {"an error later in the same message is not recovered by its calls",
         {assistant("[" + toolUse("A") + "," + toolResult(true) + "]")},
         "claude_code",
         {{"errorResults", 1}, {"recoveredErrors", 0}}},
        {"role falls back to the record and then the event type",
         {R"({"type":"user","role":"assistant","message":{"content":"x"}})",
          R"({"type":"vt_message","message":{"content":"x"}})", R"({"role":"user","message":{"content":"x"}})"},
         "cursor",
         {{"messages", 3}, {"assistantTurns", 1}, {"userTurns", 1}}},
        {"chat platform outside the known list counts no content",
         {user(R"([{"type":"text","text":"hi"}])"),
          R"({"type":"assistant","message":{"role":"assistant","model":"m1","content":[)" + toolUse("A") + "]}}"},
         "chat",
         {{"validLines", 2}, {"typeCount", 2}, {"messages", 0}, {"textChars", 0}, {"toolCalls", 0}, {"models", 1}}},
        {"known chat platform counts like Claude Code",
         {R"({"type":"vt_message","message":{"role":"user","content":[{"type":"text","text":"hi"}]}})"},
         "chatgpt",
         {{"messages", 1}, {"userTurns", 1}, {"textChars", 2}}},
        {"no source counts no content",
         {user(R"([{"type":"text","text":"hi"}])")},
         std::nullopt,
         {{"validLines", 1}, {"messages", 0}, {"textChars", 0}}},
    });
}

// Codex records keep their data under payload, and string content does count as text there: "abc"
// twice gives 6 characters. The empty assistant text is not a text message here, so the two that
// remain are equal and one is a duplicate. In the nested-name case, one call yields three names,
// exec, read_file and write, with the second read_file adding none. With null arguments the
// signature comes from input, so the first two f calls match, while the empty string stays a
// signature of its own.
TEST(MetricsAccounting, CodexRecords) {
    check({
        {"message text, turns and empty text",
         {codexItem(R"({"type":"message","role":"user","content":[{"type":"input_text","text":"abc"}]})"),
          codexItem(R"({"type":"message","role":"assistant","content":[{"type":"output_text","text":""}]})"),
          codexItem(R"({"type":"message","role":"developer","content":"abc"})")},
         "codex",
         {{"messages", 3},
          {"userTurns", 1},
          {"assistantTurns", 1},
          {"textChars", 6},
          {"textMessages", 2},
          {"duplicateTextMessages", 1}}},
        {"tool name falls back to the payload type",
         {codexItem(R"({"type":"local_shell_call","action":{}})"),
          codexItem(R"({"type":"function_call","name":"apply_patch","arguments":"{}"})")},
         "codex",
         {{"toolCalls", 2}, {"distinctToolNames", 2}, {"editCalls", 1}}},
        {"nested tool names join the names",
         {codexItem(R"j({"type":"custom_tool_call","name":"exec","input":"await tools.read_file (x); tools.write(y); tools.read_file(z)"})j")},
         "codex",
         {{"toolCalls", 1}, {"distinctToolNames", 3}}},
        {"null arguments fall back to input",
         {codexItem(R"({"type":"function_call","name":"f","arguments":null,"input":{"a":1}})"),
          codexItem(R"({"type":"function_call","name":"f","input":{"a":1}})"),
          codexItem(R"({"type":"function_call","name":"f","arguments":""})")},
         "codex",
         {{"toolCalls", 3}, {"maxToolSignatureCount", 2}}},
        {"error only from an output object",
         {codexItem(R"({"type":"function_call_output","output":"error: boom"})"),
          codexItem(R"({"type":"function_call_output","output":{"error":"boom"}})"),
          codexItem(R"({"type":"function_call","name":"f","arguments":"{}"})"),
          codexItem(R"({"type":"function_call","name":"f","arguments":"{}"})")},
         "codex",
         {{"toolResults", 2}, {"errorResults", 1}, {"recoveredErrors", 1}, {"maxToolSignatureCount", 2}}},
        {"payload that is not an object counts nothing",
         {R"({"type":"response_item","payload":"message"})"},
         "codex",
         {{"validLines", 1}, {"messages", 0}}},
    });
}

TEST(MetricsAccounting, CodexCommandFailuresAndCorrections) {
    // A failed status is enough even with exit code 0, and a non-zero integer code is enough even
    // with a completed status. The type of the code matters: true counts as non-zero and false as
    // zero, but neither 1.0 nor the string "1" makes a failure.
    const std::pair<std::string, bool> executions[] = {
        {R"(,"status":"failed","exit_code":0)", true},
        {R"(,"status":"completed","exit_code":2)", true},
        {R"(,"exit_code":1.0)", false},
        {R"(,"exit_code":true)", true},
        {R"(,"exit_code":false)", false},
        {R"(,"exit_code":"1")", false},
    };
    for (const auto& [fields, failed] : executions) {
        const SessionMetrics m = metricsOf({codexCommand(fields)}, "codex");
        EXPECT_EQ(m.errorResults, failed ? 1 : 0) << fields;
    }

    const std::string fileChange = R"({"type":"event_msg","payload":{"type":"item_completed","item":{"type":"FileChange"}}})";
    const std::string edit = codexItem(R"({"type":"function_call","name":"apply_patch","arguments":"x"})");
    const std::string badResult = codexItem(R"({"type":"function_call_output","output":{"error":1}})");
    const std::string call = codexItem(R"({"type":"function_call","name":"shell","arguments":"y"})");
    const std::string failure = codexCommand(R"(,"status":"failed")");
    const std::string success = codexCommand(R"(,"status":"completed","exit_code":0)");

    Lines edits = {edit, edit, fileChange, fileChange, fileChange, fileChange, fileChange};
    // Two apply_patch calls and five completed file changes describe overlapping work, so the
    // result is 5 and not their sum, 7.
    EXPECT_EQ(metricsOf(edits, "codex").editCalls, 5);
    EXPECT_EQ(metricsOf(edits, "claude_code").editCalls, 0);  // the Codex records count nothing there
    {
        // Driven by hand because the label given to add differs from the one given to finish. The
        // records are read as Codex ones, yet without a Codex finish the count stays at the two
        // apply_patch calls.
        MetricsAccumulator accumulator;
        JsonReader reader;
        for (const std::string& line : edits) {
            const JsonView record = reader.view(line);
            accumulator.add(record, SessionReader::eventType(record), "codex", true);
        }
        EXPECT_EQ(accumulator.finish("cursor").editCalls, 2);  // only the finishing label corrects
    }

    // 3 erroneous results with 1 recovery; 4 failed and 2 recovered commands.
    Lines replaced = {badResult, call, badResult, badResult, failure, success, failure, failure, success, failure};
    // The commands report more failures than the results do, 4 against 3, so both numbers are
    // taken from the commands. Their recoveries are counted per run of failures: the first success
    // ends a run of one, the second ends a run of two, and the last failure has no success after
    // it, which gives 2.
    SessionMetrics m = metricsOf(replaced, "codex");
    EXPECT_EQ(m.errorResults, 4);
    EXPECT_EQ(m.recoveredErrors, 2);

    // 4 erroneous results with 1 recovery and 4 failed commands: the own counts stay.
    Lines kept = {badResult, call, badResult, badResult, badResult, failure, success, failure, failure, failure};
    m = metricsOf(kept, "codex");
    EXPECT_EQ(m.errorResults, 4);
    EXPECT_EQ(m.recoveredErrors, 1);
}

TEST(MetricsAccounting, NestedToolNames) {
    using Names = std::vector<std::string>;
    // A name counts when "tools." is not preceded by a letter or underscore, the name itself does
    // not start with a digit, and an opening parenthesis follows, with optional whitespace
    // between. The neighbours are judged as whole Unicode characters, not bytes. The search
    // resumes inside text it has already passed: in "tools.tools.x(1)" the first try fails at the
    // second dot, and x is still found; b is found within the arguments of _a1.
    const std::pair<const char*, Names> cases[] = {
        {"await tools.read_file (x); tools.write(y)", {"read_file", "write"}},
        {"mytools.read(x)", {}},
        {"_tools.read(x)", {}},
        {"\xC3\xA9tools.read(x)", {}},           // é is a letter
        {"\xE2\x80\x94tools.read(x)", {"read"}},  // an em dash is not
        {"tools.9x(", {}},
        {"tools.read", {}},
        {"tools.read  ", {}},
        {"tools.", {}},
        {"x.tools.a\xE3\x80\x80\t(", {"a"}},  // ideographic space and tab are whitespace
        {"tools.a\xE2\x80\x8B(", {}},         // a zero-width space is not
        {"tools.tools.x(1)", {"x"}},
        {"tools._a1(tools.b()", {"_a1", "b"}},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(MetricsAccumulator::nestedToolNames(text), expected) << text;
    }
}

TEST(MetricsAccounting, ModelNames) {
    // The names are pasted into JSON, so "\\n" reaches the reader as an escape and becomes one
    // line feed. A single line feed at the end is accepted, but two, or one at the start, are not.
    // Length is accepted up to 100 characters and refused at 101, and a leading hyphen, a space,
    // an empty name and a non-ASCII letter are all refused.
    const std::pair<std::string, bool> names[] = {
        {"gpt-5", true},          {"gpt-5\\n", true},    {"gpt-5\\n\\n", false},  {"-gpt", false},
        {"gpt 5", false},         {"", false},           {"a@b/c:d_e.f", true},   {std::string(100, 'a'), true},
        {std::string(101, 'a'), false}, {"caf\u00e9", false}, {"\\ngpt", false},
    };
    for (const auto& [name, valid] : names) {
        const SessionMetrics m = metricsOf({R"({"type":"assistant","message":{"model":")" + name + R"("}})"});
        EXPECT_EQ(m.models.size(), valid ? 1u : 0u) << name;
    }
    // The accepted line feed is kept as part of the name, so these two records name two different
    // models.
    const SessionMetrics withLineFeed = metricsOf({R"({"type":"assistant","message":{"model":"gpt-5\n"}})",
                                                   R"({"type":"assistant","message":{"model":"gpt-5"}})"});
    // ASSERT ends the test on a wrong size, so the indexing below cannot run past the vector.
    ASSERT_EQ(withLineFeed.models.size(), 2u);
    EXPECT_EQ(withLineFeed.models[0].name, "gpt-5\n");

    // Which records name a model.
    const std::pair<const char*, bool> records[] = {
        {R"({"type":"turn_context","payload":{"model":"m"}})", true},
        {R"({"type":"turn_context","message":{"role":"assistant","model":"m"}})", false},
        {R"({"type":"user","message":{"model":"m"}})", false},
        {R"({"type":"user","message":{"role":"assistant","model":"m"}})", true},
        {R"({"type":"x","role":"assistant","message":{"model":"m"}})", true},
        {R"({"type":"assistant","message":{"model":5}})", false},
    };
    // No source is given, which shows that models are collected even where content is not counted.
    // A turn_context record names its model in the payload alone; for the others the message must
    // belong to the assistant, judged by the message role, then the record role, then the event
    // type. A model that is not a string is ignored.
    for (const auto& [json, named] : records) {
        EXPECT_EQ(metricsOf({json}, std::nullopt).models.size(), named ? 1u : 0u) << json;
    }
}

TEST(MetricsAccounting, EleventhModelIsNeverCountedAndOrderFollowsCounts) {
    Lines lines;
    for (int i = 0; i < 11; ++i) lines.push_back(R"({"type":"assistant","message":{"model":"m)" + std::to_string(i) + "\"}}");
    // m10 first appears when ten names are already held, and a second use must not bring it in
    // either. Counted in full, it would reach 2 and tie with m3.
    lines.push_back(R"({"type":"assistant","message":{"model":"m10"}})");
    lines.push_back(R"({"type":"assistant","message":{"model":"m3"}})");
    const SessionMetrics m = metricsOf(lines);
    ASSERT_EQ(m.models.size(), 10u);
    // Higher counts come first and equal counts keep the order of first appearance: m3 moves to
    // the front with 2, and m0 to m9 follow without it.
    EXPECT_EQ(m.models[0], SessionMetrics::ModelUse("m3", 2));
    EXPECT_EQ(m.models[1], SessionMetrics::ModelUse("m0", 1));
    EXPECT_EQ(m.models[9], SessionMetrics::ModelUse("m9", 1));
    EXPECT_EQ(m.primaryModel(), "m3");

    auto model = [](const char* name) { return R"({"type":"assistant","message":{"model":")" + std::string(name) + "\"}}"; };
    // The uses add up to 3 for a, 5 for b and 3 for c, so b leads, and a stays ahead of c because
    // it was seen first.
    const SessionMetrics counted = metricsOf({model("a"), model("b"), model("c"), model("a"), model("b"), model("c"),
                                              model("a"), model("b"), model("c"), model("b"), model("b")});
    ASSERT_EQ(counted.models.size(), 3u);
    EXPECT_EQ(counted.models[0], SessionMetrics::ModelUse("b", 5));
    EXPECT_EQ(counted.models[1], SessionMetrics::ModelUse("a", 3));
    EXPECT_EQ(counted.models[2], SessionMetrics::ModelUse("c", 3));
}

TEST(MetricsAccounting, EventTypesCountOnceByCanonicalEquivalence) {
    const SessionMetrics m = metricsOf({R"({"type":"caf\u00e9"})", R"({"type":"cafe\u0301"})", R"({"type":7})",
                                        R"({})", R"({"type":"user"})"},
                                       std::nullopt);
    // The precomposed and the combining spelling of é are one type, "user" is another, and the
    // numeric type and the missing type share the third. All five lines remain valid.
    EXPECT_EQ(m.typeCount, 3);
    EXPECT_EQ(m.validLines, 5);
}

// ---- signals and finish ----

std::string stamped(const std::string& timestamp) { return R"({"type":"x","timestamp":)" + timestamp + "}"; }

TEST(MetricsSignals, TimestampsAndSessionDate) {
    using namespace std::chrono;
    // The first record is 01:30 UTC on 2 May and the second 00:30 UTC, so first and last follow
    // the instants and not the order of the lines. The session date is the local date of the
    // latest stamp in its own offset: 23:30 at -02:00 is still 1 May.
    SessionMetrics m = metricsOf({stamped(R"("2024-05-01T23:30:00-02:00")"), stamped(R"("2024-05-02T00:30:00+00:00")")});
    EXPECT_EQ(m.firstTimestamp, Instant{sys_days{2024y / May / 2} + 30min});
    EXPECT_EQ(m.lastTimestamp, Instant{sys_days{2024y / May / 2} + 1h + 30min});
    EXPECT_EQ(m.sessionDate, CivilDate::make(2024, 5, 1));

    // Both records name the same instant with different local dates. On such a tie the earlier
    // line keeps the date, so swapping the lines changes it from 1 May to 2 May.
    m = metricsOf({stamped(R"("2024-05-01T23:00:00Z")"), stamped(R"("2024-05-02T01:00:00+02:00")")});
    EXPECT_EQ(m.sessionDate, CivilDate::make(2024, 5, 1));
    m = metricsOf({stamped(R"("2024-05-02T01:00:00+02:00")"), stamped(R"("2024-05-01T23:00:00Z")")});
    EXPECT_EQ(m.sessionDate, CivilDate::make(2024, 5, 2));

    m = metricsOf({R"({"type":"x"})"});
    EXPECT_FALSE(m.firstTimestamp);
    EXPECT_FALSE(m.lastTimestamp);
    EXPECT_FALSE(m.sessionDate);

    // A line that needed repair gives no time.
    m = metricsOf({stamped(R"("2024-05-01T23:00:00Z")")}, std::string("claude_code"), false);
    EXPECT_FALSE(m.lastTimestamp);
}

TEST(MetricsSignals, RecordTimes) {
    struct TimeCase {
        const char* json;
        std::optional<Stamp> stamp;
    };
    // A timestamp string that cannot be parsed yields no time and blocks create_time, whereas a
    // timestamp that is not a string falls through to it. The fraction is rounded to microseconds:
    // .9999997 carries into the next second, and .0000004 drops to 0. The values 1000000000 and
    // 10000000000 are both refused, as are booleans and numeric strings. The last number of a
    // Stamp is the offset in seconds, so 12:20:30 at +02:00 is stored as 10:20:30 UTC with 7200.
    const TimeCase cases[] = {
        {R"({"timestamp":"yesterday","create_time":1700000000})", std::nullopt},
        {R"({"timestamp":5,"create_time":1700000000.5})", Stamp{1700000000, 500000, 0}},
        {R"({"create_time":1700000000})", Stamp{1700000000, 0, 0}},
        {R"({"create_time":1000000000})", std::nullopt},
        {R"({"create_time":10000000000})", std::nullopt},
        {R"({"create_time":true})", std::nullopt},
        {R"({"create_time":"1700000000"})", std::nullopt},
        {R"({"create_time":1700000000.9999997})", Stamp{1700000001, 0, 0}},
        {R"({"create_time":1700000000.0000004})", Stamp{1700000000, 0, 0}},
        {R"({"timestamp":"2024-05-01T12:20:30+02:00"})", Stamp{1714558830, 0, 7200}},
    };
    JsonReader reader;
    for (const TimeCase& c : cases) {
        EXPECT_EQ(MetricsAccumulator::stampOf(reader.view(c.json)), c.stamp) << c.json;
    }
}

TEST(MetricsSignals, HumanTurns) {
    // A turn needs at least three words, and turns that differ just in case and spacing are one
    // turn, which is why the extracted user query and "fix   THE parser NOW" give 1. Turns are
    // also grouped by opener, where digits do not matter: "run test 1" and "run test 22" share one
    // and both count, but a third turn with that opener removes all of them. Of the records
    // without a usable type, a missing and a null type pass on the user role, while "system" does
    // not.
    check({
        {"three words count, two do not", {user(R"("Fix the bug")"), user(R"("Fix it")")}, "claude_code",
         {{"humanTurns", 1}}},
        {"meta records add nothing", {R"({"type":"user","isMeta":true,"message":{"role":"user","content":"Fix the bug"}})"},
         "claude_code", {{"humanTurns", 0}}},
        {"tool results add nothing",
         {user(R"([{"type":"text","text":"Fix the bug"},{"type":"tool_result","content":"x"}])")}, "claude_code",
         {{"humanTurns", 0}}},
        {"boilerplate adds nothing", {user(R"("<command-name>/clear</command-name> please do it")")}, "claude_code",
         {{"humanTurns", 0}}},
        {"a user query inside boilerplate is the turn",
         {user(R"("<context>x</context><user_query>  Fix the parser now </user_query>")"),
          user(R"("fix   THE parser NOW")")},
         "claude_code", {{"humanTurns", 1}}},
        {"normal block kept beside a boilerplate block",
         {user(R"([{"type":"text","text":"<system-reminder>x</system-reminder>"},{"type":"text","text":"please fix it"}])")},
         "claude_code", {{"humanTurns", 1}}},
        {"two boilerplate blocks give the first, which is dropped",
         {user(R"([{"type":"text","text":"<a> b c"},{"type":"text","text":"[Request interrupted by user"}])")},
         "claude_code", {{"humanTurns", 0}}},
        {"openers shared by three turns do not count",
         {user(R"("run test 1")"), user(R"("run test 22")"), user(R"("run test 333")")}, "claude_code",
         {{"humanTurns", 0}}},
        {"openers shared by two turns count", {user(R"("run test 1")"), user(R"("run test 22")")}, "claude_code",
         {{"humanTurns", 2}}},
        {"assistant records are no turns", {assistant(R"("Fix the bug")")}, "claude_code", {{"humanTurns", 0}}},
        {"records without type with a user role count",
         {R"({"role":"user","message":{"content":"one two three"}})",
          R"({"type":null,"message":{"role":"user","content":"four five six"}})",
          R"({"type":"system","message":{"role":"user","content":"seven eight nine"}})"},
         "cursor", {{"humanTurns", 2}}},
        {"a falsy message role falls back to the record",
         {R"({"type":"vt_message","role":"user","message":{"role":"","content":"one two three"}})"}, "chatgpt",
         {{"humanTurns", 1}}},
        {"codex user messages",
         {codexItem(R"({"type":"message","role":"user","content":[{"type":"input_text","text":"please fix it"}]})"),
          codexItem(R"({"type":"message","role":"user","content":[{"type":"input_text","text":"<environment_context> a b"}]})")},
         "codex", {{"humanTurns", 1}}},
    });
    // Ten copies of one prompt leave nothing, not even the single turn that two copies merge into.
    Lines tenTimes(10, user(R"("Fix the bug")"));
    EXPECT_EQ(metricsOf(tenTimes).humanTurns, 0);
    EXPECT_EQ(metricsOf(Lines(2, user(R"("Fix the bug")"))).humanTurns, 1);
    EXPECT_EQ(metricsOf({user(R"("Fix the bug")")}, std::string("claude_code"), false).humanTurns, 0);
}

TEST(MetricsSignals, OpenerAndUserQuery) {
    // Each run of digits becomes one #, so 333 shrinks to a single mark while 4x5 keeps two.
    EXPECT_EQ(MetricsAccumulator::opener("run test 333 and 4x5"), "run test # and #x#");
    EXPECT_EQ(MetricsAccumulator::opener("\xD9\xA3\xD9\xA4 arabic"), "# arabic");  // Arabic-Indic digits are Nd
    EXPECT_EQ(MetricsAccumulator::opener(std::string(70, 'a')), std::string(60, 'a'));
    // The 59 letters and the mark fill the limit of 60 characters, so the b is gone.
    EXPECT_EQ(MetricsAccumulator::opener(std::string(59, 'a') + "123b"), std::string(59, 'a') + "#");
    // The stray closing tag in front must not be paired with the later opening one; the text
    // between the tags comes back trimmed.
    EXPECT_EQ(MetricsAccumulator::userQuery("a</user_query><user_query> x </user_query>"), "x");
    // An empty query is still a query and gives an empty string, while a missing closing tag or
    // tags in another case give nullopt.
    EXPECT_EQ(MetricsAccumulator::userQuery("<user_query></user_query>"), "");
    EXPECT_EQ(MetricsAccumulator::userQuery("<user_query>x"), std::nullopt);
    EXPECT_EQ(MetricsAccumulator::userQuery("<USER_QUERY>x</USER_QUERY>"), std::nullopt);
}

TEST(MetricsSignals, TextsAndSignatures) {
    auto text = [](const char* t) { return assistant(std::string(R"([{"type":"text","text":")") + t + "\"}]"); };
    // The duplicates are the texts beyond the first of each kind: none for a, one for b and two
    // for c.
    SessionMetrics m = metricsOf({text("a"), text("b"), text("b"), text("c"), text("c"), text("c")});
    EXPECT_EQ(m.textMessages, 6);
    EXPECT_EQ(m.duplicateTextMessages, 3);

    // The sorted JSON text of these arguments is identical for its first 500 bytes.
    const std::string head(600, 'x');
    // The keys are written with b first, but sorting moves the short a member to the front. The
    // tail then follows 600 filler characters and lies beyond the compared 500 bytes.
    auto read = [&](const char* name, const std::string& tail) {
        return assistant("[" + toolUse(name, R"({"b":")" + head + tail + R"(","a":1})") + "]");
    };
    // Tails 1 and 2 are therefore not seen and the calls count as the same one. The tool name is
    // part of the signature and is compared with its case, so Read and read below stay apart.
    m = metricsOf({read("Read", "1"), read("Read", "2")});
    EXPECT_EQ(m.maxToolSignatureCount, 2);
    m = metricsOf({read("Read", "1"), read("read", "1")});
    EXPECT_EQ(m.maxToolSignatureCount, 1);
    // Arguments that differ within the compared part, here x against y, give separate signatures.
    m = metricsOf({assistant("[" + toolUse("Read", R"({"a":"x","b":1})") + "]"),
                   assistant("[" + toolUse("Read", R"({"b":1,"a":"y"})") + "]")});
    EXPECT_EQ(m.maxToolSignatureCount, 1);
}

TEST(MetricsSignals, EmptySessionAndNewMetrics) {
    const SessionMetrics m = metricsOf({});
    EXPECT_EQ(m, SessionMetrics{});
    EXPECT_FALSE(m.primaryModel());
    SessionMetrics reordered;
    reordered.models = {{"a", 1}, {"b", 1}};
    SessionMetrics other = reordered;
    // The order of the models is part of equality, so a swap of two entries with equal counts
    // makes the metrics differ.
    std::swap(other.models[0], other.models[1]);
    EXPECT_NE(reordered, other);
    EXPECT_EQ(SessionMetrics::ModelUse("gpt-5\n", 2).name, "gpt-5\n");
}

// Names made to share one value of std::hash, in every table a session's
// records fill by name, cost about what ordinary names cost; and one record
// whose tool input holds such keys reads as an ordinary one does.
TEST(MetricsFlooding, NamesCollidingUnderStdHashCostWhatOrdinaryNamesCost) {
    using test::CollidingKeys;
    const std::vector<std::string> flooded = CollidingKeys::utf8(14);
    // Same number of names and the length of the first colliding one, so that the two sets differ
    // in their hashes and not in the amount of text.
    const std::vector<std::string> ordinary = CollidingKeys::ordinaryUtf8(flooded.size(), flooded[0].size());
    const auto quoted = CollidingKeys::jsonString;
    // The same builder produces the records for both name sets. The named field and its expected
    // value prove that each timed run really processed all its records.
    struct Table {
        const char* name;
        Source source;
        std::function<Lines(const std::vector<std::string>& names)> lines;
        const char* field;
        int64_t expected;
    };
    const Table tables[] = {
        {"tool names", std::string("codex"),
         [&](const auto& names) {
             Lines lines;
             for (const auto& name : names) {
                 lines.push_back(codexItem(R"({"type":"function_call","arguments":"{}","name":)" + quoted(name) + "}"));
             }
             return lines;
         },
         "distinctToolNames", static_cast<int64_t>(flooded.size())},
        {"event types", std::string("claude_code"),
         [&](const auto& names) {
             Lines lines;
             for (const auto& name : names) lines.push_back("{\"type\":" + quoted(name) + "}");
             return lines;
         },
         "typeCount", static_cast<int64_t>(flooded.size())},
        {"one tool input of many keys", std::string("claude_code"),
         [&](const auto& names) {
             // All names become keys of a single object, so this row loads the reading of one
             // record and not the tables kept across records; it counts as one tool call.
             std::string input;
             for (const auto& name : names) input += (input.empty() ? "" : ",") + quoted(name) + ":1";
             return Lines{R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"tool_use","name":"t","input":{)" +
                          input + "}}]}}"};
         },
         "toolCalls", 1},
    };
    for (const Table& table : tables) {
        SCOPED_TRACE(table.name);
        // Built before the measurement, so that the cost of assembling the strings stays out of
        // the ratio.
        const Lines floodedLines = table.lines(flooded);
        const Lines ordinaryLines = table.lines(ordinary);
        // Each timed run covers parsing, adding and finishing, with a fresh accumulator and reader
        // from metricsOf.
        const auto count = [&](const Lines& lines) { EXPECT_EQ(field(metricsOf(lines, table.source), table.field), table.expected); };
        const double ratio = test::CostRatio::of([&] { count(floodedLines); }, [&] { count(ordinaryLines); });
        ::testing::Test::RecordProperty(std::string(table.name) + " ratio_x1000", static_cast<int>(ratio * 1000));
        // If colliding names were chained in one bucket, each lookup would walk the names stored
        // before it and the total would grow with the square of their number, pushing the ratio
        // up.
        EXPECT_LT(ratio, 8.0) << "flooded names against ordinary ones";
    }
}

}  // namespace
}  // namespace vt
