// The three compact cells of a session row: what each state, eligibility and
// estimate shows, with its symbol, colour and help text.
#include "sessions/SessionCells.h"
#include "sessions/SessionsStrings.h"

#include "app/support/ModelSeed.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

namespace S = SessionsStrings;
using State = SessionRow::State;
using Kind = SessionCells::Status::Kind;
using test::seed::eligibleEstimate;
using test::seed::ineligibleEstimate;
using test::seed::row;

// One session state and the whole status cell expected for it. An empty symbol or help means that
// the cell must have none, since both are compared in every case.
struct StatusCase {
    const char* name;
    State state;
    Kind kind;
    QString text;
    QString symbol;
    SessionTone tone;
    QString help;
};

// The status cell is made from the state alone, with no row or estimate, so the table needs only
// states. Uploading is left to the next test because it shows a bar instead of words.
TEST(SessionCells, StatusCellShowsEachStateWithItsSymbolColourAndHelp) {
    // The first four states give plain text in the muted tone and no symbol; the others give a
    // label with a symbol. Codes, where there are some, are joined with a comma and a space in the
    // help, and a failure's own message becomes its help unchanged. The id passed to sent must not
    // turn up anywhere in the cell.
    const std::vector<StatusCase> cases = {
        {"reading", State::reading(), Kind::text, "Reading…", "", SessionTone::mutedText, ""},
        {"unreadable", State::unreadable(), Kind::text, "Can't read", "", SessionTone::mutedText, ""},
        {"too large", State::tooLarge(), Kind::text, "Too large", "", SessionTone::mutedText, ""},
        {"too short", State::notASession(), Kind::text, "Too short", "", SessionTone::mutedText,
         "Vellumtide needs at least two messages."},
        {"ready", State::ready(), Kind::label, "Ready", "circle", SessionTone::ink, ""},
        {"grown", State::grown(), Kind::label, "New activity", "plus.circle", SessionTone::ink,
         "Sent before; enough is new to send again. You're paid only for what's new."},
        {"flagged", State::flagged({"sexual", "minors"}), Kind::label, "Flagged", "exclamationmark.triangle",
         SessionTone::warn, "The content check flagged this session: sexual, minors"},
        {"flagged without codes", State::flagged({}), Kind::label, "Flagged", "exclamationmark.triangle",
         SessionTone::warn, "The content check flagged this session: "},
        {"sent hides its id", State::sent("up_123"), Kind::label, "Sent", "checkmark.circle.fill", SessionTone::good,
         ""},
        {"duplicate", State::duplicate(), Kind::label, "Already sent", "checkmark.circle", SessionTone::mutedText, ""},
        {"failed", State::failed("The network went away."), Kind::label, "Not sent", "xmark.octagon",
         SessionTone::danger, "The network went away."},
    };
    for (const auto& c : cases) {
        // Names the case in the failure message, as the checks below are the same lines for every
        // one of them.
        SCOPED_TRACE(c.name);
        const SessionCells::Status status = SessionCells::status(c.state);
        EXPECT_EQ(status.kind, c.kind);
        EXPECT_EQ(status.text, c.text);
        EXPECT_EQ(status.symbol, c.symbol);
        EXPECT_EQ(status.tone, c.tone);
        EXPECT_EQ(status.help, c.help);
    }
}

TEST(SessionCells, UploadingShowsOnlyTheBarWithTheRawProgress) {
    // Nothing done, part done and a value beyond the full bar: 1.7 has to come back as 1.7, not as
    // 1.0.
    for (double progress : {0.0, 0.4, 1.7}) {
        const SessionCells::Status status = SessionCells::status(State::uploading(progress));
        EXPECT_EQ(status.kind, Kind::bar);
        EXPECT_TRUE(status.text.isEmpty());
        EXPECT_TRUE(status.help.isEmpty());
        EXPECT_DOUBLE_EQ(status.progress, progress);  // the bar clamps when drawing
    }
}

// One row and the eligibility badge expected for it. Unlike the status cell, the badge depends on
// the row's estimate as well as its state, so the case holds a whole row.
struct BadgeCase {
    const char* name;
    SessionRow row;
    bool checking;
    QString text;
    QString symbol;
    SessionTone foreground;
    std::optional<SessionTone> background;  // none: outlined
    QString help;
};

