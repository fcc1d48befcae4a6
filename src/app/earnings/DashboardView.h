#pragma once

#include "earnings/EarningsPage.h"
#include "model/ReadySummary.h"
#include "money/DisplayCurrency.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>

namespace vt {

class AmountLabel;
class AppModel;
class BrandLabel;

// The dashboard: balance and progress to the payout threshold, three figure
// tiles, offers to accept and the latest submissions. Built anew on every
// visit; its one view state is whether its own Refresh is running.
class DashboardView : public EarningsPage {
    Q_OBJECT
public:
    explicit DashboardView(AppModel& model, QWidget* parent = nullptr);
    ~DashboardView() override;

    // The Refresh button's action.
    QCoro::Task<> refresh();

    BrandLabel* footerNote() const { return footerNote_; }

private:
    void present() override;
    QWidget* buildContent();
    QWidget* buildFirstRun();
    QWidget* buildBalance();
    void countBalance(AmountLabel& label);
    QWidget* buildTiles();
    QWidget* buildOffers();
    QWidget* buildRecent();
    QWidget* buildSkeleton();
    QWidget* buildFailed();

    ReadySummary shownReady_;
    // The balance last shown and its currency: a new balance in the same
    // currency and rate counts up (or down) from it.
    std::optional<std::pair<int64_t, DisplayCurrency>> shownBalance_;
    BrandLabel* footerNote_;
};

}  // namespace vt
