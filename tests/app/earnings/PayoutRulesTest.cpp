// The Payouts page's redeem card, confirmation, history rows and details card.
#include "earnings/PayoutHistoryPresenter.h"
#include "earnings/PayoutSettingsPresenter.h"
#include "earnings/PayoutsPresenter.h"

#include "theme/Brand.h"

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace vt {
namespace {

using std::nullopt;

// Expected texts call euro.format themselves, so these tests pin which cents are converted, not
// how euros are written.
const DisplayCurrency euro{"EUR", 0.5, "de_DE"};
const DisplayCurrency usd = DisplayCurrency::usd();

// Builds an overview with a name already present, so the request for a name stays out of the way
// unless a test clears it. Fields not set here keep their defaults.
PayoutOverview overview(int64_t redeemable, int64_t threshold) {
    PayoutOverview p;
    p.redeemable_cents = redeemable;
    p.threshold_cents = threshold;
    p.recipient_name = "Ann Lee";
    return p;
}

class PayoutRules : public ::testing::Test {
protected:
    // The expected texts are in US English, such as "Mar 1, 2026" and "$18.40", so the locale is
    // forced over whatever the machine has set.
    void SetUp() override { ::setenv("LC_ALL", "en_US.UTF-8", 1); }
    // The default time zone is shared by the whole process, so it goes back to UTC after each test
    // and one that changes it can't affect the next. adoptDefault takes ownership of the zone, so
    // nothing is deleted here.
    void TearDown() override { icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC")); }
};

TEST_F(PayoutRules, BranchAndNotice) {
    using B = PayoutsPresenter::Branch;
    // A true first argument wins: content stays on the page even when the second is true as well.
    // The second only decides between failure and skeleton when the first is false.
    EXPECT_EQ(PayoutsPresenter::branch(true, true), B::content);
    EXPECT_EQ(PayoutsPresenter::branch(false, true), B::failed);
    EXPECT_EQ(PayoutsPresenter::branch(false, false), B::skeleton);
    // The notice goes with that first branch: with true the error is reported beside the content,
    // with false there is no notice.
    EXPECT_EQ(PayoutsPresenter::notice(true, QStringLiteral("Offline.")).value_or(QString()).toStdString(),
              "Couldn't refresh: Offline.");
    EXPECT_EQ(PayoutsPresenter::notice(false, QStringLiteral("Offline.")), nullopt);
}

TEST_F(PayoutRules, ProgressTowardsTheThreshold) {
    struct Case {
        int64_t redeemable, threshold;
        bool reached;
        double fraction;
    };
    // The fraction is the balance over the threshold, 1840 / 2500 = 0.736, and isn't capped at 1.
    // Thresholds of 0 and -5 both turn 150 into 150.0, which fits a divisor of at least 1. So 0 of
    // 0 counts as reached while its fraction is 0.0.
    const Case cases[] = {
        {1840, 2500, false, 0.736}, {2500, 2500, true, 1.0}, {2499, 2500, false, 0.9996},
        {0, 0, true, 0.0},          {150, 0, true, 150.0},   {150, -5, true, 150.0},
    };
    for (const auto& c : cases) {
        const auto p = overview(c.redeemable, c.threshold);
        // Both functions run on the same row because they can differ: reached is exact in cents,
        // so 2499 of 2500 fails even at 0.9996.
        EXPECT_EQ(PayoutsPresenter::reached(p), c.reached) << c.redeemable << "/" << c.threshold;
        EXPECT_DOUBLE_EQ(PayoutsPresenter::fraction(p), c.fraction) << c.redeemable << "/" << c.threshold;
    }
}

TEST_F(PayoutRules, RedeemButton) {
    auto p = overview(1840, 2500);
    p.can_redeem = true;
    auto button = PayoutsPresenter::redeemButton(p, false);
    EXPECT_EQ(button.label.toStdString(), "Redeem");
    EXPECT_EQ(button.symbol.toStdString(), "giftcard");
    EXPECT_TRUE(button.enabled);

    // An amount waiting for a retry changes the label alone; whether the button is enabled still
    // comes from can_redeem.
    p.retry_cents = 500;
    EXPECT_EQ(PayoutsPresenter::redeemButton(p, false).label.toStdString(), "Retry payout");

    // The retry amount is still set here, so this also shows that the busy label replaces "Retry
    // payout", and that busy disables the button although can_redeem is true.
    button = PayoutsPresenter::redeemButton(p, true);
    EXPECT_EQ(button.label.toStdString(), "Redeeming…");
    EXPECT_TRUE(button.busy);
    EXPECT_FALSE(button.enabled);

    p.can_redeem = false;
    EXPECT_FALSE(PayoutsPresenter::redeemButton(p, false).enabled);
}

TEST_F(PayoutRules, NoteFirstMatchWins) {
    struct Case {
        bool test;
        int64_t retry;
        bool named;
        int64_t redeemable;
        const char* note;
    };
    // Rows near the top also meet later conditions, which is what proves the order. The second has
    // a retry, no name and a balance of 9999, yet the retry note is shown. The last two differ by
    // one cent: 2500 reaches the threshold, 2499 leaves 2500 - 2499 = 1, or $0.01.
    const Case cases[] = {
        {true, 500, false, 9999, "Payouts are turned off for this test account."},
        {false, 500, false, 9999, "A payout of $5.00 wasn't confirmed. Retrying is safe and won't pay twice."},
        {false, 0, false, 9999, "Add the name for your gift card below, then you can redeem."},
        {false, 0, true, 2500, "You've reached your $25 threshold. Redeem whenever you like."},
        {false, 0, true, 2499, "$0.01 more to reach your $25 threshold."},
    };
    for (const auto& c : cases) {
        auto p = overview(c.redeemable, 2500);
        p.test_account = c.test;
        p.retry_cents = c.retry;
        // overview() fills in a name, so an unnamed case has to clear it. No value at all is what
        // counts as missing.
        if (!c.named) p.recipient_name.reset();
        EXPECT_EQ(PayoutsPresenter::redeemNote(p, PayoutsPresenter::reached(p), usd).toStdString(), c.note);
    }
    // An empty name counts as present.
    auto p = overview(100, 2500);
    p.recipient_name = "";
    // Whether the threshold is reached is passed in, not worked out by the note. Here 2500 - 100 =
    // 2400 gives $24.00, while the whole-dollar threshold drops its cents.
    EXPECT_EQ(PayoutsPresenter::redeemNote(p, false, usd).toStdString(), "$24.00 more to reach your $25 threshold.");
    // A threshold of 0 is reached; the threshold stays in dollars in any currency.
    p = overview(0, 0);
    EXPECT_EQ(PayoutsPresenter::redeemNote(p, true, euro).toStdString(),
              "You've reached your $0 threshold. Redeem whenever you like.");
    // 2550 - 1000 = 1550 is the part that gets converted. The threshold isn't a whole number of
    // dollars, so it keeps its cents as $25.50.
    p = overview(1000, 2550);
    EXPECT_EQ(PayoutsPresenter::redeemNote(p, false, euro).toStdString(),
              euro.format(1550) + " more to reach your $25.50 threshold.");
}

TEST_F(PayoutRules, AbsurdFiguresDoNotOverflow) {
    // The gap between these two limits is 2^64 - 1, which doesn't fit in int64_t, and signed
    // overflow is undefined in C++. The note has to stop at the largest int64_t instead.
    auto p = overview(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    const QString note = PayoutsPresenter::redeemNote(p, PayoutsPresenter::reached(p), usd);
    EXPECT_TRUE(note.startsWith(QString::fromStdString(usd.format(std::numeric_limits<int64_t>::max()))))
        << note.toStdString();
}

TEST_F(PayoutRules, BadgesOnlyForPositiveAmounts) {
    auto p = overview(0, 2500);
    // Zero and a negative amount both have to give no badge, so one field tries each.
    p.referral_credit_cents = 0;
    p.owed_cents = -5;
    EXPECT_TRUE(PayoutsPresenter::badges(p, usd).empty());

    p.owed_cents = 300;
    auto badges = PayoutsPresenter::badges(p, usd);
    // ASSERT ends the test here when the size is wrong, before badges[0] is read from an empty
    // list.
    ASSERT_EQ(badges.size(), 1u);
    EXPECT_EQ(badges[0].text.toStdString(), "$3.00 taken back after review");
    EXPECT_EQ(badges[0].symbol.toStdString(), "arrow.uturn.backward");
    EXPECT_EQ(badges[0].foreground, Brand::warn);

    // The referral badge takes first place although the owed amount was set earlier: the order is
    // fixed, not the order of assignment.
    p.referral_credit_cents = 1000;
    badges = PayoutsPresenter::badges(p, usd);
    ASSERT_EQ(badges.size(), 2u);
    EXPECT_EQ(badges[0].text.toStdString(), "Includes $10.00 in referral credit");
    EXPECT_EQ(badges[0].symbol.toStdString(), "person.2");
    EXPECT_EQ(badges[0].background, Brand::goodSoft);
}

TEST_F(PayoutRules, ExpiryLineReadsThreeForms) {
    // A time with or without fractional seconds is read, and otherwise a day at the start of the
    // text, which is why "2026-03-01 and later" works. The day must exist and have two-digit
    // parts, so "2026-02-30" and "2026-3-1" give no line.
    const std::pair<const char*, const char*> cases[] = {
        {"2026-03-01T09:30:00.250Z", "Your oldest earnings expire on Mar 1, 2026 if not redeemed."},
        {"2026-03-01T09:30:00Z", "Your oldest earnings expire on Mar 1, 2026 if not redeemed."},
        {"2026-03-01", "Your oldest earnings expire on Mar 1, 2026 if not redeemed."},
        {"2026-03-01 and later", "Your oldest earnings expire on Mar 1, 2026 if not redeemed."},
        {"soon", nullptr},
        {"", nullptr},
        {"2026-02-30", nullptr},
        {"2026/03/01", nullptr},
        {"2026-3-1", nullptr},
    };
    for (const auto& [text, line] : cases) {
        auto p = overview(0, 2500);
        p.nearest_deadline = text;
        const auto shown = PayoutsPresenter::expiryLine(p);
        // Presence is compared first and the text only when both sides have one, so a mismatch is
        // reported without reading an empty optional.
        EXPECT_EQ(shown.has_value(), line != nullptr) << text;
        if (line && shown) {
            EXPECT_EQ(shown->toStdString(), line);
        }
    }
    // A deadline that was never set gives no line either, just like the empty text in the table.
    EXPECT_EQ(PayoutsPresenter::expiryLine(overview(0, 2500)), nullopt);
}

TEST_F(PayoutRules, BareDayIsTheLocalDay) {
    // West of UTC, local midnight is already the next day in UTC; the day shown stays the same.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/Los_Angeles"));
    auto p = overview(0, 2500);
    p.nearest_deadline = "2026-03-01";
    EXPECT_EQ(PayoutsPresenter::expiryLine(p).value_or(QString()).toStdString(),
              "Your oldest earnings expire on Mar 1, 2026 if not redeemed.");
}

TEST_F(PayoutRules, ConfirmTitleNamesTheAmountToBeSent) {
    // With no overview there is no amount to name, so the title falls back to a general question.
    EXPECT_EQ(PayoutsPresenter::confirmTitle(nullopt, usd).toStdString(), "Redeem your balance?");
    auto p = overview(1840, 2500);
    EXPECT_EQ(PayoutsPresenter::confirmTitle(p, usd).toStdString(), "Redeem $18.40 as a gift card?");
    // A retry sends the earlier amount, so the title names $5.00 and not the $18.40 balance.
    p.retry_cents = 500;
    EXPECT_EQ(PayoutsPresenter::confirmTitle(p, usd).toStdString(), "Redeem $5.00 as a gift card?");
    // The amount is converted here, unlike the threshold in the redeem note.
    EXPECT_EQ(PayoutsPresenter::confirmTitle(p, euro).toStdString(), "Redeem " + euro.format(500) + " as a gift card?");
}

// ---- history ------------------------------------------------------------------

TEST_F(PayoutRules, HistoryAmounts) {
    struct Case {
        const char* currency;
        int64_t cents;
        const DisplayCurrency* display;
        std::string expected;
    };
    // Only the exact code "USD" goes through the display currency; "usd" doesn't. Other records
    // keep their own code and are never converted. Their cents become two padded decimals without
    // grouping: 123456 gives 1234.56, 5 gives 0.05 and -250 gives -2.50. An empty code still
    // leaves its space in front.
    const Case cases[] = {
        {"USD", 1840, &usd, "$18.40"},
        {"USD", 1840, &euro, euro.format(1840)},
        {"CAD", 1840, &euro, "CAD 18.40"},
        {"usd", 1840, &usd, "usd 18.40"},
        {"EUR", 123456, &usd, "EUR 1234.56"},
        {"EUR", 5, &usd, "EUR 0.05"},
        {"EUR", -250, &usd, "EUR -2.50"},
        {"", 100, &usd, " 1.00"},
    };
    for (const auto& c : cases) {
        PayoutOverview::Record r;
        r.currency = c.currency;
        r.amount_cents = c.cents;
        EXPECT_EQ(PayoutHistoryPresenter::amount(r, *c.display).toStdString(), c.expected) << c.currency << c.cents;
    }
}

TEST_F(PayoutRules, HistorySubtitleLeavesOutTimesThatDoNotRead) {
    struct Case {
        const char* created;
        std::optional<std::string> delivered;
        const char* expected;
    };
    // Each time is read separately and needs a clock time, so a bare day is left out here although
    // the expiry line accepts one. The separator appears only when both parts do, and a delivery
    // on its own keeps its small first letter.
    const Case cases[] = {
        {"2026-03-01T09:30:00.250Z", nullopt, "Requested Mar 1, 2026"},
        {"2026-03-01T09:30:00Z", "2026-03-04T10:00:00Z", "Requested Mar 1, 2026 · delivered Mar 4, 2026"},
        {"2026-03-01", "2026-03-04T10:00:00.5Z", "delivered Mar 4, 2026"},
        {"2026-03-01", "2026-03-04", ""},
        {"", nullopt, ""},
    };
    for (const auto& c : cases) {
        PayoutOverview::Record r;
        r.created_at = c.created;
        r.delivered_at = c.delivered;
        EXPECT_EQ(PayoutHistoryPresenter::subtitle(r).toStdString(), c.expected) << c.created;
    }
}

TEST_F(PayoutRules, HistoryBadgeTonesAndSymbol) {
    using Tone = SubmissionBadgeTone;
    // Words match by exact case, so "Green" falls back to the warning tone just like an unknown or
    // empty word.
    const std::pair<const char*, const Tone*> cases[] = {
        {"green", &Tone::green}, {"red", &Tone::red},       {"orange", &Tone::orange}, {"blue", &Tone::blue},
        {"purple", &Tone::purple}, {"sky", &Tone::sky},     {"Green", &Tone::warning}, {"yellow", &Tone::warning},
        {"", &Tone::warning},
    };
    for (const auto& [word, tone] : cases) EXPECT_EQ(PayoutHistoryPresenter::tone(word), *tone) << word;
    EXPECT_EQ(Tone::warning.foreground, Brand::warn);
    EXPECT_EQ(Tone::warning.background, Brand::warnSoft);

    PayoutOverview::Record r;
    // A new record counts as not in progress, and then there is no symbol.
    EXPECT_TRUE(PayoutHistoryPresenter::symbol(r).isEmpty());
    r.in_progress = true;
    EXPECT_EQ(PayoutHistoryPresenter::symbol(r).toStdString(), "clock");
}

// ---- details card -------------------------------------------------------------

TEST_F(PayoutRules, NameIsTrimmedOfSpacesAndTabsOnly) {
    struct Case {
        QString typed;
        const char* trimmed;
        bool saves;
    };
    // Spaces, tabs, no-break spaces and em spaces are trimmed, but a newline stays and counts.
    // Saving needs at least two characters as a reader sees them: "e" with a combining accent is
    // two code points but one character, while two emoji pass as two although each takes two
    // UTF-16 units.
    const Case cases[] = {
        {QStringLiteral("  A  "), "A", false},
        {QStringLiteral(" \tAl\t "), "Al", true},
        {QStringLiteral("\u00A0Al\u2003"), "Al", true},
        {QStringLiteral("\nA"), "\nA", true},
        {QStringLiteral("e\u0301"), "e\u0301", false},
        {QStringLiteral("\U0001F600\U0001F600"), "\U0001F600\U0001F600", true},
        {QString(), "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PayoutSettingsPresenter::trimmedName(c.typed).toStdString(), c.trimmed);
        EXPECT_EQ(PayoutSettingsPresenter::canSave(c.typed, false), c.saves) << c.typed.toStdString();
        // A true second argument blocks saving whatever the name is.
        EXPECT_FALSE(PayoutSettingsPresenter::canSave(c.typed, true));
    }
}

TEST_F(PayoutRules, EditorAndCancel) {
    // Without a stored name the editor is open regardless of the flag. An empty stored name counts
    // as present, the same rule the redeem note follows.
    EXPECT_TRUE(PayoutSettingsPresenter::editorShown(false, nullopt));
    EXPECT_TRUE(PayoutSettingsPresenter::editorShown(true, std::string("Ann")));
    EXPECT_FALSE(PayoutSettingsPresenter::editorShown(false, std::string("")));
    // Cancel needs a stored name to go back to, so the first-time editor has none.
    EXPECT_FALSE(PayoutSettingsPresenter::cancelShown(nullopt));
    EXPECT_TRUE(PayoutSettingsPresenter::cancelShown(std::string("")));
}

TEST_F(PayoutRules, ThresholdChipsAndNote) {
    // Whole dollars drop their cents and other amounts keep them, as in the threshold of the
    // redeem note.
    EXPECT_EQ(PayoutSettingsPresenter::chipTitle(2500).toStdString(), "$25");
    EXPECT_EQ(PayoutSettingsPresenter::chipTitle(5000).toStdString(), "$50");
    EXPECT_EQ(PayoutSettingsPresenter::chipTitle(10000).toStdString(), "$100");
    EXPECT_EQ(PayoutSettingsPresenter::chipTitle(2550).toStdString(), "$25.50");

    // The bracket is added only for a converted currency; in dollars it would repeat the
    // threshold.
    const auto p = overview(0, 2500);
    EXPECT_EQ(PayoutSettingsPresenter::thresholdNote(p, usd).toStdString(),
              "You can redeem once your balance reaches this amount.");
    EXPECT_EQ(PayoutSettingsPresenter::thresholdNote(p, euro).toStdString(),
              "You can redeem once your balance reaches this amount (about " + euro.format(2500) + " today).");
}

}  // namespace
}  // namespace vt
