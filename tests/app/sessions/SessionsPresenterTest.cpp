// The Sessions page's rules: which rows show and in which order, what the
// user's choice means, the header's texts, the chips and the empty states.
#include "sessions/SessionsPresenter.h"

#include "app/support/ModelSeed.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vt {
namespace {

using P = SessionsPresenter;
using State = SessionRow::State;
using test::seed::eligibleEstimate;
using test::seed::ineligibleEstimate;

// Fixed to US English so the grouped count "1,234" reads the same whatever the locale of the
// machine that runs the tests.
const QLocale us(QLocale::English, QLocale::UnitedStates);

// The defaults give a ready Claude Code row whose estimate is still pending, so a test spells out
// just the parts its rule depends on. A row made this way counts as sendable but not as eligible,
// because eligibility also needs an estimate that has arrived.
SessionRow made(const std::string& url, State state = State::ready(), ValueEstimate estimate = ValueEstimate::pending(),
                SessionSource source = SessionSource::claudeCode) {
    return test::seed::row(url, std::move(state), std::move(estimate), source);
}

// Builds on a ready row because it writes through row.identity without a check; a row made in the
// reading state has no identity to write to. A larger minutesAgo means an older row, and two rows
// given the same number are meant to tie on the modified time.
SessionRow titled(const std::string& url, std::optional<std::string> title, int minutesAgo = 0) {
    SessionRow row = made(url);
    row.identity->title = std::move(title);
    row.session.modified -= std::chrono::minutes(minutesAgo);
    return row;
}

// For results that are indices into rows rather than rows. Every index must lie inside rows, as
// the lookup isn't bounds-checked. Comparing file stems keeps a failed expectation short and
// readable.
std::vector<std::string> names(const std::vector<SessionRow>& rows, const std::vector<int>& order) {
    std::vector<std::string> out;
    for (int i : order) out.push_back(rows[static_cast<size_t>(i)].session.url.stem().string());
    return out;
}

// The overload for results that are already rows, such as those of chosen, sendable and flagged.
// It keeps their order, so the comparisons check order as well as membership.
std::vector<std::string> names(const std::vector<SessionRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.session.url.stem().string());
    return out;
}

// Only the last extension is dropped, so "a.b.jsonl" becomes "a.b". The last row is still being
// read, so the title lookup has to cope with a missing identity as well as with a missing title.
TEST(SessionsRows, DisplayTitleIsTheTitleElseTheFileNameWithoutExtension) {
    EXPECT_EQ(P::displayTitle(titled("/p/rollout-1.jsonl", "Fix the login")), "Fix the login");
    EXPECT_EQ(P::displayTitle(titled("/p/rollout-1.jsonl", std::nullopt)), "rollout-1");
    EXPECT_EQ(P::displayTitle(made("/p/a.b.jsonl", State::reading())), "a.b");  // no identity yet
}

// A part with nothing to say is left out together with its separator. The Cursor row has no
// identity, hence no count, and is just "Cursor"; the Codex path yields no project. For the first
// row the folder "-home-ann-code-checkout" shows as "checkout". The word "messages" doesn't change
// for a count of one.
TEST(SessionsRows, SubtitleJoinsTheSourceCountSubagentAndProject) {
    SessionRow big = made("/h/.claude/projects/-home-ann-code-checkout/s.jsonl");
    big.identity->messageCount = 1234;
    SessionRow sub = made("/h/.codex/sessions/s.jsonl", State::ready(), ValueEstimate::pending(), SessionSource::codex);
    sub.identity->messageCount = 1;
    sub.identity->isSubagentByContent = true;
    const SessionRow unread = made("/h/.cursor/x.jsonl", State::reading(), ValueEstimate::pending(),
                                   SessionSource::cursor);
    EXPECT_EQ(P::rowSubtitle(big, us), "Claude Code · 1,234 messages · checkout");
    EXPECT_EQ(P::rowSubtitle(sub, us), "Codex · 1 messages · Subagent");
    EXPECT_EQ(P::rowSubtitle(unread, us), "Cursor");
}

