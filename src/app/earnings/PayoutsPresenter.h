#pragma once

#include "money/DisplayCurrency.h"
#include "service/PayoutOverview.h"
#include "text/Instant.h"
#include "theme/BrandColor.h"

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace vt {

// The Payouts page's rules, without widgets: the branch, the redeem card and
// the confirmation's title.
namespace PayoutsPresenter {

enum class Branch { content, failed, skeleton };
Branch branch(bool hasOverview, bool hasError);
std::optional<QString> notice(bool hasOverview, const std::optional<QString>& error);

bool reached(const PayoutOverview& overview);
// redeemable / threshold, a threshold below 1 counting as 1; the bar clamps it.
double fraction(const PayoutOverview& overview);

struct RedeemButton {
    QString label;
    QString symbol;   // empty while busy (a spinner leads instead)
    bool busy = false;
    bool enabled = false;
};
RedeemButton redeemButton(const PayoutOverview& overview, bool redeeming);

QString redeemNote(const PayoutOverview& overview, bool reached, const DisplayCurrency& display);

struct Badge {
    QString text;
    QString symbol;
    BrandColor foreground{0x000000, 0x000000};
    BrandColor background{0x000000, 0x000000};
};
// Referral credit first, then the amount taken back; only positive amounts.
std::vector<Badge> badges(const PayoutOverview& overview, const DisplayCurrency& display);

// nearest_deadline as an internet date-time, else as a day that its first ten
// characters name ("yyyy-MM-dd", local midnight).
std::optional<Instant> readDeadline(std::string_view text);
std::optional<QString> expiryLine(const PayoutOverview& overview);

QString confirmTitle(const std::optional<PayoutOverview>& overview, const DisplayCurrency& display);

}  // namespace PayoutsPresenter

}  // namespace vt
