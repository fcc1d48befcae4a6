#pragma once

#include "money/DisplayCurrency.h"
#include "service/PayoutOverview.h"

#include <QWidget>

namespace vt {

class Badge;
class BrandLabel;

// One payout of the history: amount, when it was requested and delivered,
// and the service's status badge with its explanation as help text.
class PayoutRow : public QWidget {
    Q_OBJECT
public:
    PayoutRow(const PayoutOverview::Record& record, const DisplayCurrency& display, QWidget* parent = nullptr);
    BrandLabel* amountLabel() const { return amount_; }
    BrandLabel* subtitleLabel() const { return subtitle_; }
    Badge* badge() const { return badge_; }

private:
    BrandLabel* amount_;
    BrandLabel* subtitle_;
    Badge* badge_;
};

}  // namespace vt
