#pragma once

#include "model/SidebarItem.h"
#include "money/DisplayCurrency.h"
#include "text/Instant.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace vt {

class AmountLabel;
class AppModel;
class Badge;
class BrandButton;
class BrandLabel;
class Card;
class ListFrame;
class PayoutBar;
class StatTile;

// The dashboard's figures once the summary has loaded: the first-run card,
// the balance with its progress to the payout threshold, three figure tiles,
// the offers to accept and the latest submissions. Built once and updated in
// place on every model change, so that focus and hover on its buttons, tiles
// and rows survive a new currency, a scan or an acceptance.
class DashboardSummary : public QWidget {
    Q_OBJECT
public:
    explicit DashboardSummary(AppModel& model, QWidget* parent = nullptr);

    // Shows what the model holds now (it has a summary); relative times against `now`.
    void present(Instant now);

    const std::array<StatTile*, 3>& tiles() const { return tiles_; }
    ListFrame* offerList() const { return offerList_; }
    ListFrame* recentList() const { return recentList_; }

private:
    QWidget* buildFirstRun();
    QWidget* buildBalance();
    QWidget* buildTiles();
    QWidget* buildOffers();
    QWidget* buildRecent();
    void presentFirstRun();
    void presentBalance();
    void countBalance();
    void presentTiles();
    void presentOffers();
    void presentRecent(Instant now);

    AppModel& model_;

    QWidget* firstRun_;
    BrandLabel* firstRunMessage_;
    BrandButton* firstRunButton_;
    SidebarItem firstRunTarget_ = SidebarItem::sessions;

    AmountLabel* balance_;
    AmountLabel* balanceUSD_;
    // The balance last shown and its currency: a new balance in the same
    // currency and rate counts up (or down) from it.
    std::optional<std::pair<int64_t, DisplayCurrency>> shownBalance_;
    BrandButton* payoutsButton_;
    PayoutBar* bar_;
    BrandLabel* balanceNote_;

    std::array<StatTile*, 3> tiles_{};
    std::array<SidebarItem, 3> tileTargets_{};

    Badge* offerCount_;
    Card* noOffers_;
    ListFrame* offerList_;

    QWidget* recent_;
    ListFrame* recentList_;
};

}  // namespace vt
