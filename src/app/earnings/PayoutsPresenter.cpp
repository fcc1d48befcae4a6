/*
 * Turns a payout overview, plus the loading, error and redeeming states, into the texts and
 * choices of the Payouts page. Each function works from its arguments alone, so the page can
 * recompute them whenever a new overview arrives. A pending retry takes precedence over the
 * redeemable balance in the button, the note and the confirmation alike, and these three must keep
 * agreeing. Deadlines pass through a parser that yields nothing for unreadable text, and the
 * expiry line is then left out.
 */
#include "earnings/PayoutsPresenter.h"

#include "earnings/EarningsMoney.h"
#include "earnings/PayoutsStrings.h"
#include "model/DateText.h"
#include "theme/Brand.h"

#include "money/MoneyText.h"

#include <unicode/calendar.h>

#include <memory>

namespace vt::PayoutsPresenter {

namespace T = PayoutsStrings;

namespace {

using EarningsMoney::amount;
using EarningsMoney::shortfall;

QString dollars(int64_t cents) {
    return QString::fromStdString(MoneyText::dollars(cents));
}

// Reads exactly count ASCII digits, refusing signs and spaces. It does no bounds check, so the
// caller must first make sure the text is long enough; after a false return, value may hold a
// partial number.
bool digitsAt(std::string_view text, std::size_t from, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Local midnight of the day "yyyy-MM-dd" at the start of the text.
std::optional<Instant> readBareDay(std::string_view text) {
    // The length test comes first because it keeps the fixed positions below in range. Text after
    // the tenth character is ignored.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int year = 0, month = 0, day = 0;
    if (!digitsAt(text, 0, 4, year) || !digitsAt(text, 5, 2, month) || !digitsAt(text, 8, 2, day))
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // Impossible days must be refused here: a calendar is lenient by default and would roll
    // 2025-02-30 over to March 2.
    if (year < 1 || !date.ok()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    if (U_FAILURE(status) || !calendar) return std::nullopt;
    // A new calendar holds the current time, and set() leaves its milliseconds alone; without
    // clearing, the result would miss midnight by a fraction of a second.
    calendar->clear();
    // ICU counts months from 0, so March, read as 3, is passed as 2.
    calendar->set(year, month - 1, day, 0, 0, 0);
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return Instant{std::chrono::milliseconds{static_cast<int64_t>(millis)}};
}

}  // namespace

Branch branch(bool hasOverview, bool hasError) {
    // An overview already loaded wins over an error: a failed refresh keeps the content on screen,
    // and notice() reports the failure above it.
    if (hasOverview) return Branch::content;
    return hasError ? Branch::failed : Branch::skeleton;
}

std::optional<QString> notice(bool hasOverview, const std::optional<QString>& error) {
    if (!hasOverview || !error) return std::nullopt;
    return T::couldNotRefresh + *error;
}

bool reached(const PayoutOverview& overview) {
    return overview.redeemable_cents >= overview.threshold_cents;
}

double fraction(const PayoutOverview& overview) {
    // Keeps the divisor from being zero or negative: 500 redeemable cents against a threshold of 0
    // give 500.0. Both sides are converted before dividing, so 1250 of 2500 gives 0.5 rather than
    // 0.
    const int64_t scale = overview.threshold_cents < 1 ? 1 : overview.threshold_cents;
    return static_cast<double>(overview.redeemable_cents) / static_cast<double>(scale);
}

RedeemButton redeemButton(const PayoutOverview& overview, bool redeeming) {
    RedeemButton out;
    // Follows the overview's own can_redeem, not reached(), so the button may be disabled even
    // when the threshold is met.
    out.enabled = overview.can_redeem && !redeeming;
    if (redeeming) {
        out.label = T::redeeming;
        out.busy = true;
    } else {
        out.label = overview.retry_cents > 0 ? T::retryPayout : T::redeem;
        out.symbol = QStringLiteral("giftcard");
    }
    return out;
}

QString redeemNote(const PayoutOverview& overview, bool isReached, const DisplayCurrency& display) {
    // The first case that applies wins, so the order is the priority: a missing name is mentioned
    // before progress towards the threshold. The threshold is written in dollars, as on the chips,
    // while the other amounts go through the display currency.
    if (overview.test_account) return T::testAccountNote;
    if (overview.retry_cents > 0) return T::retryLead + amount(display, overview.retry_cents) + T::retryTail;
    if (!overview.recipient_name) return T::addNameNote;
    if (isReached) return T::reachedLead + dollars(overview.threshold_cents) + T::reachedTail;
    return amount(display, shortfall(overview.threshold_cents, overview.redeemable_cents)) + T::moreLead +
           dollars(overview.threshold_cents) + T::moreTail;
}

std::vector<Badge> badges(const PayoutOverview& overview, const DisplayCurrency& display) {
    std::vector<Badge> out;
    if (overview.referral_credit_cents > 0)
        out.push_back({T::referralLead + amount(display, overview.referral_credit_cents) + T::referralTail,
                       QStringLiteral("person.2"), Brand::good, Brand::goodSoft});
    if (overview.owed_cents > 0)
        out.push_back({amount(display, overview.owed_cents) + T::takenBackTail, QStringLiteral("arrow.uturn.backward"),
                       Brand::warn, Brand::warnSoft});
    return out;
}

std::optional<Instant> readDeadline(std::string_view text) {
    // The full form is tried first, because a date-time also begins with a valid day and would
    // lose its time if read as one.
    if (auto when = DateText::parseInternet(text)) return when;
    return readBareDay(text);
}

std::optional<QString> expiryLine(const PayoutOverview& overview) {
    if (!overview.nearest_deadline) return std::nullopt;
    const auto when = readDeadline(*overview.nearest_deadline);
    if (!when) return std::nullopt;
    return T::expiryLead + DateText::mediumDate(*when) + T::expiryTail;
}

QString confirmTitle(const std::optional<PayoutOverview>& overview, const DisplayCurrency& display) {
    if (!overview) return T::confirmPlain;
    // With 2500 cents to retry and 900 redeemable, the title asks about the 2500.
    const int64_t cents = overview->retry_cents > 0 ? overview->retry_cents : overview->redeemable_cents;
    return T::confirmLead + amount(display, cents) + T::confirmTail;
}

}  // namespace vt::PayoutsPresenter
