/*
 * Checks both directions of the value estimate: building the JSON record that asks for one, and
 * reading the answer. A session identity with its metrics is turned into a record by
 * estimateRequest(), compared here field by field or as a whole. An answer goes from JSON through
 * ServerEstimate::decode(), which refuses wrong types with an error text, and on to
 * ValueEstimate::fromServer(). The tests also pin what happens to unknown values, long model lists
 * and times before 1970.
 */
#include "sessions/SessionIdentity.h"
#include "sessions/ServerEstimate.h"
#include "sessions/ValueEstimate.h"
#include "text/JsonReader.h"
#include "text/JsonWriter.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using namespace std::chrono;

// The counters get different numbers, so two swapped fields in the record would show. userTurns,
// assistantTurns and the content hash are filled in as well, although the expected record has no
// place for them.
SessionIdentity sampleIdentity() {
    SessionIdentity identity;
    identity.source = "claude_code";
    identity.sessionId = "s";
    identity.contentSha256 = std::string(64, 'a');
    SessionMetrics& m = identity.metrics;
    m.validLines = 1, m.invalidLines = 2, m.typeCount = 3, m.messages = 4, m.userTurns = 90, m.assistantTurns = 91;
    m.humanTurns = 5, m.textChars = 6, m.toolCalls = 7, m.toolResults = 8, m.distinctToolNames = 9, m.editCalls = 10;
    m.errorResults = 11, m.recoveredErrors = 12, m.textMessages = 13, m.duplicateTextMessages = 14;
    m.maxToolSignatureCount = 15;
    // Only the names reach the record, in this order and without their counts. The line break in
    // the second name must survive as an escape in JSON.
    m.models = {{"opus", 3}, {"gpt-5\n", 1}};
    m.firstTimestamp = Instant{sys_days{2025y / March / 7} + 9h + 5min};
    // Times are written in whole seconds, so the 999 ms vanish and both times read 09:05:00Z.
    m.lastTimestamp = Instant{sys_days{2025y / March / 7} + 9h + 5min + 999ms};
    // A year below 1000 shows the padding to four digits: 987 becomes "0987".
    m.sessionDate = CivilDate{987, 3, 7};
    return identity;
}

TEST(EstimateRequest, ExactRecord) {
    const JsonValue record = sampleIdentity().estimateRequest("abc:0", false);
    const std::string expected =
        R"({"key":"abc:0","source":"claude_code","has_session_id":true,"is_subagent":false,"valid_lines":1,)"
        R"("invalid_lines":2,"type_count":3,"messages":4,"human_turns":5,"text_chars":6,"tool_calls":7,)"
        R"("tool_results":8,"distinct_tool_names":9,"edit_calls":10,"error_results":11,"recovered_errors":12,)"
        R"("text_messages":13,"duplicate_text_messages":14,"max_tool_signature_count":15,)"
        R"("models":["opus","gpt-5\n"],"first_at":"2025-03-07T09:05:00Z","last_at":"2025-03-07T09:05:00Z",)"
        R"("session_date":"0987-03-07"})";
    // Parsed values are compared, so spacing does not matter; the written form of the record
    // appears only in the failure message.
    EXPECT_EQ(record, *JsonReader::parseOnce(expected)) << JsonWriter::write(record);
    EXPECT_EQ(record.find("valid_lines")->kind(), JsonValue::Kind::Int);
}

TEST(EstimateRequest, UnknownValues) {
    SessionIdentity identity;
    const JsonValue record = identity.estimateRequest("k", false);
    // Asserted first because the next line dereferences it, and because a missing key is not the
    // same as a null one: an unknown source stays in the record as null.
    ASSERT_NE(record.find("source"), nullptr);
    EXPECT_TRUE(record.find("source")->isNull());
    EXPECT_FALSE(record.find("has_session_id")->asBool());
    EXPECT_TRUE(record.find("models")->isArray());
    EXPECT_TRUE(record.find("models")->asArray().empty());
    // Unknown times and dates are left out altogether, unlike the source.
    EXPECT_EQ(record.find("first_at"), nullptr);
    EXPECT_EQ(record.find("last_at"), nullptr);
    EXPECT_EQ(record.find("session_date"), nullptr);
    // The full record has 23 keys; without first_at, last_at and session_date 20 remain.
    EXPECT_EQ(record.asObject().size(), 20u);
    // An empty identifier counts as none, just like an unset one.
    identity.sessionId = "";
    EXPECT_FALSE(identity.estimateRequest("k", false).find("has_session_id")->asBool());
}

TEST(EstimateRequest, AtMostTenModelsAndTimesBeforeTheEpoch) {
    SessionIdentity identity;
    // Makes m0 to m11 with counts falling from 12 to 1, so the first ten in the list are also the
    // ten most used.
    for (int i = 0; i < 12; ++i) identity.metrics.models.emplace_back("m" + std::to_string(i), 12 - i);
    // Half a second before 1970 must be rounded down to 23:59:59; cutting toward zero would give
    // midnight of the next day.
    identity.metrics.firstTimestamp = Instant{sys_days{1969y / December / 31} + 23h + 59min + 59s + 500ms};
    const JsonValue record = identity.estimateRequest("k", false);
    const JsonElements& models = record.find("models")->asArray();
    ASSERT_EQ(models.size(), 10u);
    EXPECT_EQ(models.front().asString(), "m0");
    EXPECT_EQ(models.back().asString(), "m9");
    EXPECT_EQ(record.find("first_at")->asString(), "1969-12-31T23:59:59Z");
}