// One search against one row. The name is there for the trace, which tells which case failed
// inside the loop.
struct SearchCase {
    const char* name;
    SessionRow row;
    QString search;
    bool kept;
};

// The two accent cases together limit how texts may be compared. An e followed by U+0301 must
// match the single letter é, so both sides need one common form. Yet "cafe" must not match "Café":
// a plain substring test on decomposed text would find it, because there the accent is a separate
// character after the e.
TEST(SessionsRows, SearchMatchesTitleThenProjectCaseInsensitivelyWithAccents) {
    const std::vector<SearchCase> cases = {
        {"empty keeps all", titled("/p/a.jsonl", "Anything"), "", true},
        {"one blank needs a blank", titled("/p/a.jsonl", "Fix the bug"), " ", true},
        {"one blank, no blank in title", titled("/p/a.jsonl", "Fixit"), " ", false},
        {"case does not count", titled("/p/a.jsonl", "Fix the Login"), "LOGIN", true},
        {"accents count", titled("/p/a.jsonl", "Café menu"), "cafe", false},
        {"composed and decomposed meet", titled("/p/a.jsonl", "Café menu"), QString::fromUtf8("cafe\u0301"), true},
        {"search is not trimmed", titled("/p/a.jsonl", "login"), "login ", false},
        {"a titled row never matches its file name", titled("/p/beta.jsonl", "Alpha"), "beta", false},
        {"an untitled row matches its file name", titled("/p/beta.jsonl", std::nullopt), "bet", true},
        {"project only", titled("/h/projects/-home-ann-checkout/s.jsonl", "Alpha"), "checkout", true},
        {"no project, no match", titled("/h/sessions/s.jsonl", "Alpha"), "sessions", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P::matchesSearch(c.row, c.search), c.kept);
    }
}

