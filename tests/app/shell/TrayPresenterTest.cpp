// The tray panel's and the settings window's rules, without widgets: which
// main section shows, the sessions line, offers, the tray balance, the
// currency status line's first-match order, the folder lines and the
// keep-running rule.
#include "app/support/ModelSeed.h"
#include "shell/KeepRunningPolicy.h"
#include "shell/MenuBarPresenter.h"
#include "shell/MenuBarStrings.h"
#include "shell/SettingsPresenter.h"
#include "shell/SettingsStrings.h"

#include <gtest/gtest.h>

namespace vt::test {
namespace {

using MenuBarPresenter::MainSection;
using Rule = SettingsPresenter::CurrencyStatus::Rule;

// Checks the presenters' and the keep-running policy's static functions with plain values, so no
// window, model or event loop is involved. Most rules are tables of cases: the inputs go into one
// call, and the result is compared with the expected kind, text or flag, under the case's name
// where it has one. Several tables fix an order of precedence, so some rows set more than one
// condition at once and show which wins. The currencies here are shared by the tests and never
// change.
const DisplayCurrency usd = DisplayCurrency::usd();
const DisplayCurrency eur{"EUR", 0.9, "de_DE"};

// Expected amounts go through the same formatter as the real ones. The tests thus check which
// amount is chosen, not how a currency is written.
QString money(const DisplayCurrency& display, int64_t cents) {
    return QString::fromStdString(display.format(cents));
}

TEST(MenuBarPresenterTest, MainSectionFollowsItsOrder) {
    struct Case {
        bool signedIn, summary, error;
        MainSection expected;
    };
    // The rows run from the strongest condition to the weakest. Each of the first two sets flags
    // that a lower rule would also accept, which is what proves the order.
    const Case cases[] = {
        {false, true, true, MainSection::signedOut},  // signed out wins over everything
        {true, true, true, MainSection::summary},     // a summary hides an error
        {true, false, true, MainSection::error},
        {true, false, false, MainSection::loading},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarPresenter::mainSection(c.signedIn, c.summary, c.error), c.expected)
            << c.signedIn << c.summary << c.error;
}

TEST(MenuBarPresenterTest, InReviewCaptionIsSingularForOneOnly) {
    EXPECT_EQ(MenuBarPresenter::inReviewCaption(0), QStringLiteral("0 sessions"));
    EXPECT_EQ(MenuBarPresenter::inReviewCaption(1), QStringLiteral("1 session"));
    EXPECT_EQ(MenuBarPresenter::inReviewCaption(2), QStringLiteral("2 sessions"));
}

TEST(MenuBarPresenterTest, SessionsLine) {
    using Kind = MenuBarPresenter::SessionsLine::Kind;
    // The last two flags say whether the line carries a worth and whether it offers a review. They
    // are separate because sessions worth nothing can still be reviewed.
    struct Case {
        const char* name;
        bool scanning, rowsEmpty;
        ReadySummary ready;
        Kind kind;
        QString text;
        bool worth, review;
    };
    // The ready count decides first: with one ready session a running scan makes no difference.
    // With none ready, "reading" needs both a scan and an empty list; a scan over known rows says
    // there is nothing to send. The summary holds the count and then the low and high worth in
    // cents, so {3, 120, 480} gives three sessions worth between 120 and 480, and {2, 0, 0} has no
    // worth but keeps the review.
    const Case cases[] = {
        {"reading", true, true, {}, Kind::reading, MenuBarStrings::readingSessions, false, false},
        {"scanning with rows, none ready", true, false, {}, Kind::nothing, MenuBarStrings::nothingToSend, false, false},
        {"idle, nothing", false, true, {}, Kind::nothing, MenuBarStrings::nothingToSend, false, false},
        {"ready with worth", false, false, {3, 120, 480}, Kind::ready, QStringLiteral("3 eligible to send"), true, true},
        {"ready worth nothing", false, false, {2, 0, 0}, Kind::ready, QStringLiteral("2 eligible to send"), false, true},
        {"ready while scanning", true, false, {1, 50, 50}, Kind::ready, QStringLiteral("1 eligible to send"), true,
         true},
    };
    for (const auto& c : cases) {
        const auto line = MenuBarPresenter::sessionsLine(c.scanning, c.rowsEmpty, c.ready, usd);
        EXPECT_EQ(line.kind, c.kind) << c.name;
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_EQ(line.worth.has_value(), c.worth) << c.name;
        EXPECT_EQ(line.review, c.review) << c.name;
    }
    const auto line = MenuBarPresenter::sessionsLine(false, false, {3, 120, 480}, usd);
    // The range takes both ends from the summary, 120 and 480 cents, after the word "about".
    // Reading the optional is fine here because the same input had a worth in the table above.
    EXPECT_EQ(*line.worth, QStringLiteral("about ") + QString::fromStdString(usd.formatRange(120, 480)));
}

TEST(MenuBarPresenterTest, OffersShowTwoRowsAndSeeAllFromThree) {
    Summary summary = seed::summary(1000, 0);
    // The offer is added at the end of each round, so the count is the number of offers while the
    // checks run. For 0, 1, 2 and 3 offers the lines number 0, 1, 2 and 2, and the link text
    // appears only in the last round.
    for (int count = 0; count <= 3; ++count) {
        const auto lines = MenuBarPresenter::offerLines(summary, {}, usd);
        EXPECT_EQ(lines.size(), std::min<size_t>(count, 2)) << count;
        EXPECT_EQ(MenuBarPresenter::seeAllText(summary).has_value(), count >= 3) << count;
        summary.offers.push_back(seed::offer("t" + std::to_string(count), 500 + count));
    }
    // The last round added a fourth offer after its checks, so the list is cut back to three for
    // the exact text.
    summary.offers.resize(3);
    EXPECT_EQ(*MenuBarPresenter::seeAllText(summary), QStringLiteral("See all 3 offers"));
}

TEST(MenuBarPresenterTest, OfferAmountHoldAndAccepting) {
    Summary summary = seed::summary(1000, 0);
    // This offer has both amounts, 500 offered and 725 as payout, and must show 725. The held one
    // has no payout set here and falls back to its offered 300.
    Summary::Offer paid = seed::offer("a", 500);
    paid.payout_cents = 725;
    Summary::Offer held = seed::offer("b", 300);
    held.on_hold = true;
    summary.offers = {paid, held};
    // Accepting is looked up by offer id, while the hold is a property of the offer itself. With
    // one of each, a mix-up between the two would show in either row.
    const auto lines = MenuBarPresenter::offerLines(summary, {"a"}, usd);
    // Stops the test if a line is missing, since the checks below index into the list.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].amount, money(usd, 725));  // payout_cents wins over offered_cents
    EXPECT_TRUE(lines[0].accepting);
    EXPECT_EQ(lines[0].buttonText, MenuBarStrings::accepting);
    EXPECT_FALSE(lines[0].onHold);
    EXPECT_EQ(lines[1].amount, money(usd, 300));
    EXPECT_TRUE(lines[1].onHold);
    EXPECT_FALSE(lines[1].accepting);
    EXPECT_EQ(lines[1].buttonText, MenuBarStrings::accept);
}

TEST(MenuBarPresenterTest, CheckedTextIsRelativeAndAbsentBeforeTheFirstScan) {
    // The current time is passed in, so the result depends on the two times alone and not on when
    // the test runs.
    const Instant now{std::chrono::seconds(1'765'000'000)};
    EXPECT_FALSE(MenuBarPresenter::checkedText(std::nullopt, now).has_value());
    EXPECT_EQ(*MenuBarPresenter::checkedText(now - std::chrono::minutes(3), now),
              QStringLiteral("Checked 3 minutes ago"));
}

TEST(MenuBarPresenterTest, ReviewSelectsExactlyTheReadyAndEligibleRows) {
    const auto rows = seed::rowsInEveryState();
    const auto selection = MenuBarPresenter::reviewSelection(rows);
    // The expected number is counted from the rows themselves, by the two conditions a row must
    // meet together: it can be sent, and it is eligible.
    size_t expected = 0;
    for (const auto& row : rows)
        if (row.sendable() && row.eligibility().kind == SessionRow::Eligibility::Kind::eligible) ++expected;
    // Guards against an empty comparison: if the seeded rows held no such row, zero would equal
    // zero and the test would prove nothing.
    ASSERT_GT(expected, 0u);
    EXPECT_EQ(selection.size(), expected);
    for (const auto& row : rows) {
        // The selection holds session urls, so a row is matched by its url and not by its
        // position.
        const bool chosen = selection.contains(row.session.url);
        const bool readyKind = row.state.kind == SessionRow::State::Kind::ready ||
                               row.state.kind == SessionRow::State::Kind::grown ||
                               row.state.kind == SessionRow::State::Kind::failed;
        // Checked in one direction only. A selected row must be ready, grown or failed, but a row
        // in one of those states may still be left out, for example because it is not eligible.
        if (chosen) {
            EXPECT_TRUE(readyKind) << row.session.url;
        }
    }
}

TEST(MenuBarPresenterTest, TrayBalanceOnlyWhileAskedForAndLoaded) {
    // The balance is zero on purpose, so that a check for "not zero" in place of "loaded" would
    // fail below.
    const Summary summary = seed::summary(0, 0);
    // The two reasons for showing nothing are tried one at a time: first the setting is off with a
    // summary present, then it is on without one.
    EXPECT_FALSE(MenuBarPresenter::trayBalance(false, summary, usd).has_value());
    EXPECT_FALSE(MenuBarPresenter::trayBalance(true, std::nullopt, usd).has_value());
    // A zero balance is still a balance.
    const auto balance = MenuBarPresenter::trayBalance(true, summary, usd);
    ASSERT_TRUE(balance.has_value());
    EXPECT_EQ(*balance, money(usd, 0));
    EXPECT_EQ(MenuBarPresenter::trayToolTip(balance), QStringLiteral("Vellumtide · ") + money(usd, 0));
    // Without a balance the tooltip is the bare name, with no separator left hanging.
    EXPECT_EQ(MenuBarPresenter::trayToolTip(std::nullopt), QStringLiteral("Vellumtide"));
}

TEST(SettingsPresenterTest, LocalLabel) {
    EXPECT_EQ(SettingsPresenter::localLabel(std::nullopt), QStringLiteral("My currency"));
    // A local currency of dollars gets the same label as an unknown one; only a different currency
    // has its code added, as with EUR in the next line.
    EXPECT_EQ(SettingsPresenter::localLabel(usd), QStringLiteral("My currency"));
    EXPECT_EQ(SettingsPresenter::localLabel(eur), QStringLiteral("My currency (EUR)"));
}

TEST(SettingsPresenterTest, CurrencyStatusFirstMatchWins) {
    const QString error = QStringLiteral("Couldn't update the exchange rate. Amounts use the last rate Vellumtide got.");
    // Of the two currencies, the first is the user's own, which may still be unknown, and the
    // second is the one amounts are shown in now.
    struct Case {
        const char* name;
        std::optional<QString> error;
        bool loading;
        std::optional<DisplayCurrency> local;
        DisplayCurrency display;
        Rule rule;
    };
    // The table shows the order. An error wins outright. "Finding" needs a load while no local
    // currency is known, so a reload with EUR known goes on to the note. A local dollar gives its
    // own line, loading or not. The note needs a display currency other than dollars, so EUR known
    // but dollars chosen gives nothing.
    const Case cases[] = {
        // The error beats a load in progress and a note that would apply.
        {"error over everything", error, true, eur, eur, Rule::error},
        {"error with no currency", error, true, std::nullopt, usd, Rule::error},
        {"finding", std::nullopt, true, std::nullopt, usd, Rule::finding},
        // Loading again with a currency known is no longer "finding".
        {"reloading shows the note", std::nullopt, true, eur, eur, Rule::note},
        {"note for a local currency", std::nullopt, false, eur, eur, Rule::note},
        {"dollars chosen: no note", std::nullopt, false, eur, usd, Rule::none},
        {"local dollar, local chosen", std::nullopt, false, usd, usd, Rule::localIsUSD},
        {"local dollar while reloading", std::nullopt, true, usd, usd, Rule::localIsUSD},
        {"nothing known", std::nullopt, false, std::nullopt, usd, Rule::none},
    };
    for (const auto& c : cases) {
        // Each case checks the rule and the text separately, since the right rule could still come
        // with the wrong words.
        const auto status = SettingsPresenter::currencyStatus(c.error, c.loading, c.local, c.display);
        EXPECT_EQ(status.rule, c.rule) << c.name;
        switch (c.rule) {
        // The error is shown exactly as it was passed in.
        case Rule::error: EXPECT_EQ(status.text, error) << c.name; break;
        case Rule::finding: EXPECT_EQ(status.text, SettingsStrings::findingCurrency) << c.name; break;
        case Rule::note:
            // The note is that of the currency on display. The optional is read only in the cases
            // that expect a note, and those all display EUR.
            EXPECT_EQ(status.text, QString::fromStdString(*c.display.approximateNote())) << c.name;
            break;
        case Rule::localIsUSD: EXPECT_EQ(status.text, SettingsStrings::localIsUSD) << c.name; break;
        case Rule::none: EXPECT_TRUE(status.text.isEmpty()) << c.name; break;
        }
    }
}

TEST(SettingsPresenterTest, MenuBarOptionsFollowTheIcon) {
    EXPECT_TRUE(SettingsPresenter::menuBarOptionsEnabled(true));
    EXPECT_DOUBLE_EQ(SettingsPresenter::menuBarOptionsOpacity(true), 1.0);
    EXPECT_FALSE(SettingsPresenter::menuBarOptionsEnabled(false));
    // With the icon off the options are dimmed to 0.7 but not hidden, so they can still be read.
    EXPECT_DOUBLE_EQ(SettingsPresenter::menuBarOptionsOpacity(false), 0.7);
    EXPECT_FALSE(SettingsPresenter::trayNote(true).has_value());
    // The note appears only when the answer is no; with a tray there is no text at all, which is
    // why the result is optional.
    EXPECT_EQ(*SettingsPresenter::trayNote(false), SettingsStrings::noTray);
}

TEST(SettingsPresenterTest, FolderLines) {
    // Home and environment are given per case, so the expected paths do not depend on the machine
    // running the test.
    struct Case {
        const char* name;
        std::string home;
        Discovery::Environment environment;
        SessionSource source;
        QString expected;
    };
    // The home folder is replaced by "~" wherever it appears as whole components, not only at the
    // start. So "/home/ann/backup/home/ann/projects" becomes "~", "/backup", "~" and "/projects",
    // written together as "~/backup~/projects". A home of "/" is left alone, because as a prefix
    // it would match every absolute path. A source with two folders joins them with a comma.
    const Case cases[] = {
        {"codex default", "/home/ann", {}, SessionSource::codex, QStringLiteral("~/.codex/sessions")},
        {"claude", "/home/ann", {}, SessionSource::claudeCode, QStringLiteral("~/.claude/projects")},
        {"cursor lists two", "/home/ann", {}, SessionSource::cursor,
         QStringLiteral("~/.cursor/projects, ~/.cursor/subagents")},
        {"CODEX_HOME outside home shown whole", "/home/ann", {{"CODEX_HOME", "/srv/agents/codex"}},
         SessionSource::codex, QStringLiteral("/srv/agents/codex/sessions")},
        // Only whole path components: /home/annex is not inside /home/ann.
        {"a longer sibling is not home", "/home/ann", {{"CODEX_HOME", "/home/annex/codex"}}, SessionSource::codex,
         QStringLiteral("/home/annex/codex/sessions")},
        {"home twice in one path", "/home/ann", {{"CURSOR_HOME", "/home/ann/backup/home/ann"}},
         SessionSource::cursor, QStringLiteral("~/backup~/projects, ~/backup~/subagents")},
        {"home / is not replaced", "/", {}, SessionSource::claudeCode, QStringLiteral("/.claude/projects")},
    };
    for (const auto& c : cases) {
        const Discovery discovery(c.home, c.environment);
        EXPECT_EQ(SettingsPresenter::folderLine(discovery, c.source), c.expected) << c.name;
    }
}

TEST(SettingsPresenterTest, AccountTexts) {
    // An address that is not known gives the general title; a known one is used as it is.
    EXPECT_EQ(SettingsPresenter::accountTitle(std::nullopt), QStringLiteral("Signed in"));
    EXPECT_EQ(SettingsPresenter::accountTitle(QStringLiteral("ann@example.com")), QStringLiteral("ann@example.com"));
    EXPECT_EQ(SettingsPresenter::accountSentence(true), SettingsStrings::demoSentence);
    EXPECT_EQ(SettingsPresenter::accountSentence(false), SettingsStrings::signedInSentence);
    // The link text names the host alone, while the address opened keeps the scheme and the port
    // and adds the settings path. With port 8443 the two therefore differ.
    EXPECT_EQ(SettingsPresenter::manageLinkText("https://vellumtide.test:8443"),
              QStringLiteral("Manage your account on vellumtide.test"));
    EXPECT_EQ(SettingsPresenter::manageLinkURL("https://vellumtide.test:8443").toString(),
              QStringLiteral("https://vellumtide.test:8443/settings"));
    EXPECT_EQ(SettingsPresenter::sourceSwitchLabel(SessionSource::claudeCode),
              QStringLiteral("Look for Claude Code sessions"));
}

TEST(KeepRunningRuleTest, KeepsRunningOnlyWithBothSettingsAndATray) {
    // Counts through all eight combinations of the three flags, one bit for each. Only 7, with
    // every bit set, may keep the program running; 5, for example, has the setting and a tray but
    // no icon, so the answer is no.
    for (int bits = 0; bits < 8; ++bits) {
        const bool keep = bits & 1, icon = bits & 2, tray = bits & 4;
        EXPECT_EQ(KeepRunningPolicy::keepsRunning(keep, icon, tray), bits == 7) << bits;
    }
}

}  // namespace
}  // namespace vt::test
