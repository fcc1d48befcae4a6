/*
 * Turns the loaded summary and the ready count into the numbers and texts a sidebar draws. The
 * functions keep no state, so the caller asks again whenever one of its values changes.
 */
#include "shell/SidebarPresenter.h"

#include "shell/SidebarStrings.h"

#include "earnings/EarningsMoney.h"

#include <algorithm>

namespace vt::SidebarPresenter {

std::optional<int> badge(SidebarItem item, const std::optional<Summary>& summary, int readyCount) {
    switch (item) {
    case SidebarItem::dashboard:
        if (summary && !summary->offers.empty()) return static_cast<int>(summary->offers.size());
        return std::nullopt;
    case SidebarItem::sessions:
        if (readyCount > 0) return readyCount;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

QString fullBadgeText(int count) {
    return QString::number(count);
}

QString compactBadgeText(int count) {
    return count >= 100 ? SidebarStrings::manyBadge : QString::number(count);
}

// The divisor is at least 1, so a threshold of zero cannot divide by zero. The result is not
// clamped: 1500 cents over a threshold of 1000 gives 1.5, and a negative balance gives a negative
// fraction.
double balanceFraction(const Summary& summary) {
    const auto divisor = std::max<int64_t>(summary.threshold_cents, 1);
    return static_cast<double>(summary.balance_cents) / static_cast<double>(divisor);
}

QString balanceCaption(const Summary& summary, const DisplayCurrency& display) {
    // Strictly below: a balance equal to the threshold already counts as ready.
    if (summary.balance_cents < summary.threshold_cents)
        return EarningsMoney::amount(display, EarningsMoney::shortfall(summary.threshold_cents, summary.balance_cents)) +
               SidebarStrings::moreToPayout;
    return SidebarStrings::readyToPayOut;
}

QString balanceText(const Summary& summary, const DisplayCurrency& display) {
    return QString::fromStdString(display.format(summary.balance_cents));
}

}  // namespace vt::SidebarPresenter
