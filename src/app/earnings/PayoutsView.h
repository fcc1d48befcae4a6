#pragma once

#include "earnings/EarningsPage.h"
#include "earnings/PayoutSettingsCard.h"
#include "earnings/RedeemCard.h"
#include "money/DisplayCurrency.h"
#include "service/PayoutOverview.h"

#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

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

    // Parts of the loaded overview's block, while it is shown.
    BrandButton* redeemButton() const;
    PayoutSettingsCard* settingsCard() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void present() override;
    // The loaded overview: its block is kept while it stays shown and
    // updated in place, so that the focus stays where it is (on a threshold
    // chip, say) and a screen reader hears only what changed; rebuilt, its
    // hundreds of widgets would flood it, and it would drop what is said
    // next, such as the toast of a saved change or the end of a Refresh.
    void presentOverview(const PayoutOverview& overview);
    QWidget* buildOverview(const PayoutOverview& overview);
    void presentHistory(const PayoutOverview& overview);
    QWidget* buildHistory(const PayoutOverview& overview);
    QWidget* buildSkeleton();
    QWidget* buildFailed(const QString& message);
    void closeConfirmation();

    // The content block shown now is one of these.
    QPointer<QWidget> overview_;
    QPointer<QWidget> skeleton_;
    QPointer<QWidget> failed_;
    QString failedMessage_;
    // Parts of the overview's block.
    QPointer<RedeemCard> redeemCard_;
    QPointer<PayoutSettingsCard> settings_;
    QPointer<QWidget> history_;
    // What the history's rows show.
    QStringList historyShown_;
    QPointer<QMessageBox> confirm_;
};

}  // namespace vt
