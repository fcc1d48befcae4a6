// Status groups, badges, the submission line and details, and the
// Submissions page's filter, counts and empty states.
#include "earnings/SubmissionGroup.h"
#include "earnings/SubmissionPresenter.h"
#include "earnings/SubmissionStatus.h"
#include "earnings/SubmissionsPresenter.h"
#include "earnings/SubmissionsStrings.h"
#include "model/DateText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace vt {
namespace {

using Tone = SubmissionBadgeTone;
using std::nullopt;

// Converted amounts are compared with euro.format of the same cents, so the tests don't depend on
// how euros are written.
const DisplayCurrency euro{"EUR", 0.5, "de_DE"};

// Turns a tone into a word so that a failed comparison prints a readable name. It compares with
// the known constants in turn, and "?" marks a tone that equals none of them.
std::string toneName(const Tone& tone) {
    if (tone == Tone::red) return "red";
    if (tone == Tone::blue) return "blue";
    if (tone == Tone::purple) return "purple";
    if (tone == Tone::sky) return "sky";
    if (tone == Tone::green) return "green";
    if (tone == Tone::orange) return "orange";
    if (tone == Tone::warning) return "warning";
    return "?";
}

// Builds a row with a fixed creation time, which the relative-time and date checks below count
// from. No offer is set, so a row starts out unpriced.
Submission made(std::string id, std::string status, std::optional<std::string> quote = nullopt,
                std::string source = "codex", std::string title = "Fix the parser") {
    Submission s;
    s.id = std::move(id);
    s.status = std::move(status);
    s.quote_status = std::move(quote);
    s.source = std::move(source);
    s.title = std::move(title);
    s.created_at = "2026-01-05T15:04:05Z";
    return s;
}

class SubmissionRules : public ::testing::Test {
protected:
    // Dates and dollar amounts below are written in US English, so the locale can't be left to the
    // machine.
    void SetUp() override { ::setenv("LC_ALL", "en_US.UTF-8", 1); }
};

// ---- groups and badges --------------------------------------------------------

struct StatusCase {
    const char* status;
    // No value and a value other than "pending" are separate cases, since either could be mistaken
    // for an open offer.
    std::optional<std::string> quote;
    SubmissionGroup group;
    const char* label;
    const char* tone;
};

TEST_F(SubmissionRules, EveryStatusHasItsGroupLabelAndTone) {
    using G = SubmissionGroup;
    // "accepted" is an offer only with the exact quote "pending"; with none, "settled" or
    // "Pending" it belongs to Paid. Most labels are the humanised status, but some are set by
    // hand, such as "Deleting" for "deletion_pending". Matching is by exact case, so "Paid" is
    // unknown: it lands in review with the orange tone, although its label looks the same as for
    // "paid".
    const StatusCase cases[] = {
        {"paid", "pending", G::paid, "Paid", "green"},
        {"completed", nullopt, G::paid, "Completed", "green"},
        {"payout_queued", nullopt, G::paid, "Payout Queued", "purple"},
        {"queued", nullopt, G::paid, "Queued", "purple"},
        {"batched", nullopt, G::paid, "Batched", "purple"},
        {"accepted", "pending", G::offers, "Offer ready", "green"},
        {"accepted", nullopt, G::paid, "Accepted", "green"},
        {"accepted", "settled", G::paid, "Accepted", "green"},
        {"accepted", "Pending", G::paid, "Accepted", "green"},
        {"priced", "pending", G::offers, "Priced", "sky"},
        {"rejected", nullopt, G::closed, "Rejected", "red"},
        {"quarantined", nullopt, G::closed, "Quarantined", "red"},
        {"failed", nullopt, G::closed, "Failed", "red"},
        {"cancelled", nullopt, G::closed, "Cancelled", "red"},
        {"expired", nullopt, G::closed, "Expired", "red"},
        {"deleted", nullopt, G::closed, "Deleted", "red"},
        {"denied", nullopt, G::closed, "Denied", "red"},
        {"upload_failed", nullopt, G::closed, "Error uploading", "red"},
        {"deletion_pending", nullopt, G::closed, "Deleting", "orange"},
        {"prepared", nullopt, G::review, "Prepared", "blue"},
        {"received", nullopt, G::review, "Received", "blue"},
        {"accrued", nullopt, G::review, "Accruing", "orange"},
        // Unknown, differently cased and empty statuses.
        {"uploaded", nullopt, G::review, "Uploaded", "orange"},
        {"IN_REVIEW", nullopt, G::review, "In Review", "orange"},
        {"Paid", nullopt, G::review, "Paid", "orange"},
        {"", nullopt, G::review, "", "orange"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " / " + c.quote.value_or("(none)"));
        EXPECT_EQ(groupOf(c.status, c.quote), c.group);
        // Group and badge come from separate calls given the same pair, so the table also holds
        // them together: a row labelled "Offer ready" has to be in the Offers group.
        const auto face = SubmissionStatus::badge(c.status, c.quote);
        EXPECT_EQ(face.label.toStdString(), c.label);
        EXPECT_EQ(toneName(face.tone), c.tone);
    }
}

TEST_F(SubmissionRules, HumanisesWordByWord) {
    // Every underscore becomes a space, so "a__b" keeps two and "_x_" keeps one at each end. The
    // first letter of a word is raised and the rest lowered, accented letters included. A hyphen
    // doesn't start a new word, so "v2-beta" becomes "V2-beta".
    const std::pair<const char*, const char*> cases[] = {
        {"payout_queued", "Payout Queued"}, {"IN_REVIEW", "In Review"}, {"new_site", "New Site"},
        {"", ""}, {"a__b", "A  B"}, {"_x_", " X "}, {"éCOLE_öl", "École Öl"}, {"v2-beta", "V2-beta"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(SubmissionStatus::humanised(in).toStdString(), out) << in;
}

TEST_F(SubmissionRules, GroupTitlesReadBackExactly) {
    // Each title has to lead back to its own group, so two groups can't share a title.
    for (SubmissionGroup group : allSubmissionGroups) EXPECT_EQ(groupFromTitle(groupTitle(group)), group);
    EXPECT_EQ(groupFromTitle(QStringLiteral("In review")), SubmissionGroup::review);
    // Titles are matched by exact case, and an unknown or empty one gives no group instead of
    // falling back to All.
    EXPECT_EQ(groupFromTitle(QStringLiteral("in review")), nullopt);
    EXPECT_EQ(groupFromTitle(QString()), nullopt);
    QStringList titles;
    for (SubmissionGroup group : allSubmissionGroups) titles << groupTitle(group);
    // Joining the titles pins their order too, and the chip counts further down rely on that same
    // order.
    EXPECT_EQ(titles.join(QLatin1Char('|')).toStdString(), "All|In review|Offers|Paid|Not accepted");
}

TEST_F(SubmissionRules, ToneColoursFollowTheTable) {
    // The samples mix foreground with background and light with dark; for red, one of each is
    // checked, so a swapped pair would show.
    EXPECT_EQ(Tone::red.foreground.lightRgb(), 0x991B1Bu);
    EXPECT_EQ(Tone::red.background.darkRgb(), 0x3B1219u);
    EXPECT_EQ(Tone::sky.foreground.darkRgb(), 0x7DD3FCu);
    EXPECT_EQ(Tone::purple.background.lightRgb(), 0xEDE9FEu);
    EXPECT_EQ(Tone::orange.background.darkRgb(), 0x431407u);
    EXPECT_EQ(Tone::blue.foreground.lightRgb(), 0x1E40AFu);
    // Green is the brand's good pair.
    EXPECT_EQ(Tone::green.foreground.lightRgb(), 0x166534u);
    EXPECT_EQ(Tone::green.background.darkRgb(), 0x14301Fu);
}

// ---- line and details ---------------------------------------------------------

TEST_F(SubmissionRules, PlatformLabelsComeFromTheCatalogueElseHumanised) {
    // Some names can't be made by humanising the key, such as one with capitals inside the word,
    // so they must come from the catalogue. A key that isn't in it, like "new_site", is humanised,
    // and an empty key stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"claude_code", "Claude Code"}, {"codex", "Codex"}, {"chatgpt", "ChatGPT"},
        {"claude_chat", "Claude"}, {"new_site", "New Site"}, {"Codex", "Codex"}, {"", ""},
    };
    for (const auto& [key, label] : cases)
        EXPECT_EQ(SubmissionPresenter::platformLabel(key).toStdString(), label) << key;
}

TEST_F(SubmissionRules, LineShowsAmountsSubagentAndTime) {
    // Exactly three hours after the creation time made() gives each row, hence "3 hours ago"
    // below.
    const Instant now = *DateText::parseInternet("2026-01-05T18:04:05Z");
    Submission row = made("s1", "priced");

    auto line = SubmissionPresenter::line(row, DisplayCurrency::usd(), now);
    EXPECT_EQ(line.platform.toStdString(), "Codex");
    EXPECT_FALSE(line.subagent);
    // No offer and an offer of zero are different: the first shows no amount, the second, set just
    // below, shows $0.00.
    EXPECT_EQ(line.amount, nullopt);
    // The leading dot is part of the text, so a row without a time loses its separator as well.
    EXPECT_EQ(line.when.value_or(QString()).toStdString(), "· 3 hours ago");

    row.offered_cents = 0;
    row.is_subagent = false;
    line = SubmissionPresenter::line(row, DisplayCurrency::usd(), now);
    EXPECT_EQ(line.amount.value_or(QString()).toStdString(), "$0.00");
    EXPECT_FALSE(line.subagent);

    row.is_subagent = true;
    row.offered_cents = 1840;
    line = SubmissionPresenter::line(row, euro, now);
    EXPECT_TRUE(line.subagent);
    // The line shows the converted amount only.
    EXPECT_EQ(line.amount.value_or(QString()).toStdString(), euro.format(1840));
}

TEST_F(SubmissionRules, TimesThatDoNotReadAreLeftOut) {
    const Instant now = *DateText::parseInternet("2026-01-06T18:00:00Z");
    // A fraction of a second and an offset such as +01:00 are accepted, but a day without a clock
    // time isn't, unlike in the payouts expiry line.
    const std::pair<const char*, bool> cases[] = {
        {"2026-01-05T15:04:05.123Z", true}, {"2026-01-05T15:04:05+01:00", true},
        {"2026-01-05", false}, {"", false}, {"yesterday", false},
    };
    for (const auto& [text, reads] : cases) {
        Submission row = made("s1", "priced");
        row.created_at = text;
        // The same text goes through the line and the details, which have to agree on whether it
        // reads.
        const auto line = SubmissionPresenter::line(row, DisplayCurrency::usd(), now);
        const auto detail = SubmissionPresenter::detail(row, DisplayCurrency::usd());
        EXPECT_EQ(line.when.has_value(), reads) << text;
        EXPECT_EQ(detail.sent.has_value(), reads) << text;
    }
}

TEST_F(SubmissionRules, DetailsNameTheOfferWithTheDollarBracket) {
    // The quote is "pending", so the status reads "Offer ready" even though no amount has been
    // set; the two are independent.
    Submission row = made("s1", "accepted", "pending");
    auto detail = SubmissionPresenter::detail(row, DisplayCurrency::usd());
    EXPECT_EQ(detail.status.toStdString(), "Offer ready");
    EXPECT_EQ(detail.offer.toStdString(), "Not priced yet");
    // "Jan 5, 2026" is eleven characters long, so only the date is compared and the clock time
    // after it is left open.
    EXPECT_EQ(detail.sent.value_or(QString()).left(11).toStdString(), "Jan 5, 2026");

    // Zero is a price, so it replaces "Not priced yet" with $0.00.
    row.offered_cents = 0;
    EXPECT_EQ(SubmissionPresenter::detail(row, DisplayCurrency::usd()).offer.toStdString(), "$0.00");
    row.offered_cents = 1840;
    EXPECT_EQ(SubmissionPresenter::detail(row, DisplayCurrency::usd()).offer.toStdString(), "$18.40");
    // The details add the dollar amount in brackets after the converted one, while the row's line
    // leaves it out. In dollars there is no bracket, since it would repeat the amount.
    const QString converted = SubmissionPresenter::detail(row, euro).offer;
    EXPECT_EQ(converted.toStdString(), euro.format(1840) + " ($18.40)");
}

// ---- the page: filter, counts, empty states -----------------------------------

std::vector<Submission> sample() {
    // The rows cover the four groups besides All, and two hold text for a search rule: an accent
    // in row 3 and a double space in row 4. Row 2 has no quote, which shows that "priced" is an
    // offer without one.
    return {
        made("1", "paid", nullopt, "codex", "Parser fix"),
        made("2", "priced", nullopt, "claude_code", "Tidy the build"),
        made("3", "received", nullopt, "chatgpt", "Café menu"),
        made("4", "rejected", nullopt, "cursor", "Two  spaces"),
        made("5", "accepted", "pending", "codex", "Offer me"),
    };
}

// Ids are one character each, so joining them gives an unambiguous record of both which rows were
// kept and their order.
std::string ids(const std::vector<Submission>& rows) {
    std::string out;
    for (const auto& row : rows) out += row.id;
    return out;
}

TEST_F(SubmissionRules, FiltersByGroupAndSearch) {
    using G = SubmissionGroup;
    struct Case {
        G group;
        QString search;
        const char* expected;
    };
    // A row has to pass both group and search: one platform name finds rows 1 and 5, but within
    // Offers only 5. The search isn't trimmed, so two spaces find just the title with a double
    // space, while a single space finds every row because each title contains one.
    const Case cases[] = {
        {G::all, {}, "12345"},
        {G::offers, {}, "25"},
        {G::paid, {}, "1"},
        {G::closed, {}, "4"},
        {G::review, {}, "3"},
        // Title or platform name, case-insensitive.
        {G::all, QStringLiteral("claude"), "2"},
        {G::all, QStringLiteral("PARSER"), "1"},
        {G::all, QStringLiteral("codex"), "15"},
        {G::offers, QStringLiteral("codex"), "5"},
        // Accents count; composed and decomposed forms are one.
        {G::all, QStringLiteral("cafe"), ""},
        {G::all, QStringLiteral("CAFÉ"), "3"},
        {G::all, QStringLiteral("cafe\u0301"), "3"},
        // Spaces are searched as typed.
        {G::all, QStringLiteral("  "), "4"},
        {G::all, QStringLiteral(" "), "12345"},
    };
    const auto all = sample();
    for (const auto& c : cases) {
        // The message puts the search in quotes so that one made of spaces can be seen.
        EXPECT_EQ(ids(SubmissionsPresenter::filtered(all, c.group, c.search)), c.expected)
            << groupTitle(c.group).toStdString() << " / '" << c.search.toStdString() << "'";
    }
}

TEST_F(SubmissionRules, ChipCountsCoverEveryLoadedRow) {
    const auto all = sample();
    std::vector<int> counts;
    for (SubmissionGroup group : allSubmissionGroups) counts.push_back(SubmissionsPresenter::count(all, group));
    // In title order: All, In review, Offers, Paid, Not accepted. The last four add up to 1 + 2 +
    // 1 + 1 = 5, the count for All, so each row is counted in exactly one group.
    EXPECT_EQ(counts, (std::vector<int>{5, 1, 2, 1, 1}));
    EXPECT_EQ(SubmissionsPresenter::count({}, SubmissionGroup::all), 0);
}

TEST_F(SubmissionRules, LoadMoreOnlyForTheWholeList) {
    // The three conditions must hold together: the first argument is true, the group is All and
    // the search is empty. The calls below break one at a time.
    EXPECT_TRUE(SubmissionsPresenter::showsLoadMore(true, SubmissionGroup::all, {}));
    EXPECT_FALSE(SubmissionsPresenter::showsLoadMore(false, SubmissionGroup::all, {}));
    EXPECT_FALSE(SubmissionsPresenter::showsLoadMore(true, SubmissionGroup::paid, {}));
    // A single space already counts as a search, in line with the filter, which doesn't trim it.
    EXPECT_FALSE(SubmissionsPresenter::showsLoadMore(true, SubmissionGroup::all, QStringLiteral(" ")));
}

TEST_F(SubmissionRules, ScrollAreaHoldsSkeletonListOrEmptyState) {
    using C = SubmissionsPresenter::Content;
    // The skeleton needs the first two arguments true, even with the third true as well. In the
    // other calls the third decides: true gives the empty state, false the list.
    EXPECT_EQ(SubmissionsPresenter::content(true, true, true), C::skeleton);
    EXPECT_EQ(SubmissionsPresenter::content(true, false, true), C::empty);
    EXPECT_EQ(SubmissionsPresenter::content(false, true, false), C::list);
    EXPECT_EQ(SubmissionsPresenter::content(false, true, true), C::empty);
    EXPECT_EQ(SubmissionsPresenter::notice(QStringLiteral("Offline."), false).value_or(QString()).toStdString(),
              "Couldn't refresh: Offline.");
    // With true as the second argument the notice is dropped. When nothing is loaded, the empty
    // state carries the error message itself, so a notice would say it twice.
    EXPECT_EQ(SubmissionsPresenter::notice(QStringLiteral("Offline."), true), nullopt);
    EXPECT_EQ(SubmissionsPresenter::notice(nullopt, false), nullopt);
}

TEST_F(SubmissionRules, EmptyStatesInOrder) {
    using A = SubmissionsPresenter::EmptyState::Action;
    const std::optional<QString> error = QStringLiteral("You're offline.");
    // The first four fields are the input, listed in the order in which they are considered; the
    // rest is the expected result.
    struct Case {
        bool nothingLoaded;
        std::optional<QString> error;
        QString search;
        SubmissionGroup group;
        const char* title;
        const char* message;
        const char* button;
        bool primary;
        A action;
    };
    // Rows also fill in conditions that come later, which proves the order. The first has an
    // error, a search and a group, and the error wins. The third still has an error, but something
    // is loaded, so the search decides. Two spaces count as a search and are quoted as typed. The
    // group gets its own message only when nothing else applies.
    const Case cases[] = {
        {true, error, QStringLiteral("x"), SubmissionGroup::paid, "Your submissions couldn't load", "You're offline.",
         "Try again", true, A::reload},
        {true, nullopt, QStringLiteral("x"), SubmissionGroup::paid, "Nothing sent yet",
         "Sessions you send show here, with where they are in review and what they're offered.", "Review sessions",
         true, A::reviewSessions},
        {false, error, QStringLiteral("zzz"), SubmissionGroup::paid, "No matches", "No submission matches “zzz”.",
         "Clear search", false, A::clearSearch},
        {false, nullopt, QStringLiteral("  "), SubmissionGroup::all, "No matches", "No submission matches “  ”.",
         "Clear search", false, A::clearSearch},
        {false, nullopt, {}, SubmissionGroup::paid, "Nothing in “Paid”", "None of your submissions are here right now.",
         "Show all", false, A::showAll},
    };
    for (const auto& c : cases) {
        const auto state = SubmissionsPresenter::emptyState(c.nothingLoaded, c.error, c.search, c.group);
        EXPECT_EQ(state.title.toStdString(), c.title);
        EXPECT_EQ(state.message.toStdString(), c.message);
        EXPECT_EQ(state.button.toStdString(), c.button);
        // The button is primary only in the two states where nothing is loaded; clearing a search
        // or showing all rows is secondary.
        EXPECT_EQ(state.primary, c.primary) << c.title;
        EXPECT_EQ(state.action, c.action) << c.title;
    }
}

}  // namespace
}  // namespace vt
