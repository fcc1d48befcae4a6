#pragma once

#include "earnings/EarningsPage.h"
#include "earnings/PayoutSettingsCard.h"

#include <QMessageBox>
#include <QPointer>

namespace vt {

class AppModel;
class BrandButton;

// The Payouts page: the redeem card and its confirmation, the payout details
// card and the payout history. Loads the payout overview each time it is
// shown; its one view state is whether the confirmation is open.
class PayoutsView : public EarningsPage {
    Q_OBJECT
public:
    explicit PayoutsView(AppModel& model, QWidget* parent = nullptr);
    ~PayoutsView() override;

    // The redeem button's action: opens the confirmation.
    void askToRedeem();
    bool confirming() const { return confirm_ != nullptr; }
    QMessageBox* confirmation() const { return confirm_; }
    // The confirmation's "Redeem": closes it and redeems.
    void confirmRedeem();
    void cancelRedeem();

    BrandButton* redeemButton() const { return redeem_; }
    PayoutSettingsCard* settingsCard() const { return settings_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void present() override;
    QWidget* buildContent();
    QWidget* buildRedeemCard();
    QWidget* buildHistory();
    QWidget* buildSkeleton();
    QWidget* buildFailed();
    void closeConfirmation();

    BrandButton* redeem_ = nullptr;
    QPointer<PayoutSettingsCard> settings_;
    QPointer<QMessageBox> confirm_;
};

}  // namespace vt
