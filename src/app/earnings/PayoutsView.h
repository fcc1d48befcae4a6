#pragma once

#include "earnings/PayoutSettingsCard.h"

#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QTimer;
class QVBoxLayout;

namespace vt {

class AppModel;
class BrandButton;
class ErrorNotice;
class ScrollPage;

// The Payouts page: the redeem card and its confirmation, the payout details
// card and the payout history. Loads the payout overview each time it is
// shown; its one view state is whether the confirmation is open.
class PayoutsView : public QWidget {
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

    BrandButton* refreshButton() const { return refresh_; }
    BrandButton* redeemButton() const { return redeem_; }
    ErrorNotice* notice() const { return notice_; }
    QWidget* content() const { return content_; }
    PayoutSettingsCard* settingsCard() const { return settings_; }
    void presentNow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void schedulePresent();
    QWidget* buildContent();
    QWidget* buildRedeemCard();
    QWidget* buildHistory();
    QWidget* buildSkeleton();
    QWidget* buildFailed();
    void closeConfirmation();

    AppModel& model_;
    QTimer* presentTimer_;
    ScrollPage* page_;
    BrandButton* refresh_;
    ErrorNotice* notice_;
    QVBoxLayout* slot_;
    QWidget* content_ = nullptr;
    BrandButton* redeem_ = nullptr;
    QPointer<PayoutSettingsCard> settings_;
    QPointer<QMessageBox> confirm_;
};

}  // namespace vt
