/*
 * Checks how JSON text turns into typed records: which members must be present, which may be
 * absent or null, which number forms fit, and how decoded records compare and hash. Most tests
 * write a small JSON text, turn it into a JsonValue with json(), hand that to a record's static
 * decode, and then compare fields or expect a DecodingError. The tests for numbers and for reply
 * bodies call WireReader directly instead. Tests share nothing but constant text and stateless
 * helpers, so they can run in any order.
 */
#include "service/DecodingError.h"
#include "service/PayoutOverview.h"
#include "service/Prepared.h"
#include "service/SubmissionsPage.h"
#include "service/Summary.h"
#include "service/WireReader.h"
#include "text/JsonReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

namespace vt {
namespace {

// A text that does not parse is reported without stopping the test, which goes on with a default
// JsonValue. When several checks fail together, look at this one first.
JsonValue json(std::string_view text) {
    auto value = JsonReader::parseOnce(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(JsonValue());
}

// The closing brace is left off on purpose, so that submission() can append members before it
// closes the object.
const char* const kSubmission =
    R"({"id": "s", "source": "codex", "title": "T", "status": "priced", "created_at": "2026-12-08T00:00:00Z")";

// extraMembers must be empty or start with a comma, since it is pasted straight after the
// created_at value.
Submission submission(std::string_view extraMembers) {
    return Submission::decode(json(std::string(kSubmission) + std::string(extraMembers) + "}"));
}

TEST(WireRecordsTest, AbsentAndNullOptionalsReadAsNoValueAndUnknownKeysAreIgnored) {
    const Submission bare = submission("");
    EXPECT_EQ(bare.quote_status, std::nullopt);
    EXPECT_EQ(bare.offered_cents, std::nullopt);
    EXPECT_EQ(bare.is_subagent, std::nullopt);
    // Explicit nulls must decode to the same record as absent members, and the unknown "new"
    // member must leave no trace in it.
    EXPECT_EQ(submission(R"(, "quote_status": null, "offered_cents": null, "is_subagent": null, "new": [1])"), bare);
    // Wholeness is judged by value, not spelling: 450.0 reads as 450, while 1.5 is rejected in the
    // next test.
    EXPECT_EQ(submission(R"(, "offered_cents": 450.0)").offered_cents, 450);
}

TEST(WireRecordsTest, RequiredFieldsMustBePresentNotNullAndOfTheirType) {
    const std::vector<const char*> failing = {
        R"({"source": "codex", "title": "T", "status": "priced", "created_at": "x"})",            // id missing
        R"({"id": null, "source": "codex", "title": "T", "status": "priced", "created_at": "x"})",  // id null
        R"({"id": 7, "source": "codex", "title": "T", "status": "priced", "created_at": "x"})",     // id a number
        R"({"id": "s", "source": "codex", "title": "T", "status": "priced"})",                    // created_at missing
    };
    for (const char* text : failing) EXPECT_THROW(Submission::decode(json(text)), DecodingError) << text;

    // An optional field of the wrong type fails too.
    for (const char* extra : {R"(, "offered_cents": "450")", R"(, "offered_cents": 1.5)", R"(, "is_subagent": 0)",
                              R"(, "quote_status": true)", R"(, "offered_cents": 9223372036854775808)"})
        EXPECT_THROW(submission(extra), DecodingError) << extra;
    // Both texts are valid JSON, so json() accepts them and the error has to come from decode
    // finding no object.
    EXPECT_THROW(Submission::decode(json("[]")), DecodingError);
    EXPECT_THROW(Submission::decode(json("null")), DecodingError);
}

TEST(WireRecordsTest, IntegersAreWholeNumbersWithinSixtyFourBits) {
    // Both ends of the range must come through exactly. Going through a double would lose the
    // upper one, because 9223372036854775807 rounds to 9223372036854775808.
    EXPECT_EQ(WireReader::wholeNumber(json("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(WireReader::wholeNumber(json("9223372036854775807")), INT64_MAX);
    EXPECT_EQ(WireReader::wholeNumber(json("1e3")), 1000);
    // One above INT64_MAX gives no value, rather than wrapping to a negative number or clamping.
    EXPECT_EQ(WireReader::wholeNumber(json("9223372036854775808")), std::nullopt);
    EXPECT_EQ(WireReader::wholeNumber(json("1e19")), std::nullopt);
    EXPECT_EQ(WireReader::wholeNumber(json("0.5")), std::nullopt);
    EXPECT_EQ(WireReader::wholeNumber(json("true")), std::nullopt);
}

// Returning a fixed text when nothing is thrown makes a missing error show up as a plain mismatch.
// Exceptions of other types pass through and fail the test.
std::string decodingFailure(const std::function<void()>& read) {
    try {
        read();
    } catch (const DecodingError& error) {
        return error.what();
    }
    return "no failure";
}

// Expected messages go through the same constructor as real ones, so the tests pin the detail
// without depending on any wording DecodingError adds around it.
std::string failureText(const std::string& detail) { return DecodingError(detail).what(); }

TEST(WireRecordsTest, NumbersTakeAnyJsonNumberAndFailLikeOtherFields) {
    const JsonValue value = json(R"({"a": 1.5, "b": -7, "c": 18446744073709551615, "d": null, "e": "1"})");
    const WireReader reader(value, "R");
    EXPECT_EQ(reader.number("a"), 1.5);
    EXPECT_EQ(reader.number("b"), -7.0);
    // Beyond the 64-bit signed range, yet accepted, because number() yields a floating-point
    // value. As doubles, both sides round to 18446744073709551616.
    EXPECT_EQ(reader.number("c"), 18446744073709551615.0);
    // A null member and an absent one ("f") give the same message; only a present value of another
    // type is called wrong.
    EXPECT_EQ(decodingFailure([&] { reader.number("d"); }), failureText("R.d is missing"));
    EXPECT_EQ(decodingFailure([&] { reader.number("f"); }), failureText("R.f is missing"));
    EXPECT_EQ(decodingFailure([&] { reader.number("e"); }), failureText("R.e has the wrong type"));
}

TEST(WireRecordsTest, AReplyBodyMustBeJson) {
    EXPECT_EQ(WireReader::parse(R"([1, {"a": null}])", "R"), json(R"([1, {"a": null}])"));
    // Covers an empty body, a cut-off object, extra text after a complete value and a cut-off
    // literal. The message names only the record, not the body.
    for (const char* body : {"", "{", "{\"a\": 1} x", "nul"})
        EXPECT_EQ(decodingFailure([&] { WireReader::parse(body, "R"); }), failureText("R is not valid JSON")) << body;
}

TEST(WireRecordsTest, SubmissionsDifferingOnlyInAnAbsentFlagAreNotEqual) {
    const Submission absent = submission("");
    const Submission falseFlag = submission(R"(, "is_subagent": false)");
    EXPECT_NE(absent, falseFlag);
    // Standard hashing allows unequal values to collide, so this asks for more: the hash must tell
    // an empty flag from a false one.
    EXPECT_NE(std::hash<Submission>{}(absent), std::hash<Submission>{}(falseFlag));
    std::unordered_set<Submission> set{absent, falseFlag, submission("")};
    // Three go in, but the third equals the first and is dropped, leaving two.
    EXPECT_EQ(set.size(), 2u);
}

TEST(WireRecordsTest, NestedRecordsFailTheWholeReply) {
    const std::string summary = R"({"balance_cents": 1, "paid_cents": 2, "threshold_cents": 3, "in_review_cents": 4,
        "in_review_count": 5, "offers": [{"trajectory_id": "t", "source": "codex", "title": "T"}]})";
    // One incomplete offer must fail the whole summary, not be skipped.
    EXPECT_THROW(Summary::decode(json(summary)), DecodingError);  // offered_cents missing

    // Only the second threshold, a string, is wrong here.
    const std::string payouts = R"({"threshold_cents": 1, "thresholds_cents": [1, "2"], "redeemable_cents": 0,
        "owed_cents": 0, "referral_credit_cents": 0, "retry_cents": 0, "can_redeem": false, "test_account": true,
        "history": []})";
    EXPECT_THROW(PayoutOverview::decode(json(payouts)), DecodingError);

    EXPECT_EQ(Prepared::decode(json(R"({"id": "u", "upload_url": "https://x", "upload_headers": {}})")).upload_headers,
              (std::map<std::string, std::string>{}));
    // A null inside the header map is an error, unlike a null optional field, which reads as no
    // value.
    EXPECT_THROW(Prepared::decode(json(R"({"id": "u", "upload_url": "https://x", "upload_headers": {"a": null}})")),
                 DecodingError);
}

TEST(WireRecordsTest, PayoutRecordsCompareAndHashByAllFields) {
    const auto record = [](std::string_view delivered) {
        return PayoutOverview::Record::decode(json(std::string(R"({"id": "p", "amount_cents": 5, "currency": "USD",
            "status": "sent", "label": "Sent", "color": "blue", "detail": "d", "in_progress": true,
            "created_at": "c")") + std::string(delivered) + "}"));
    };
    EXPECT_EQ(record(""), record(R"(, "delivered_at": null)"));
    EXPECT_NE(record(""), record(R"(, "delivered_at": "c")"));
    EXPECT_EQ(std::hash<PayoutOverview::Record>{}(record("")),
              std::hash<PayoutOverview::Record>{}(record(R"(, "delivered_at": null)")));
}

TEST(WireRecordsTest, PayoutRecordsReadWhetherThePayoutIsStillUnderWay) {
    // in_progress is left out of the fixed text, so passing an empty string tests the missing
    // case.
    const auto record = [](std::string_view inProgress) {
        return PayoutOverview::Record::decode(json(std::string(R"({"id": "p", "amount_cents": 2500, "currency": "USD",
            "status": "processing", "label": "Awaiting approval", "color": "gold", "detail": "d",
            "created_at": "2026-11-28T09:00:00Z")") + std::string(inProgress) + "}"));
    };
    EXPECT_TRUE(record(R"(, "in_progress": true)").in_progress);
    EXPECT_FALSE(record(R"(, "in_progress": false)").in_progress);
    // This flag is required, and neither 1 nor "true" is converted to a boolean.
    for (const char* bad : {"", R"(, "in_progress": null)", R"(, "in_progress": 1)", R"(, "in_progress": "true")"}) {
        EXPECT_THROW(record(bad), DecodingError) << bad;
    }

    // Both entries carry the id "a": history keeps duplicates and the order of the reply.
    const auto overview = PayoutOverview::decode(json(R"({"threshold_cents": 2500, "thresholds_cents": [2500],
        "redeemable_cents": 0, "owed_cents": 0, "referral_credit_cents": 0, "retry_cents": 0, "can_redeem": false,
        "test_account": false, "history": [
          {"id": "a", "amount_cents": 1, "currency": "USD", "status": "s", "label": "l", "color": "c", "detail": "d",
           "in_progress": true, "created_at": "t"},
          {"id": "a", "amount_cents": 1, "currency": "USD", "status": "s", "label": "l", "color": "c", "detail": "d",
           "in_progress": false, "created_at": "t"}]})"));
    // Must be an ASSERT, since the lines below index into history and would read past its end if
    // it were shorter.
    ASSERT_EQ(overview.history.size(), 2u);
    EXPECT_TRUE(overview.history[0].in_progress);
    EXPECT_FALSE(overview.history[1].in_progress);
    EXPECT_NE(overview.history[0], overview.history[1]) << "equal but for in_progress";
}

}  // namespace
}  // namespace vt