TEST(EstimateRequest, SubagentFlag) {
    struct Case {
        std::optional<std::string> source;
        std::optional<std::string> agentId;
        bool byContent;
        bool byPath;
        bool expected;
    };
    // The path flag alone is enough. Without it, Codex goes by the content flag and ignores the
    // agent id, as with "explorer", while Claude Code does the reverse. Cursor and an unknown
    // source also count as sub-agents when an agent id is present.
    const Case cases[] = {
        {"codex", "explorer", false, false, false}, {"codex", std::nullopt, true, false, true},
        {"codex", std::nullopt, false, true, true}, {"claude_code", "a1", false, false, true},
        {"claude_code", std::nullopt, true, false, false}, {"cursor", "a1", false, false, true},
        {"chatgpt", std::nullopt, false, false, false}, {std::nullopt, "a1", false, false, true},
        {std::nullopt, std::nullopt, false, true, true},
    };
    for (const Case& c : cases) {
        SessionIdentity identity;
        identity.source = c.source;
        identity.agentId = c.agentId;
        identity.isSubagentByContent = c.byContent;
        EXPECT_EQ(identity.estimateRequest("k", c.byPath).find("is_subagent")->asBool(), c.expected)
            << c.source.value_or("-") << " " << c.agentId.value_or("-") << c.byContent << c.byPath;
    }
}

TEST(ServerEstimateDecoding, AcceptsTheAnswerAndRefusesWrongTypes) {
    auto decode = [](const char* json) { return ServerEstimate::decode(*JsonReader::parseOnce(json)); };
    // The unknown key "extra" is passed over, so an answer with additional fields still decodes.
    auto estimate = decode(R"({"eligible":true,"low_cents":120,"high_cents":450,"reasons":["a"],"tips":[],"extra":1})");
    ASSERT_TRUE(estimate);
    EXPECT_EQ(estimate->low_cents, 120);
    EXPECT_EQ(estimate->high_cents, 450);
    EXPECT_EQ(estimate->reasons, std::vector<std::string>{"a"});
    EXPECT_FALSE(estimate->ineligible_reason);
    // A null reason reads the same as a missing one: the optional stays empty.
    estimate = decode(R"({"eligible":false,"low_cents":0,"high_cents":0,"reasons":[],"tips":["t"],"ineligible_reason":null})");
    ASSERT_TRUE(estimate);
    EXPECT_FALSE(estimate->ineligible_reason);
    estimate = decode(R"({"eligible":false,"low_cents":0,"high_cents":0,"reasons":[],"tips":[],"ineligible_reason":"short"})");
    ASSERT_TRUE(estimate);
    EXPECT_EQ(estimate->ineligible_reason, "short");

    // Each entry breaks one rule: a missing "eligible", a number as a boolean, text or a fraction
    // as cents, a number among the reasons, missing "tips", a number as the optional reason, and a
    // list instead of an object.
    const char* refused[] = {
        R"({"low_cents":0,"high_cents":0,"reasons":[],"tips":[]})",
        R"({"eligible":1,"low_cents":0,"high_cents":0,"reasons":[],"tips":[]})",
        R"({"eligible":true,"low_cents":"0","high_cents":0,"reasons":[],"tips":[]})",
        R"({"eligible":true,"low_cents":0.5,"high_cents":0,"reasons":[],"tips":[]})",
        R"({"eligible":true,"low_cents":0,"high_cents":0,"reasons":[1],"tips":[]})",
        R"({"eligible":true,"low_cents":0,"high_cents":0,"reasons":[]})",
        R"({"eligible":true,"low_cents":0,"high_cents":0,"reasons":[],"tips":[],"ineligible_reason":5})",
        R"([])",
    };
    for (const char* json : refused) {
        std::string error;
        // The error argument is optional, as the calls above show; when it is given, a refusal
        // must leave some text in it.
        EXPECT_FALSE(ServerEstimate::decode(*JsonReader::parseOnce(json), &error)) << json;
        EXPECT_FALSE(error.empty()) << json;
    }
}

TEST(ValueEstimateTest, PendingRangeAndConversion) {
    const ValueEstimate& pending = ValueEstimate::pending();
    // A pending estimate counts as eligible while nothing is known yet, so eligible alone does not
    // mean that there is an amount to show.
    EXPECT_TRUE(pending.eligible);
    EXPECT_FALSE(pending.known);
    EXPECT_FALSE(pending.hasRange());
    EXPECT_EQ(pending, ValueEstimate{});
    // A range needs an eligible session and amounts other than zero to zero; the next line has 10
    // to 20 but is not eligible.
    EXPECT_FALSE(ValueEstimate(true, std::nullopt, 0, 0, {}, {}, true).hasRange());
    EXPECT_FALSE(ValueEstimate(false, "no", 10, 20, {}, {}, true).hasRange());
    EXPECT_TRUE(ValueEstimate(true, std::nullopt, 10, 20, {}, {}, true).hasRange());

    // Each field gets its own value, so swapped amounts or lists would show. They are carried over
    // even though the session is not eligible.
    ServerEstimate answer;
    answer.eligible = false;
    answer.low_cents = 1;
    answer.high_cents = 2;
    answer.reasons = {"r"};
    answer.tips = {"t"};
    answer.ineligible_reason = "why";
    EXPECT_EQ(ValueEstimate::fromServer(answer), ValueEstimate(false, "why", 1, 2, {"r"}, {"t"}, true));
}

}  // namespace
}  // namespace vt