// The returned indices refer to the unfiltered list: the Codex filter gives 0 and 2, not 0 and 1.
// Code that uses them must index the same rows it passed in.
TEST(SessionsRows, SourceFilterKeepsOneSourceAndNoneKeepsAll) {
    const std::vector<SessionRow> rows = {
        made("/a.jsonl", State::ready(), ValueEstimate::pending(), SessionSource::codex),
        made("/b.jsonl", State::ready(), ValueEstimate::pending(), SessionSource::cursor),
        made("/c.jsonl", State::ready(), ValueEstimate::pending(), SessionSource::codex),
    };
    const auto order = P::defaultSortOrder();
    EXPECT_EQ(names(rows, P::shownOrder(rows, SessionSource::codex, "", order)), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(names(rows, P::shownOrder(rows, std::nullopt, "", order)), (std::vector<std::string>{"a", "b", "c"}));
}

// Two rows share the same age so that stability shows: tie1 comes before tie2 in the input and
// must stay there under every order below. Each click starts from the order the previous click
// returned, so the steps can't be rearranged on their own.
TEST(SessionsRows, SortIsStableNewestFirstByDefaultAndFollowsHeaderClicks) {
    std::vector<SessionRow> rows = {
        titled("/old.jsonl", "x", 60), titled("/tie1.jsonl", "x", 5), titled("/new.jsonl", "x", 0),
        titled("/tie2.jsonl", "x", 5),
    };
    rows[0].estimate = eligibleEstimate(100, 900);
    rows[2].estimate = eligibleEstimate(100, 200);
    // The 5000 is bait. If a sent row's estimate counted, tie2 would come last in the ascending
    // order and first in the descending one.
    rows[3].state = State::sent(std::nullopt);  // a sent row has no estimate key
    rows[3].estimate = eligibleEstimate(100, 5000);

    auto order = P::defaultSortOrder();
    EXPECT_EQ(names(rows, P::shownOrder(rows, std::nullopt, "", order)),
              (std::vector<std::string>{"new", "tie1", "tie2", "old"}));

    // A newly clicked column goes to the front and the former key stays behind it as the
    // tie-breaker. The high estimates then sort as 0 for tie1, 0 for tie2, 200 for new and 900 for
    // old.
    order = P::sortClicked(order, P::SortColumn::estimateHigh);  // ascending, then last active descending
    EXPECT_EQ(order, (P::SortOrder{{P::SortColumn::estimateHigh, true}, {P::SortColumn::modified, false}}));
    EXPECT_EQ(names(rows, P::shownOrder(rows, std::nullopt, "", order)),
              (std::vector<std::string>{"tie1", "tie2", "new", "old"}));  // the zeros together, in their order

    // Clicking the leading column again flips its direction. The ties still come out as tie1,
    // tie2, so a descending sort can't be had by reversing the ascending result, which would swap
    // them.
    order = P::sortClicked(order, P::SortColumn::estimateHigh);
    EXPECT_EQ(order.front(), (P::SortKey{P::SortColumn::estimateHigh, false}));
    EXPECT_EQ(names(rows, P::shownOrder(rows, std::nullopt, "", order)),
              (std::vector<std::string>{"old", "new", "tie1", "tie2"}));

    // A column already in the order moves to the front instead of being added twice, and starts
    // ascending again. The estimate key behind it keeps the descending direction it had.
    order = P::sortClicked(order, P::SortColumn::modified);
    EXPECT_EQ(order, (P::SortOrder{{P::SortColumn::modified, true}, {P::SortColumn::estimateHigh, false}}));
    EXPECT_EQ(names(rows, P::shownOrder(rows, std::nullopt, "", order)),
              (std::vector<std::string>{"old", "tie1", "tie2", "new"}));
}

// The selection holds locations and can outlast a filter or search, so it has to be matched with
// the shown rows before anything acts on it. Here "/hidden.jsonl" is selected but not shown, and
// drops out at the first step; sendable and flagged then work on what is left.
TEST(SessionsChoice, HiddenSelectedRowsAreNotChosenSentOrInspected) {
    const std::vector<SessionRow> shown = {
        made("/ready1.jsonl"), made("/flagged.jsonl", State::flagged({"x"})),
        made("/ready2.jsonl", State::ready(), eligibleEstimate(100, 300)), made("/sent.jsonl", State::sent("id")),
        made("/reading.jsonl", State::reading()),
    };
    const P::Ids selection = {"/ready1.jsonl", "/flagged.jsonl", "/ready2.jsonl", "/sent.jsonl", "/reading.jsonl",
                              "/hidden.jsonl"};
    const auto chosen = P::chosen(shown, selection);
    EXPECT_EQ(names(chosen), (std::vector<std::string>{"ready1", "flagged", "ready2", "sent", "reading"}));
    // Sendable and flagged don't add up to the choice: of five chosen rows two are sendable and
    // one is flagged, while the sent and the reading row are in neither list.
    EXPECT_EQ(names(P::sendable(chosen)), (std::vector<std::string>{"ready1", "ready2"}));
    EXPECT_EQ(names(P::flagged(chosen)), (std::vector<std::string>{"flagged"}));
    // Eligibility is worked out from the shown rows without the selection. The row ready1 is
    // sendable, but its estimate is pending, so it isn't included.
    EXPECT_EQ(P::eligibleIDs(shown), (P::Ids{"/ready2.jsonl"}));

    EXPECT_FALSE(P::inspected(shown, {"/hidden.jsonl"}));  // one location, not shown
    EXPECT_FALSE(P::inspected(shown, {"/ready1.jsonl", "/ready2.jsonl"}));
    // An assertion that ends the test on failure, because the next line dereferences the result.
    ASSERT_TRUE(P::inspected(shown, {"/sent.jsonl"}));
    EXPECT_EQ(P::inspected(shown, {"/sent.jsonl"})->id(), "/sent.jsonl");
}

// A row needs both a sendable state and an eligible estimate. An estimate of 0 to 0 is still an
// estimate, and a failed row can be sent again, so both count. A pending or ineligible estimate
// rules a row out.
TEST(SessionsChoice, EligibleIdsTakeZeroEstimatesButNotUnsendableRows) {
    SessionRow unread = made("/noid.jsonl", State::ready(), eligibleEstimate(100, 300));
    // Taken away by hand, since a ready row is made with an identity. It shows that a ready state
    // and a price aren't enough without one.
    unread.identity.reset();
    const std::vector<SessionRow> shown = {
        made("/zero.jsonl", State::ready(), eligibleEstimate(0, 0)), unread,
        made("/failed.jsonl", State::failed("x"), eligibleEstimate(1, 2)),
        made("/ineligible.jsonl", State::ready(), ineligibleEstimate(std::nullopt)),
        made("/pending.jsonl"),
    };
    EXPECT_EQ(P::eligibleIDs(shown), (P::Ids{"/zero.jsonl", "/failed.jsonl"}));
}

// The chosen rows and the ready summary are independent inputs, so a case can pass a summary that
// disagrees with the choice and show which one wins. The summary reads as count, low sum and high
// sum, with amounts in cents: 100 prints as $1.00.
struct SubtitleCase {
    const char* name;
    bool scanning;
    bool visibleEmpty;
    std::vector<SessionRow> chosen;
    ReadySummary ready;
    QString expected;
};

// The precedence is: a scan with nothing visible, then a choice, then the ready summary. A scan
// that already has rows falls through to the later cases.
TEST(SessionsHeader, SubtitleTakesTheFirstCaseThatApplies) {
    const auto priced = [](const std::string& url, int64_t low, int64_t high) {
        return made(url, State::ready(), eligibleEstimate(low, high));
    };
    // Rows without a usable price still count as selected but add nothing to the sums. With 100 to
    // 200 and 50 to 150 chosen beside a flagged row, the lows make 150 and the highs 350: "3
    // selected · about $1.50 – $3.50". In the case with none priced, the sent row's 5 to 9 is
    // ignored, the other amounts are pending or zero, and so no amount is printed.
    const std::vector<SubtitleCase> cases = {
        {"scanning, nothing yet", true, true, {}, {}, "Reading sessions…"},
        {"scanning with rows", true, false, {}, {2, 100, 300}, "2 eligible to send · about $1.00 – $3.00"},
        {"chosen, none priced", false, false,
         {made("/a.jsonl"), made("/b.jsonl", State::sent("x"), eligibleEstimate(5, 9)), priced("/c.jsonl", 0, 0)},
         {4, 1, 2}, "3 selected"},
        {"chosen, sums of the priced ones", false, false,
         {priced("/a.jsonl", 100, 200), priced("/b.jsonl", 50, 150), made("/c.jsonl", State::flagged({}))},
         {}, "3 selected · about $1.50 – $3.50"},
        {"equal sums give one amount", false, false, {priced("/a.jsonl", 200, 200)}, {}, "1 selected · about $2.00"},
        {"nothing chosen, nothing ready", false, false, {}, {0, 0, 0}, "Nothing eligible to send right now"},
        {"ready but all zero", false, false, {}, {2, 0, 0}, "2 eligible to send"},
        {"one ready keeps the plural words", false, false, {}, {1, 300, 300}, "1 eligible to send · about $3.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P::pageSubtitle(c.scanning, c.visibleEmpty, c.chosen, c.ready, DisplayCurrency::usd()), c.expected);
    }
}

// What a change of the choice says: the whole choice in the subtitle's
// words, or that nothing is selected, whatever could be sent.
TEST(SessionsHeader, AChangedChoiceIsSaidWholeOrAsNothingSelected) {
    // Builds the choice one row at a time through add, so the running totals are tested against
    // the text pageSubtitle makes from the whole list.
    const auto choiceOf = [](const std::vector<SessionRow>& rows) {
        P::Choice choice;
        for (const SessionRow& row : rows) choice.add(row);
        return choice;
    };
    const std::vector<SessionRow> chosen = {made("/a.jsonl", State::ready(), eligibleEstimate(100, 200)),
                                            made("/b.jsonl", State::ready(), eligibleEstimate(50, 150))};
    EXPECT_EQ(P::choiceAnnouncement(choiceOf(chosen), DisplayCurrency::usd()), "2 selected · about $1.50 – $3.50");
    // The summary {3, 100, 300} differs from the choice on purpose: the texts can agree only if
    // the subtitle ignores it while rows are chosen.
    EXPECT_EQ(P::choiceAnnouncement(choiceOf(chosen), DisplayCurrency::usd()),
              P::pageSubtitle(false, false, chosen, {3, 100, 300}, DisplayCurrency::usd()));
    EXPECT_EQ(P::choiceAnnouncement(P::Choice{}, DisplayCurrency::usd()), "Nothing selected");
}

// The demo prices nothing: with rows listed and none chosen the subtitle says
// so, where it would otherwise say that nothing is eligible; the other cases
// are as anywhere.
TEST(SessionsHeader, TheDemoSaysItDoesNotPriceInsteadOfNothingEligible) {
    // The pricing argument changes one case, that of listed rows with none chosen, whether or not
    // a scan runs. An empty list still gets the reading or nothing-eligible text, and a choice
    // still gets its count.
    const auto notAsked = SessionCells::Pricing::notAsked;
    const auto usd = DisplayCurrency::usd();
    EXPECT_EQ(P::pageSubtitle(false, false, std::vector<SessionRow>{}, {}, usd, notAsked),
              "The demo doesn't price your sessions");
    EXPECT_EQ(P::pageSubtitle(true, false, std::vector<SessionRow>{}, {}, usd, notAsked),
              "The demo doesn't price your sessions");
    EXPECT_EQ(P::pageSubtitle(true, true, std::vector<SessionRow>{}, {}, usd, notAsked), "Reading sessions…");
    EXPECT_EQ(P::pageSubtitle(false, true, std::vector<SessionRow>{}, {}, usd, notAsked),
              "Nothing eligible to send right now");
    EXPECT_EQ(P::pageSubtitle(false, false, {made("/a.jsonl"), made("/b.jsonl")}, {}, usd, notAsked), "2 selected");
}

// The two counts are kept apart because the label shows one of them, not their sum.
struct SendCase {
    const char* name;
    bool uploading;
    size_t sendable;
    size_t flagged;
    QString label;
    bool enabled;
};

// Sendable rows win over flagged ones: two ready and one flagged give "Send 2", not "Send 3".
// Flagged rows are counted when nothing else can be sent, and they keep the button enabled. A
// running batch overrides both counts and disables the button, so a second batch can't be started
// from it.
TEST(SessionsHeader, SendButtonCountsSendableRowsElseFlaggedOnes) {
    const std::vector<SendCase> cases = {
        {"two ready, one flagged", false, 2, 1, "Send 2", true},
        {"two flagged only", false, 0, 2, "Send 2", true},
        {"nothing sendable", false, 0, 0, "Send", false},
        {"a batch runs", true, 3, 0, "Sending…", false},
        {"a batch runs, nothing chosen", true, 0, 0, "Sending…", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P::sendLabel(c.uploading, c.sendable, c.flagged), c.label);
        EXPECT_EQ(P::sendEnabled(c.uploading, c.sendable, c.flagged), c.enabled);
    }
}

// In a mixed choice the flagged rows are left out without a question, and the action lists just
// the ready ones. With flagged rows alone the action asks for confirmation and carries no
// locations, so a caller must not read its empty list as the rows to send.
TEST(SessionsHeader, SendAsksOnlyWhenTheChoiceHoldsFlaggedRowsAndNothingElseToSend) {
    const std::vector<SessionRow> ready = {made("/a.jsonl"), made("/b.jsonl")};
    const std::vector<SessionRow> flagged = {made("/f.jsonl", State::flagged({"x"}))};
    const auto mixed = P::sendAction(ready, flagged);
    EXPECT_FALSE(mixed.confirm);
    EXPECT_EQ(mixed.urls, (P::Ids{"/a.jsonl", "/b.jsonl"}));
    const auto onlyFlagged = P::sendAction({}, flagged);
    EXPECT_TRUE(onlyFlagged.confirm);
    EXPECT_TRUE(onlyFlagged.urls.empty());
}

// A click inside the choice acts on the whole choice; a click outside it acts on the clicked row
// alone and leaves the choice out. No clicked row gives no targets, even while rows are chosen.
TEST(SessionsMenu, TargetsAreTheChosenRowsOrTheClickedOneAndSendNeedsASendableRow) {
    const P::Ids chosen = {"/a.jsonl", "/b.jsonl"};
    EXPECT_EQ(P::contextTargets(std::filesystem::path("/a.jsonl"), chosen), chosen);
    EXPECT_EQ(P::contextTargets(std::filesystem::path("/c.jsonl"), chosen), (P::Ids{"/c.jsonl"}));
    EXPECT_TRUE(P::contextTargets(std::nullopt, chosen).empty());

    const std::vector<SessionRow> rows = {made("/a.jsonl", State::flagged({})), made("/b.jsonl", State::sent("x")),
                                          made("/c.jsonl", State::reading()), made("/d.jsonl", State::notASession()),
                                          made("/e.jsonl", State::failed("x"))};
    // Flagged rows alone don't enable sending here, unlike the header's button, which then offers
    // to confirm. One sendable row among the targets is enough, and a failed row counts as one.
    EXPECT_FALSE(P::contextSendEnabled(rows, {"/a.jsonl", "/b.jsonl", "/c.jsonl", "/d.jsonl"}));
    EXPECT_TRUE(P::contextSendEnabled(rows, {"/a.jsonl", "/e.jsonl"}));
    EXPECT_FALSE(P::contextSendEnabled(rows, {}));
}

// The set is written with Cursor first but the chips list Codex first, so the order doesn't depend
// on how the set was filled. The total for "All" is passed in rather than added up from the
// sources.
TEST(SessionsChips, AllThenEnabledSourcesInOrderWithModelCounts) {
    const auto count = [](SessionSource s) { return s == SessionSource::codex ? 3 : 7; };
    const std::set<SessionSource> enabled = {SessionSource::cursor, SessionSource::codex};
    EXPECT_EQ(P::chips(10, enabled, std::nullopt, count),
              (std::vector<P::Chip>{{"All", 10, true, std::nullopt},
                                    {"Codex", 3, false, SessionSource::codex},
                                    {"Cursor", 7, false, SessionSource::cursor}}));
    // A filter on a source that is no longer enabled selects no chip.
    for (const auto& chip : P::chips(10, enabled, SessionSource::claudeCode, count)) EXPECT_FALSE(chip.selected);
}

// The first argument is the current filter and the second the clicked chip, with no value standing
// for "All". Clicking the selected source chip therefore gives the same result as clicking "All".
TEST(SessionsChips, ClickingAChipSetsOrClearsTheFilter) {
    using F = std::optional<SessionSource>;
    const F none;
    EXPECT_EQ(P::chipClicked(none, none), none);                                  // "All" with no filter
    EXPECT_EQ(P::chipClicked(SessionSource::codex, none), none);                  // "All" clears
    EXPECT_EQ(P::chipClicked(none, SessionSource::codex), F(SessionSource::codex));
    EXPECT_EQ(P::chipClicked(SessionSource::codex, SessionSource::codex), none);  // the selected chip clears
    EXPECT_EQ(P::chipClicked(SessionSource::codex, SessionSource::cursor), F(SessionSource::cursor));
}

// The inputs can hold several reasons for an empty list at once; the kind and the three texts show
// which one was picked.
struct EmptyCase {
    const char* name;
    bool scanning;
    bool noSources;
    QString search;
    std::optional<SessionSource> filter;
    P::EmptyState::Kind kind;
    QString symbol;
    QString title;
    QString message;
};

// The order of precedence is scan, no sources, search, then source filter, with the general text
// last. In the first case all four conditions hold and the scan wins, with no symbol or title.
TEST(SessionsEmpty, TheFirstCaseThatHoldsIsShown) {
    using K = P::EmptyState::Kind;
    // The search text is put into the message unchanged, blanks included. The "%1 %2" case guards
    // against building the message with chained QString::arg calls after the search is inserted,
    // which would take the user's own text for placeholders.
    const std::vector<EmptyCase> cases = {
        {"a scan with no rows", true, true, "x", SessionSource::codex, K::reading, "", "", "Reading sessions…"},
        {"no source beats a search", false, true, "abc", std::nullopt, K::notLooking, "square.stack.3d.up.slash",
         "Not looking anywhere",
         "Turn on Codex, Claude Code or Cursor on the Sources page, and their sessions show here."},
        {"blanks count as a search", false, false, "   ", SessionSource::codex, K::noMatches, "magnifyingglass",
         "No matches", "No session matches “   ”."},
        {"a search with percent signs stays as typed", false, false, "%1 %2", std::nullopt, K::noMatches,
         "magnifyingglass", "No matches", "No session matches “%1 %2”."},
        {"all sources", false, false, "", std::nullopt, K::noSessions, "tray", "No sessions found",
         "Vellumtide looks where Codex, Claude Code and Cursor keep their sessions. Use one of them, then refresh."},
        {"one source", false, false, "", SessionSource::claudeCode, K::noSourceSessions, "tray",
         "No Claude Code sessions", "Vellumtide didn't find any Claude Code sessions on this computer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto state = P::emptyState(c.scanning, c.noSources, c.search, c.filter);
        EXPECT_EQ(state.kind, c.kind);
        EXPECT_EQ(state.symbol, c.symbol);
        EXPECT_EQ(state.title, c.title);
        EXPECT_EQ(state.message, c.message);
    }
}

// A currency other than US dollars adds one sentence naming its code; the 0.9 rate and the locale
// don't appear in the note.
TEST(SessionsFooter, NoteAddsTheApproximateSentenceOutsideUsDollars) {
    const QString base =
        "Estimates come from Vellumtide, priced the same way as your offers, before review. The offer you get can be "
        "higher or lower.";
    EXPECT_EQ(P::footerNote(DisplayCurrency::usd()), base);
    EXPECT_EQ(P::footerNote(DisplayCurrency{"EUR", 0.9, "de_DE"}),
              base + " Amounts are in EUR at today's rate and are approximate.");
}

// In the demo no estimate comes: the note says why and how to have them.
TEST(SessionsFooter, TheDemoSaysWhyNothingIsPricedAndHowToHavePrices) {
    // The demo's text replaces the usual note entirely. It is the same for euros, without the
    // sentence on approximate amounts, since there are no amounts for it to qualify.
    const QString demo =
        "The demo lists the sessions on this computer but sends nothing about them to Vellumtide, so none is "
        "checked or priced. To see what they're worth, quit and start Vellumtide with VT_DEMO=0, then sign in.";
    EXPECT_EQ(P::footerNote(DisplayCurrency::usd(), SessionCells::Pricing::notAsked), demo);
    EXPECT_EQ(P::footerNote(DisplayCurrency{"EUR", 0.9, "de_DE"}, SessionCells::Pricing::notAsked), demo);
}

}  // namespace
}  // namespace vt
