// The dashboard's branch, first-run card, balance card, tiles, offers and footer.
#include "earnings/DashboardPresenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace vt {
namespace {

using P = DashboardPresenter::Branch;
using std::nullopt;

// Expected euro strings are built with euro.format rather than written out, so the tests do not
// depend on how de_DE places separators and symbols. Dollar strings are spelled out literally.
const DisplayCurrency euro{"EUR", 0.5, "de_DE"};
const DisplayCurrency usd = DisplayCurrency::usd();

// Only these four fields are set. Tests that need in_review_cents or offers assign them on the
// returned value, and paid and reviewCount default to zero so that a short call describes an
// account with no payouts and nothing in review.
Summary summaryOf(int64_t balance, int64_t threshold, int64_t paid = 0, int64_t reviewCount = 0) {
    Summary s;
    s.balance_cents = balance;
    s.threshold_cents = threshold;
    s.paid_cents = paid;
    s.in_review_count = reviewCount;
    return s;
}

class DashboardRules : public ::testing::Test {
protected:
    // Runs before each test. The final 1 replaces a value inherited from the shell, and nothing
    // restores the old one, so the setting stays for the rest of the process.
    void SetUp() override { ::setenv("LC_ALL", "en_US.UTF-8", 1); }
};

TEST_F(DashboardRules, BranchAndNotice) {
    // The first flag decides alone: when it is true the second is ignored. Only without content
    // does the second choose between skeleton and failed.
    EXPECT_EQ(DashboardPresenter::branch(true, true), P::content);
    EXPECT_EQ(DashboardPresenter::branch(true, false), P::content);
    EXPECT_EQ(DashboardPresenter::branch(false, true), P::skeleton);
    EXPECT_EQ(DashboardPresenter::branch(false, false), P::failed);

    const std::optional<QString> error = QStringLiteral("You're offline.");
    // A notice needs both the flag and an error text; the two checks below remove one at a time
    // and expect nothing.
    EXPECT_EQ(DashboardPresenter::notice(true, error).value_or(QString()).toStdString(),
              "Couldn't refresh: You're offline.");
    EXPECT_EQ(DashboardPresenter::notice(false, error), nullopt);
    EXPECT_EQ(DashboardPresenter::notice(true, nullopt), nullopt);

    EXPECT_EQ(DashboardPresenter::failedMessage(error).toStdString(),
              "You're offline. Your sessions on this computer are still here to review.");
    // Signed-out and update-required failures leave no text: the reassurance alone.
    EXPECT_EQ(DashboardPresenter::failedMessage(nullopt).toStdString(),
              " Your sessions on this computer are still here to review.");
}

TEST_F(DashboardRules, FirstRunOnlyWhenNothingHappenedYet) {
    Summary fresh = summaryOf(0, 2500);
    fresh.in_review_cents = 500;  // plays no part
    // This is the one passing case. Each check after it changes a single input (the flag, one cent
    // of balance, one cent paid, one session in review, one offer), so a failure points at the
    // condition that broke.
    EXPECT_TRUE(DashboardPresenter::showsFirstRun(fresh, true));
    EXPECT_FALSE(DashboardPresenter::showsFirstRun(fresh, false));
    EXPECT_FALSE(DashboardPresenter::showsFirstRun(summaryOf(1, 2500), true));
    EXPECT_FALSE(DashboardPresenter::showsFirstRun(summaryOf(0, 2500, 1), true));
    EXPECT_FALSE(DashboardPresenter::showsFirstRun(summaryOf(0, 2500, 0, 1), true));
    Summary offered = fresh;
    // A default-constructed offer is enough, because its presence counts and not its amount.
    offered.offers.push_back({});
    EXPECT_FALSE(DashboardPresenter::showsFirstRun(offered, true));
}

TEST_F(DashboardRules, FirstRunTextsFollowTheReadyCount) {
    struct Case {
        int64_t count;
        const char* message;
        const char* button;
        SidebarItem target;
    };
    // The counts cover none, singular and plural. Button and target change between 0 and 1, while
    // the wording changes again between 1 and 12.
    const Case cases[] = {
        {0,
         "Vellumtide looks for Codex, Claude Code and Cursor sessions on this computer. When it finds eligible "
         "ones, they show under Sessions.",
         "Open Sources", SidebarItem::sources},
        {1, "Vellumtide found 1 eligible session on this computer. Choose the ones to send; a reviewer prices each one.",
         "Review sessions", SidebarItem::sessions},
        {12,
         "Vellumtide found 12 eligible sessions on this computer. Choose the ones to send; a reviewer prices each "
         "one.",
         "Review sessions", SidebarItem::sessions},
    };
    for (const auto& c : cases) {
        const auto card = DashboardPresenter::firstRun(c.count);
        EXPECT_EQ(card.message.toStdString(), c.message);
        EXPECT_EQ(card.button.toStdString(), c.button);
        EXPECT_EQ(card.target, c.target);
    }
}

TEST_F(DashboardRules, BalanceCard) {
    struct Case {
        int64_t balance;
        int64_t threshold;
        bool reached;
        // Balance divided by threshold, not capped at 1: 1840 / 2500 = 0.736 and 3000 / 2500 =
        // 1.2.
        double fraction;
        const char* button;
        const char* note;
    };
    // The threshold counts as reached when the balance equals it, hence the 2500/2500 row. Below
    // it the note gives the difference: 2500 - 1840 = 660 cents, shown as $6.60.
    const Case cases[] = {
        {1840, 2500, false, 0.736, "Payouts", "$6.60 more to your next payout (at $25.00)"},
        {2500, 2500, true, 1.0, "Get paid",
         "You've reached the payout threshold. Your balance is ready to pay out."},
        {3000, 2500, true, 1.2, "Get paid",
         "You've reached the payout threshold. Your balance is ready to pay out."},
        // A threshold of 0: the fraction is the balance itself, clamped by the bar.
        {0, 0, true, 0.0, "Get paid", "You've reached the payout threshold. Your balance is ready to pay out."},
        {150, 0, true, 150.0, "Get paid", "You've reached the payout threshold. Your balance is ready to pay out."},
    };
    for (const auto& c : cases) {
        const auto card = DashboardPresenter::balance(summaryOf(c.balance, c.threshold), usd);
        EXPECT_EQ(card.reached, c.reached) << c.balance;
        EXPECT_DOUBLE_EQ(card.fraction, c.fraction) << c.balance;
        EXPECT_EQ(card.button.toStdString(), c.button);
        // The button is primary exactly when the threshold is reached, so the table has no column
        // for it.
        EXPECT_EQ(card.primary, c.reached);
        EXPECT_EQ(card.note.toStdString(), c.note);
        // The extra dollar line is absent because the card is already in dollars.
        EXPECT_EQ(card.usd, nullopt);
    }
}

TEST_F(DashboardRules, AbsurdFiguresDoNotOverflow) {
    constexpr auto low = std::numeric_limits<int64_t>::min();
    constexpr auto high = std::numeric_limits<int64_t>::max();
    // Subtracting the lowest int64_t from the highest does not fit in int64_t, and signed overflow
    // is undefined behaviour. The remaining amount must stop at the highest value, which is what
    // the note is expected to start with.
    const auto card = DashboardPresenter::balance(summaryOf(low, high), usd);
    EXPECT_FALSE(card.reached);
    EXPECT_TRUE(card.note.startsWith(QString::fromStdString(usd.format(high)))) << card.note.toStdString();
}

TEST_F(DashboardRules, BalanceOutsideDollarsAddsTheDollarLine) {
    // The euro formatter is given the same US cent figures as the dollar one; 660 below is 2500 -
    // 1840.
    const auto card = DashboardPresenter::balance(summaryOf(1840, 2500), euro);
    EXPECT_EQ(card.amount.toStdString(), euro.format(1840));
    EXPECT_EQ(card.usd.value_or(QString()).toStdString(), "$18.40");
    // The threshold in the note is in the display currency.
    EXPECT_EQ(card.note.toStdString(),
              euro.format(660) + " more to your next payout (at " + euro.format(2500) + ")");
}

TEST_F(DashboardRules, Tiles) {
    Summary s = summaryOf(0, 2500, 4200, 1);
    s.in_review_cents = 990;
    // Order matters, since the tiles are read by index: paid, in review, ready to send. The empty
    // braces stand for a ready summary with no sessions.
    auto tiles = DashboardPresenter::tiles(s, {}, false, usd);
    EXPECT_EQ(tiles[0].title.toStdString(), "Paid so far");
    EXPECT_EQ(tiles[0].value.toStdString(), "$42.00");
    EXPECT_EQ(tiles[0].note.toStdString(), "All time");
    EXPECT_EQ(tiles[0].target, SidebarItem::submissions);
    EXPECT_EQ(tiles[1].value.toStdString(), "$9.90");
    EXPECT_EQ(tiles[1].note.toStdString(), "1 session");
    EXPECT_EQ(tiles[1].target, SidebarItem::submissions);
    EXPECT_EQ(tiles[2].target, SidebarItem::sessions);

    // The cents stay at 990, so this shows that the note follows the count alone, and that zero
    // takes the plural.
    s.in_review_count = 0;
    EXPECT_EQ(DashboardPresenter::tiles(s, {}, false, usd)[1].note.toStdString(), "0 sessions");

    struct Case {
        ReadySummary ready;
        bool scanning;
        const char* value;
        const char* note;
        bool emphasised;
    };
    // The ellipsis appears only while scanning with nothing found; once there are 3 sessions the
    // number shows even during a scan. The other two figures are the low and high estimate in
    // cents: 300 and 900 give a range, while equal ends such as 500 and 500 collapse to one
    // amount.
    const Case cases[] = {
        {{0, 0, 0}, true, "…", "No eligible sessions", false},
        {{0, 0, 0}, false, "0", "No eligible sessions", false},
        {{3, 300, 900}, true, "3", "about $3.00 – $9.00", true},
        {{2, 500, 500}, false, "2", "about $5.00", true},
    };
    for (const auto& c : cases) {
        const auto tile = DashboardPresenter::tiles(s, c.ready, c.scanning, usd)[2];
        EXPECT_EQ(tile.value.toStdString(), c.value);
        EXPECT_EQ(tile.note.toStdString(), c.note);
        EXPECT_EQ(tile.emphasised, c.emphasised) << c.value;
    }
}

TEST_F(DashboardRules, FooterNoteOnlyOutsideDollars) {
    EXPECT_EQ(DashboardPresenter::footerNote(usd), nullopt);
    // Only the opening words are pinned. A missing note becomes an empty string and fails the
    // check instead of throwing.
    EXPECT_TRUE(DashboardPresenter::footerNote(euro).value_or(QString()).startsWith(QStringLiteral("Amounts are")));
}

TEST_F(DashboardRules, OffersAndRecentRows) {
    Summary s;
    EXPECT_EQ(DashboardPresenter::offerCount(s), nullopt);
    // With no offers there is no count at all, rather than "0".
    s.offers.resize(12);
    EXPECT_EQ(DashboardPresenter::offerCount(s).value_or(QString()).toStdString(), "12");

    std::vector<Submission> rows(10);
    // Each id equals its position, so the ids reveal which rows were kept and in what order.
    for (int i = 0; i < 10; ++i) rows[static_cast<std::size_t>(i)].id = std::to_string(i);
    const auto first = DashboardPresenter::recent(rows);
    // ASSERT stops the test here, because first[3] would be out of range on a shorter result.
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[3].id, "3");
    // Fewer rows than the limit of four come back in full, without padding.
    rows.resize(3);
    EXPECT_EQ(DashboardPresenter::recent(rows).size(), 3u);
    EXPECT_TRUE(DashboardPresenter::recent({}).empty());
}

