/*
 * Works out the dashboard's texts, figures and choices from the summary, the ready sessions and
 * the display currency, keeping nothing between calls. branch() settles whether there is a summary
 * to show; the functions that take a Summary rely on having one. Money is formatted in the display
 * currency by amount(), whereas plain numbers go through count().
 */
#include "earnings/DashboardPresenter.h"

#include "earnings/DashboardStrings.h"
#include "earnings/EarningsMoney.h"
#include "model/DateText.h"

#include <algorithm>

namespace vt::DashboardPresenter {

namespace T = DashboardStrings;

namespace {

using EarningsMoney::amount;
using EarningsMoney::shortfall;

QString count(int64_t n) {
    return QString::number(n);
}

}  // namespace

Branch branch(bool hasSummary, bool dashboardLoading) {
    // Existing figures win over loading, so a refresh leaves them on screen; the skeleton shows
    // only while there are none.
    if (hasSummary) return Branch::content;
    return dashboardLoading ? Branch::skeleton : Branch::failed;
}

std::optional<QString> notice(bool hasSummary, const std::optional<QString>& error) {
    // Without figures there is nothing to put a notice above, and the error belongs in
    // failedMessage instead.
    if (!hasSummary || !error) return std::nullopt;
    return T::couldNotRefresh + *error;
}

QString failedMessage(const std::optional<QString>& error) {
    return error.value_or(QString()) + T::failedTail;
}

bool showsFirstRun(const Summary& summary, bool submissionsEmpty) {
    // All five tests have to hold: a single offer or one paid cent is enough to rule out the
    // first-run card.
    return summary.balance_cents == 0 && summary.paid_cents == 0 && summary.in_review_count == 0 &&
           summary.offers.empty() && submissionsEmpty;
}

FirstRun firstRun(int64_t readyCount) {
    // With nothing ready the card leads to the sources; from 1 upwards it leads to the sessions,
    // with the singular noun for exactly 1.
    if (readyCount < 1) return {T::firstRunNone, T::openSources, SidebarItem::sources};
    const QString noun = readyCount == 1 ? T::eligibleSession : T::eligibleSessions;
    return {T::firstRunFoundLead + count(readyCount) + QLatin1Char(' ') + noun + T::firstRunFoundTail,
            T::reviewSessions, SidebarItem::sessions};
}

Balance balance(const Summary& summary, const DisplayCurrency& display) {
    Balance out;
    out.reached = summary.balance_cents >= summary.threshold_cents;
    // A balance of 1500 against a threshold of 2000 gives 0.75. A threshold of 0 can't be divided
    // by, so the balance in cents stands in: 0 stays 0, and 250 gives 250, a full bar once
    // clamped.
    out.fraction = summary.threshold_cents > 0
                       ? static_cast<double>(summary.balance_cents) / static_cast<double>(summary.threshold_cents)
                       : static_cast<double>(summary.balance_cents);
    out.amount = amount(display, summary.balance_cents);
    if (!display.isUSD()) out.usd = amount(DisplayCurrency::usd(), summary.balance_cents);
    out.button = out.reached ? T::getPaid : T::payouts;
    out.primary = out.reached;
    // Below the threshold the note gives the amount still missing first and the whole threshold
    // after it.
    out.note = out.reached ? T::reachedNote
                           : amount(display, shortfall(summary.threshold_cents, summary.balance_cents)) + T::restTail +
                                 amount(display, summary.threshold_cents) + T::restClose;
    return out;
}

std::array<Tile, 3> tiles(const Summary& summary, const ReadySummary& ready, bool scanning,
                          const DisplayCurrency& display) {
    Tile paid{T::paidSoFar, amount(display, summary.paid_cents), T::allTime, T::paidSymbol, false,
              SidebarItem::submissions};
    Tile review{T::inReview, amount(display, summary.in_review_cents),
                count(summary.in_review_count) + QLatin1Char(' ') +
                    (summary.in_review_count == 1 ? T::session : T::sessions),
                T::reviewSymbol, false, SidebarItem::submissions};
    Tile send{T::readyToSend, count(ready.count), T::noEligible, T::readySymbol, false, SidebarItem::sessions};
    // A running scan replaces the value only while the count is 0. From the first ready session
    // on, the count shows even during a scan, and the tile gains its price range and emphasis.
    if (scanning && ready.count == 0) {
        send.value = T::scanningValue;
    } else if (ready.count > 0) {
        send.note = T::about + QString::fromStdString(display.formatRange(ready.low, ready.high));
        send.emphasised = true;
    }
    return {paid, review, send};
}

std::optional<QString> footerNote(const DisplayCurrency& display) {
    if (auto note = display.approximateNote()) return QString::fromStdString(*note);
    return std::nullopt;
}

std::optional<QString> offerCount(const Summary& summary) {
    if (summary.offers.empty()) return std::nullopt;
    return count(static_cast<int64_t>(summary.offers.size()));
}

std::vector<Submission> recent(const std::vector<Submission>& submissions) {
    // The limit keeps the end iterator inside the vector: 9 submissions give 4, and 2 give both.
    const auto n = std::min<std::size_t>(4, submissions.size());
    return {submissions.begin(), submissions.begin() + static_cast<std::ptrdiff_t>(n)};
}

Offer offer(const Summary::Offer& offer, const DisplayCurrency& display, const std::set<std::string>& accepting) {
    Offer out;
    out.amount = amount(display, offer.payout_cents.value_or(offer.offered_cents));
    if (offer.respond_by) {
        // A date that can't be parsed leaves the deadline empty, and the offer is still shown.
        if (const auto when = DateText::parseInternet(*offer.respond_by))
            out.deadline = T::respondBy + DateText::mediumDate(*when);
    }
    // A hold is tested first, so it wins even if the offer is also being accepted. A missing
    // on_hold counts as no hold.
    if (offer.on_hold.value_or(false)) {
        out.control = Offer::Control::onHold;
    } else if (accepting.contains(offer.trajectory_id)) {
        out.control = Offer::Control::accepting;
    } else {
        out.control = Offer::Control::accept;
    }
    return out;
}

}  // namespace vt::DashboardPresenter