// The state comes first and the estimate decides only where the state leaves the question open.
// Reading gives "Checking…", while flagged, sent, duplicate, unreadable and too short settle the
// badge whatever the estimate says. Ready, grown and failed rows go by their estimate.
TEST(SessionCells, EligibilityBadgeFollowsTheRowsEligibility) {
    // Two pairs show the order of precedence. The flagged row with a 100–300 estimate still says
    // "Needs review", and the sent row with the same estimate still says "Already sent". A failed
    // row with that estimate is "Eligible", since a failed upload doesn't change what the session
    // is worth. An ineligible estimate passes its reason to the help, with a general sentence used
    // when it has none.
    const std::vector<BadgeCase> cases = {
        {"reading", row("/s/a.jsonl", State::reading()), true, "Checking…", "", SessionTone::mutedText,
         std::nullopt, ""},
        {"ready, estimate pending", row("/s/a.jsonl", State::ready()), true, "Checking…", "", SessionTone::mutedText,
         std::nullopt, ""},
        {"ready, eligible", row("/s/a.jsonl", State::ready(), eligibleEstimate(100, 300)), false, "Eligible",
         "checkmark", SessionTone::good, SessionTone::goodSoft, "Vellumtide would accept and price this session."},
        {"estimate request failed: eligible 0-0", row("/s/a.jsonl", State::ready(), eligibleEstimate(0, 0)), false,
         "Eligible", "checkmark", SessionTone::good, SessionTone::goodSoft,
         "Vellumtide would accept and price this session."},
        {"flagged", row("/s/a.jsonl", State::flagged({"csam", "nsfw"}), eligibleEstimate(100, 300)), false,
         "Needs review", "exclamationmark.triangle", SessionTone::warn, SessionTone::warnSoft,
         "The content check flagged this session: csam, nsfw"},
        {"flagged without codes", row("/s/a.jsonl", State::flagged({})), false, "Needs review",
         "exclamationmark.triangle", SessionTone::warn, SessionTone::warnSoft,
         "The content check flagged this session: "},
        {"sent with an estimate", row("/s/a.jsonl", State::sent(std::nullopt), eligibleEstimate(100, 300)), false,
         "Already sent", "checkmark.circle", SessionTone::mutedText, std::nullopt, "You've sent this one."},
        {"duplicate", row("/s/a.jsonl", State::duplicate()), false, "Already sent", "checkmark.circle",
         SessionTone::mutedText, std::nullopt, "You've sent this one."},
        {"unreadable", row("/s/a.jsonl", State::unreadable()), false, "Not eligible", "xmark", SessionTone::mutedText,
         std::nullopt, "Vellumtide can't read this file."},
        {"too short", row("/s/a.jsonl", State::notASession()), false, "Not eligible", "xmark", SessionTone::mutedText,
         std::nullopt, "Too short: a session needs your message and an answer."},
        {"ineligible with a reason", row("/s/a.jsonl", State::ready(), ineligibleEstimate("Too old to price.")), false,
         "Not eligible", "xmark", SessionTone::mutedText, std::nullopt, "Too old to price."},
        {"ineligible without a reason", row("/s/a.jsonl", State::grown(), ineligibleEstimate(std::nullopt)), false,
         "Not eligible", "xmark", SessionTone::mutedText, std::nullopt, "Vellumtide wouldn't pay for this one."},
        {"failed follows its estimate", row("/s/a.jsonl", State::failed("Nope."), eligibleEstimate(100, 300)), false,
         "Eligible", "checkmark", SessionTone::good, SessionTone::goodSoft,
         "Vellumtide would accept and price this session."},
        {"failed, estimate pending", row("/s/a.jsonl", State::failed("Nope.")), true, "Checking…", "",
         SessionTone::mutedText, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Called without a pricing argument, so a ready row with no estimate counts as waiting for
        // one; the last test passes notAsked and gets "Not checked" for such a row.
        const SessionCells::Badge badge = SessionCells::eligibility(c.row);
        EXPECT_EQ(badge.checking, c.checking);
        EXPECT_EQ(badge.text, c.text);
        EXPECT_EQ(badge.symbol, c.symbol);
        // The colours are not compared while the badge is checking, so the tones in those cases
        // only fill the struct.
        if (!c.checking) {
            EXPECT_EQ(badge.foreground, c.foreground);
            // Both sides are optional: an outlined badge matches only if its background is empty,
            // not if it holds some pale tone.
            EXPECT_EQ(badge.background, c.background);
        }
        EXPECT_EQ(badge.help, c.help);
    }
}

// One row and the estimate cell expected for it. The tone has no field because the test works it
// out from the style.
struct EstimateCase {
    const char* name;
    SessionRow row;
    QString text;
    SessionCells::Estimate::Style style;
    QString help;
};

// An amount needs an eligible estimate above 0–0 and a state that still lets the session be sent.
// Without both, the cell shows a dash, or "After review" for a flagged row.
TEST(SessionCells, EstimateCellShowsARangeOnlyForEligibleRowsWithAnAmount) {
    using Style = SessionCells::Estimate::Style;
    // Shared by the cases that show money; the others must have no help, so that this caution
    // never stands beside a dash.
    const QString help = "Likely offer, before review. The final offer can differ.";
    // Amounts are in cents: 120 and 450 become "$1.20 – $4.50", and 300 twice becomes one "$3.00"
    // rather than a range. Eligible at 0–0 gives a dash, not "$0.00", though the badge for the
    // same row says "Eligible". The reason for an ineligible row is left to the badge's help.
    const std::vector<EstimateCase> cases = {
        {"range", row("/s/a.jsonl", State::ready(), eligibleEstimate(120, 450)), "$1.20 – $4.50", Style::amount, help},
        {"equal ends give one amount", row("/s/a.jsonl", State::grown(), eligibleEstimate(300, 300)), "$3.00",
         Style::amount, help},
        {"failed keeps its range", row("/s/a.jsonl", State::failed("x"), eligibleEstimate(120, 450)), "$1.20 – $4.50",
         Style::amount, help},
        {"eligible but 0-0", row("/s/a.jsonl", State::ready(), eligibleEstimate(0, 0)), "—", Style::plain, ""},
        {"checking", row("/s/a.jsonl", State::ready()), "—", Style::plain, ""},
        {"flagged with a known range", row("/s/a.jsonl", State::flagged({"x"}), eligibleEstimate(120, 450)),
         "After review", Style::small, ""},
        {"sent with a known range", row("/s/a.jsonl", State::sent("id"), eligibleEstimate(120, 450)), "—",
         Style::plain, ""},
        {"not eligible hides the reason", row("/s/a.jsonl", State::ready(), ineligibleEstimate("Too old.")), "—",
         Style::plain, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionCells::Estimate estimate = SessionCells::estimate(c.row, DisplayCurrency::usd());
        EXPECT_EQ(estimate.text, c.text);
        EXPECT_EQ(estimate.style, c.style);
        EXPECT_EQ(estimate.help, c.help);
        // Only an amount takes the default text tone; the dash and the small "After review" are
        // both muted.
        EXPECT_EQ(estimate.tone, c.style == Style::amount ? SessionTone::defaultText : SessionTone::mutedText);
    }
}

// The row keeps its amounts in cents and the currency is given with each call, so a change of
// currency needs no new row.
TEST(SessionCells, EstimateIsWrittenInTheDisplayCurrencyEachTime) {
    const SessionRow priced = row("/s/a.jsonl", State::ready(), eligibleEstimate(1000, 2000));
    const DisplayCurrency euro{"EUR", 0.5, "en_US"};
    const QString text = SessionCells::estimate(priced, euro).text;
    // The expected text comes from the currency's own formatter, which ties the cell to it without
    // spelling out the symbol or spacing here.
    EXPECT_EQ(text, QString::fromStdString(euro.formatRange(1000, 2000)));
    // Guards against a cell that ignores its currency argument and writes dollars each time.
    EXPECT_NE(text, SessionCells::estimate(priced, DisplayCurrency::usd()).text);
}

// One row with what both cells say when no estimate is asked for. The badge and the estimate are
// held together because they have to agree on whether the row is unpriced.
struct UnpricedCase {
    const char* name;
    SessionRow row;
    bool checking;      // the spinner and "Checking…"
    QString badge;      // otherwise the badge's text
    QString estimate;
};

// The demo asks for no estimate: a row it has read says so in both cells,
// with why in their help, instead of "Checking…" for good. A row still being
// read is checked, and what the row's state settles is shown as anywhere.
TEST(SessionCells, RowsNothingPricesSayTheyAreNotCheckedOrPriced) {
    const QString why = "The demo sends nothing about your sessions to Vellumtide, so it doesn't check or price them.";
    // Ready, grown and failed are the states that would otherwise wait for an estimate, so they
    // alone turn into "Not checked" and "Not priced". All these rows have no estimate of their
    // own.
    const std::vector<UnpricedCase> cases = {
        {"reading", row("/s/a.jsonl", State::reading()), true, "Checking…", "—"},
        {"ready", row("/s/a.jsonl", State::ready()), false, "Not checked", "Not priced"},
        {"grown", row("/s/a.jsonl", State::grown()), false, "Not checked", "Not priced"},
        {"failed", row("/s/a.jsonl", State::failed("Nope.")), false, "Not checked", "Not priced"},
        {"flagged", row("/s/a.jsonl", State::flagged({"x"})), false, "Needs review", "After review"},
        {"sent", row("/s/a.jsonl", State::sent(std::nullopt)), false, "Already sent", "—"},
        {"too short", row("/s/a.jsonl", State::notASession()), false, "Not eligible", "—"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionCells::Badge badge = SessionCells::eligibility(c.row, SessionCells::Pricing::notAsked);
        const SessionCells::Estimate estimate =
            SessionCells::estimate(c.row, DisplayCurrency::usd(), SessionCells::Pricing::notAsked);
        EXPECT_EQ(badge.checking, c.checking);
        EXPECT_EQ(badge.text, c.badge);
        EXPECT_EQ(estimate.text, c.estimate);
        // Taken from the expected badge text, so it is true for ready, grown and failed and false
        // for the other four.
        const bool unpriced = c.badge == "Not checked";
        EXPECT_EQ(SessionCells::unpriced(c.row, SessionCells::Pricing::notAsked), unpriced);
        // Compares two truth values, so it checks both ways: an unpriced row must give this
        // explanation, and a flagged or sent row must not.
        EXPECT_EQ(badge.help == why, unpriced);
        EXPECT_EQ(estimate.help == why, unpriced);
        // Where the service is asked, the same row waits for its answer.
        EXPECT_FALSE(SessionCells::unpriced(c.row, SessionCells::Pricing::asked));
    }
}

}  // namespace
}  // namespace vt
