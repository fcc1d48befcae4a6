#pragma once

#include <QWidget>

namespace vt {

class AppModel;

// The page of the main window; built anew on every visit.
class DashboardView : public QWidget {
    Q_OBJECT
public:
    explicit DashboardView(AppModel& model, QWidget* parent = nullptr);

private:
    AppModel& model_;
};

}  // namespace vt
