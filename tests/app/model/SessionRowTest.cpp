/*
 * Checks what a session row works out from its parts: the badge and estimate column from state and
 * value estimate, sendability from state and identity, the project name from the path, and the
 * subagent mark from either path or identity. Rows come from the seed helper, and tests overwrite
 * single fields where a case needs them. Eligibility runs as named parameterized cases, while the
 * shorter tables loop inside one test and print their input on failure.
 */
#include "app/support/ModelSeed.h"
#include "model/SessionRow.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using State = SessionRow::State;
using E = SessionRow::Eligibility::Kind;
namespace seed = test::seed;

const ValueEstimate pending = ValueEstimate::pending();
// The two ends differ so that a row showing 300 instead of 900 fails the estimate column check.
const ValueEstimate eligible = seed::eligibleEstimate(300, 900);

struct EligibilityCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    State state;
    ValueEstimate estimate;
    SessionRow::Eligibility expected;
    // Stays 0 in each case whose expected kind isn't eligible, even when the estimate itself
    // carries 900.
    int64_t estimateHigh;
};

class EligibilityTable : public ::testing::TestWithParam<EligibilityCase> {};

TEST_P(EligibilityTable, DecidesBadgeAndEstimateColumn) {
    const EligibilityCase& c = GetParam();
    // The file name in this path matters: the tooLarge case expects "a.jsonl" inside its reason.
    const SessionRow row = seed::row("/home/ann/.codex/sessions/a.jsonl", c.state, c.estimate);
    EXPECT_EQ(row.eligibility(), c.expected);
    EXPECT_EQ(row.estimateHigh(), c.estimateHigh);
}

// State is weighed before the estimate. Reading, unreadable, tooLarge, notASession, flagged, sent
// and duplicate settle the answer even though they are given an eligible estimate; ready, grown,
// uploading and failed follow the estimate. An ineligible estimate passes its own reason on, and
// one with no reason gets the general sentence.
INSTANTIATE_TEST_SUITE_P(
    Rows, EligibilityTable,
    ::testing::Values(
        EligibilityCase{"readingEvenWithEstimate", State::reading(), eligible, {E::checking, ""}, 0},
        EligibilityCase{"unreadable", State::unreadable(), eligible,
                        {E::notEligible, "Vellumtide can't read this file."}, 0},
        EligibilityCase{"tooLargeNamesTheFile", State::tooLarge(), eligible,
                        {E::notEligible, "“a.jsonl” is too large for Vellumtide to read."}, 0},
        EligibilityCase{"notASessionIgnoresAnsweredEstimate", State::notASession(), eligible,
                        {E::notEligible, "Too short: a session needs your message and an answer."}, 0},
        EligibilityCase{"flaggedWithEligibleEstimate", State::flagged({"secrets"}), eligible, {E::needsReview, ""}, 0},
        EligibilityCase{"sent", State::sent(std::nullopt), eligible, {E::alreadySent, ""}, 0},
        EligibilityCase{"duplicate", State::duplicate(), eligible, {E::alreadySent, ""}, 0},
        EligibilityCase{"readyPending", State::ready(), pending, {E::checking, ""}, 0},
        EligibilityCase{"readyEligible", State::ready(), eligible, {E::eligible, ""}, 900},
        EligibilityCase{"grownEligible", State::grown(), eligible, {E::eligible, ""}, 900},
        EligibilityCase{"uploadingEligible", State::uploading(0.5), eligible, {E::eligible, ""}, 900},
        EligibilityCase{"failedEligible", State::failed("x"), eligible, {E::eligible, ""}, 900},
        EligibilityCase{"ineligibleWithReason", State::ready(), seed::ineligibleEstimate("Too small"),
                        {E::notEligible, "Too small"}, 0},
        EligibilityCase{"ineligibleWithoutReason", State::grown(), seed::ineligibleEstimate(std::nullopt),
                        {E::notEligible, "Vellumtide wouldn't pay for this one."}, 0},
        EligibilityCase{"ineligibleEmptyReasonKept", State::failed("x"), seed::ineligibleEstimate(""),
                        {E::notEligible, ""}, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// With an identity, ready, grown and failed rows can be sent; without one, even ready and failed
// rows can't.
TEST(SessionRowSendable, NeedsIdentityAndASendableState) {
    struct Case {
        State state;
        bool withIdentity;
        bool sendable;
    };
    const Case cases[] = {
        {State::ready(), true, true},         {State::grown(), true, true},
        {State::failed("x"), true, true},     {State::ready(), false, false},
        {State::failed("x"), false, false},   {State::uploading(0.2), true, false},
        {State::flagged({}), true, false},    {State::sent(std::nullopt), true, false},
        {State::notASession(), true, false},  {State::reading(), true, false},
    };
    for (const Case& c : cases) {
        SessionRow row = seed::row("/tmp/a.jsonl", c.state, eligible);
        // Identity is set or cleared explicitly, so no case depends on what the seed puts there.
        if (c.withIdentity) row.identity = seed::identity();
        else row.identity.reset();
        EXPECT_EQ(row.sendable(), c.sendable) << static_cast<int>(c.state.kind) << " identity " << c.withIdentity;
    }
}

TEST(SessionRowProject, TakesTheLastPieceOfTheFolderAfterProjects) {
    // The first folder named exactly "projects" counts, and the next folder is cut at its hyphens:
    // "-Users-ann-code-shop-" gives "shop", since the empty piece after the last hyphen is
    // skipped. "---" has no piece at all and is kept whole. With nothing after "projects", or with
    // "Projects" in another case, the result is empty.
    const std::pair<const char*, const char*> cases[] = {
        {"/Users/ann/.claude/projects/-Users-ann-code-shop/a.jsonl", "shop"},
        {"/Users/ann/.claude/projects/-Users-ann-code-shop-/a.jsonl", "shop"},
        {"/Users/ann/.claude/projects/---/a.jsonl", "---"},
        {"/Users/ann/.claude/projects/plain/a.jsonl", "plain"},
        {"/Users/ann/.codex/sessions/2026/a.jsonl", ""},
        {"/Users/ann/.claude/projects", ""},
        {"/Users/ann/.claude/Projects/-x-shop/a.jsonl", ""},
        {"/a/projects/-one-first/projects/-two-second/a.jsonl", "first"},
    };
    for (const auto& [path, project] : cases) {
        EXPECT_EQ(seed::row(path, State::ready()).project(), project) << path;
    }
}

TEST(SessionRowSubagent, PathOrContentMarks) {
    SessionRow row = seed::row("/a/b.jsonl", State::reading());
    EXPECT_FALSE(row.isSubagent());
    row.identity = seed::identity(true);
    EXPECT_TRUE(row.isSubagent());
    // Clearing the identity first means the last check can pass only through the path flag.
    row.identity.reset();
    row.session.isSubagentByPath = true;
    EXPECT_TRUE(row.isSubagent());
}

}  // namespace
}  // namespace vt
