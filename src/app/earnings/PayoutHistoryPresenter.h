#pragma once

#include "earnings/SubmissionBadgeTone.h"

#include "money/DisplayCurrency.h"
#include "service/PayoutOverview.h"

#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

namespace vt {

// One payout record of the history as its row shows it.
namespace PayoutHistoryPresenter {

// "USD" (exactly) in the display currency; any other currency as its code and
// the amount with two decimals, unconverted ("EUR 1234.56").
QString amount(const PayoutOverview::Record& record, const DisplayCurrency& display);
// "Requested <date> · delivered <date>"; a part whose time does not read is left out.
QString subtitle(const PayoutOverview::Record& record);
// The badge colours by colour word; an unknown word gives the warning colours.
SubmissionBadgeTone tone(std::string_view color);
// "clock" for a payout still in progress, else nothing.
QString symbol(const PayoutOverview::Record& record);
// What each row shows, all its texts in one: a reload that brings records
// shown alike (their times read to the same dates) leaves the rows alone.
QStringList shown(const std::vector<PayoutOverview::Record>& history, const DisplayCurrency& display);

}  // namespace PayoutHistoryPresenter

}  // namespace vt
