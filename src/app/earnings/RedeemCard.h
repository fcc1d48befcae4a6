#pragma once

#include "money/DisplayCurrency.h"
#include "service/PayoutOverview.h"
#include "theme/Card.h"

#include <vector>

class QHBoxLayout;

namespace vt {

class AmountLabel;
class Badge;
class BrandButton;
class BrandLabel;
class PayoutBar;

// The Payouts page's redeem card: the balance that can be redeemed, the bar
// towards the threshold, the note, the badges, the expiry line and the
// Redeem button. Built once and updated in place, so that a reload (after a
// threshold change, say) changes texts, not widgets: a rebuilt card floods
// a screen reader, which then drops what is said next.
class RedeemCard : public Card {
    Q_OBJECT
public:
    explicit RedeemCard(QWidget* parent = nullptr);

    void present(const PayoutOverview& overview, const DisplayCurrency& display, bool redeeming);

    BrandButton* redeemButton() const { return redeem_; }

private:
    void presentButton(const PayoutOverview& overview, bool redeeming);
    void presentBadges(const PayoutOverview& overview, const DisplayCurrency& display);

    AmountLabel* balance_;
    AmountLabel* balanceUSD_;
    BrandButton* redeem_;
    PayoutBar* bar_;
    BrandLabel* note_;
    QWidget* badgeRow_;
    QHBoxLayout* badges_;
    std::vector<Badge*> badgeList_;
    QWidget* expiry_;
    BrandLabel* expiryText_;
};

}  // namespace vt