TEST_F(DashboardRules, OfferRowValues) {
    using C = DashboardPresenter::Offer::Control;
    Summary::Offer offer;
    offer.trajectory_id = "t1";
    offer.offered_cents = 900;

    // No payout is set yet, so the amount falls back to offered_cents.
    auto row = DashboardPresenter::offer(offer, usd, {});
    EXPECT_EQ(row.amount.toStdString(), "$9.00");
    EXPECT_EQ(row.deadline, nullopt);
    EXPECT_EQ(row.control, C::accept);

    // A payout of zero still replaces the offered 900: what matters is whether it is set, not
    // whether it is nonzero.
    offer.payout_cents = 0;
    EXPECT_EQ(DashboardPresenter::offer(offer, usd, {}).amount.toStdString(), "$0.00");
    offer.payout_cents = 1200;
    EXPECT_EQ(DashboardPresenter::offer(offer, usd, {}).amount.toStdString(), "$12.00");

    // A null second member means no deadline line is expected. Timestamps parse with or without
    // fractional seconds, while a bare date or empty text gives none.
    const std::pair<const char*, const char*> deadlines[] = {
        {"2026-01-05T15:04:05.250Z", "Respond by Jan 5, 2026"},
        {"2026-01-05T15:04:05Z", "Respond by Jan 5, 2026"},
        {"2026-01-05", nullptr},
        {"", nullptr},
    };
    for (const auto& [text, line] : deadlines) {
        offer.respond_by = text;
        const auto deadline = DashboardPresenter::offer(offer, usd, {}).deadline;
        EXPECT_EQ(deadline.has_value(), line != nullptr) << text;
        if (line) {
            EXPECT_EQ(deadline->toStdString(), line);
        }
    }

    offer.on_hold = false;
    // The last argument holds the ids of offers being accepted. An id belonging to another offer,
    // t2, leaves this row's control unchanged.
    EXPECT_EQ(DashboardPresenter::offer(offer, usd, {"t2"}).control, C::accept);
    EXPECT_EQ(DashboardPresenter::offer(offer, usd, {"t1"}).control, C::accepting);
    offer.on_hold = true;
    // A hold outranks an acceptance in progress: t1 is still in the set, yet the row shows onHold.
    EXPECT_EQ(DashboardPresenter::offer(offer, usd, {"t1"}).control, C::onHold);
}

}  // namespace
}  // namespace vt
