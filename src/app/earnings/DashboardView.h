#pragma once

#include "text/Instant.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QTimer;
class QVBoxLayout;

namespace vt {

class AppModel;
class BrandButton;
class BrandLabel;
class ErrorNotice;
class ScrollPage;

// The dashboard: balance and progress to the payout threshold, three figure
// tiles, offers to accept and the latest submissions. Built anew on every
// visit; its one view state is whether its own Refresh is running.
class DashboardView : public QWidget {
    Q_OBJECT
public:
    explicit DashboardView(AppModel& model, QWidget* parent = nullptr);
    ~DashboardView() override;

    bool refreshing() const { return refreshing_; }
    // The Refresh button's action.
    QCoro::Task<> refresh();
    // The wall clock relative times are measured against (tests fix it).
    void setNow(std::function<Instant()> now);

    BrandButton* refreshButton() const { return refresh_; }
    ErrorNotice* notice() const { return notice_; }
    QWidget* content() const { return content_; }
    BrandLabel* footerNote() const { return footerNote_; }
    void presentNow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void schedulePresent();
    void setRefreshing(bool refreshing);
    QWidget* buildContent();
    QWidget* buildFirstRun();
    QWidget* buildBalance();
    QWidget* buildTiles();
    QWidget* buildOffers();
    QWidget* buildRecent();
    QWidget* buildSkeleton();
    QWidget* buildFailed();

    AppModel& model_;
    bool refreshing_ = false;
    std::function<Instant()> now_;
    QTimer* presentTimer_;
    ScrollPage* page_;
    BrandButton* refresh_;
    ErrorNotice* notice_;
    QVBoxLayout* slot_;
    QWidget* content_ = nullptr;
    BrandLabel* footerNote_;
};

}  // namespace vt
