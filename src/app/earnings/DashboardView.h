#pragma once

#include "earnings/EarningsPage.h"
#include "model/ReadySummary.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

namespace vt {

class AppModel;
class BrandLabel;
class DashboardSummary;

// The dashboard: balance and progress to the payout threshold, three figure
// tiles, offers to accept and the latest submissions. Built anew on every
// visit; its one view state is whether its own Refresh is running. Model
// changes update the figures in place.
class DashboardView : public EarningsPage {
    Q_OBJECT
public:
    explicit DashboardView(AppModel& model, QWidget* parent = nullptr);
    ~DashboardView() override;

    BrandLabel* footerNote() const { return footerNote_; }
    // The figures, while they are shown.
    DashboardSummary* summary() const;

private:
    void present() override;
    void presentContent();
    QWidget* buildSkeleton();
    QWidget* buildFailed(const QString& message);

    ReadySummary shownReady_;
    BrandLabel* footerNote_;
    // The content block shown now is one of these.
    QPointer<DashboardSummary> summary_;
    QPointer<QWidget> skeleton_;
    QPointer<QWidget> failed_;
    QString failedMessage_;
};

}  // namespace vt
