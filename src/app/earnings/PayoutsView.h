#pragma once

#include "earnings/EarningsPage.h"
#include "earnings/PayoutSettingsCard.h"
#include "earnings/PayoutsPresenter.h"
#include "money/DisplayCurrency.h"
#include "service/PayoutOverview.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <optional>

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
    // What the content block is built from. A presentation that finds it
    // unchanged (a reload's start and end, a Refresh that brings the same
    // figures) leaves the block as it is: rebuilt, its hundreds of widgets
    // would flood a screen reader, which then drops what comes after, such
    // as the word that the Refresh ended.
    struct Shown {
        PayoutsPresenter::Branch branch = PayoutsPresenter::Branch::skeleton;
        std::optional<PayoutOverview> overview;
        std::optional<QString> error;  // only what the failed block shows
        DisplayCurrency display;
        bool redeeming = false;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    Shown shownNow() const;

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
    std::optional<Shown> shown_;
};

}  // namespace vt
