// What the inspector pane shows for one row.
#include "sessions/SessionInspectorPresenter.h"

#include "app/support/ModelSeed.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using P = SessionInspectorPresenter;
using K = P::Card::Kind;
using State = SessionRow::State;
using test::seed::eligibleEstimate;

// Passed to each call that takes a locale, so the expected sizes don't depend on the machine's
// settings.
const QLocale us(QLocale::English, QLocale::UnitedStates);
const QString home = "/home/ann";

// Every row here has the same path, which lies under home, so the tests differ only in state and
// estimate. Left out, the estimate is pending.
SessionRow made(State state, ValueEstimate estimate = ValueEstimate::pending()) {
    return test::seed::row("/home/ann/.claude/projects/-home-ann-shop/s1.jsonl", std::move(state), std::move(estimate));
}

// An eligible estimate with two reasons and one tip, so that a list absent from the pane was held
// back by the presenter and not merely empty.
ValueEstimate withLists(int64_t low, int64_t high) {
    ValueEstimate estimate = eligibleEstimate(low, high);
    estimate.reasons = {"Long session", "Real bug fixed"};
    estimate.tips = {"Add tests"};
    return estimate;
}

// The title is the file name without its extension, and the path is shown with "~" for the home
// folder.
TEST(SessionInspector, ARowStillBeingReadHasNoIdentityAndNoSend) {
    const auto c = P::present(made(State::reading()), DisplayCurrency::usd(), false, home, us);
    EXPECT_EQ(c.title, "s1");
    EXPECT_EQ(c.messages, "—");
    EXPECT_EQ(c.eligibility.text, "Checking…");
    EXPECT_EQ(c.card.kind, K::working);
    EXPECT_FALSE(c.sendPresent);
    EXPECT_EQ(c.file, "~/.claude/projects/-home-ann-shop/s1.jsonl");
    EXPECT_EQ(c.sourceBadge, "Claude Code");
}

// One row and the parts of the pane expected for it. A single lists flag stands for both lists,
// which must come and go together.
struct CardCase {
    const char* name;
    SessionRow row;
    K kind;
    bool lists;
    bool resend;
    bool send;
};

TEST(SessionInspector, CardListsNoteAndSendFollowTheEligibility) {
    // Every case has the same reasons and tips, so the state alone decides whether they show,
    // apart from the 0–0 case. There the card falls back to working, yet the lists and the send
    // button stay. Uploading keeps the amount and the lists but drops the button, and only grown
    // adds the note about sending again.
    const std::vector<CardCase> cases = {
        {"priced", made(State::ready(), withLists(100, 300)), K::amount, true, false, true},
        {"0-0 fallback still lists", made(State::ready(), withLists(0, 0)), K::working, true, false, true},
        {"flagged", made(State::flagged({"a", "b"}), withLists(100, 300)), K::review, false, false, false},
        {"sent", made(State::sent("x"), withLists(100, 300)), K::alreadySent, false, false, false},
        {"duplicate", made(State::duplicate(), withLists(100, 300)), K::alreadySent, false, false, false},
        {"grown", made(State::grown(), withLists(100, 300)), K::amount, true, true, true},
        {"failed is sendable again", made(State::failed("x"), withLists(100, 300)), K::amount, true, false, true},
        {"uploading", made(State::uploading(0.5), withLists(100, 300)), K::amount, true, false, false},
        {"too short", made(State::notASession(), withLists(100, 300)), K::notEligible, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto content = P::present(c.row, DisplayCurrency::usd(), false, home, us);
        EXPECT_EQ(content.card.kind, c.kind);
        EXPECT_EQ(content.basedOn.has_value(), c.lists);
        EXPECT_EQ(content.earnMore.has_value(), c.lists);
        EXPECT_EQ(content.resendNote, c.resend);
        EXPECT_EQ(content.sendPresent, c.send);
    }
}

// Calls card directly, without the rest of the pane, for the wording inside it.
TEST(SessionInspector, CardTexts) {
    const auto flagged = P::card(made(State::flagged({"a", "b"})), DisplayCurrency::usd());
    EXPECT_EQ(flagged.flaggedLine, QString("Flagged: a, b"));
    const auto tooShort = P::card(made(State::notASession()), DisplayCurrency::usd());
    EXPECT_EQ(tooShort.reason, "Too short: a session needs your message and an answer.");

    const auto dollars = P::card(made(State::ready(), eligibleEstimate(150, 150)), DisplayCurrency::usd());
    EXPECT_EQ(dollars.amount, "$1.50");
    EXPECT_FALSE(dollars.approximate);  // two lines under the eyebrow
    const DisplayCurrency euro{"EUR", 0.9, "en_US"};
    const auto euros = P::card(made(State::ready(), eligibleEstimate(150, 300)), euro);
    // An assertion that stops the test, because the next line reads the optional's value.
    ASSERT_TRUE(euros.approximate);  // three lines
    EXPECT_EQ(*euros.approximate, QString::fromStdString(*euro.approximateNote()));
}

// The true argument says that a batch is under way: the button stays in place but is disabled,
// unlike the uploading case above, where it is absent.
TEST(SessionInspector, ListsKeepTheServiceOrderAndSendWaitsForABatch) {
    const auto c = P::present(made(State::ready(), withLists(100, 300)), DisplayCurrency::usd(), true, home, us);
    EXPECT_EQ(c.basedOn->title, "What it's based on");
    EXPECT_EQ(c.basedOn->items, (QStringList{"Long session", "Real bug fixed"}));
    EXPECT_EQ(c.earnMore->title, "To earn more");
    EXPECT_TRUE(c.sendPresent);
    EXPECT_FALSE(c.sendEnabled);
}

// Units step by 1000: 2,345,678 bytes is 2.3 MB, where steps of 1024 would give 2.2. Kilobytes
// have no decimals, so 1234 becomes "1 kB".
TEST(SessionInspector, SizesAreDecimal) {
    EXPECT_EQ(P::sizeText(0, us), "0 bytes");
    EXPECT_EQ(P::sizeText(1234, us), "1 kB");
    EXPECT_EQ(P::sizeText(2'345'678, us), "2.3 MB");
}

}  // namespace
}  // namespace vt
