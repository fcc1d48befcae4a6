#pragma once

#include "model/SidebarItem.h"

#include "money/DisplayCurrency.h"
#include "service/Summary.h"

#include <QString>

#include <optional>

namespace vt {

// What the sidebar shows, computed from model values without widgets.
namespace SidebarPresenter {

// Dashboard: the number of offers when a summary is loaded and it is not
// zero. Sessions: the ready count when above zero. Others: none.
std::optional<int> badge(SidebarItem item, const std::optional<Summary>& summary, int readyCount);
// The full row shows the number in full; the compact cell caps it at "99+".
QString fullBadgeText(int count);
QString compactBadgeText(int count);

// The balance card's bar: balance over the larger of threshold and 1.
double balanceFraction(const Summary& summary);
// "<missing amount> more to your next payout", or "Ready to pay out".
QString balanceCaption(const Summary& summary, const DisplayCurrency& display);
QString balanceText(const Summary& summary, const DisplayCurrency& display);

}  // namespace SidebarPresenter

}  // namespace vt
