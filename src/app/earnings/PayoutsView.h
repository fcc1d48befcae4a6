#pragma once

#include <QWidget>

namespace vt {

class AppModel;

// The page of the main window; built anew on every visit.
class PayoutsView : public QWidget {
    Q_OBJECT
public:
    explicit PayoutsView(AppModel& model, QWidget* parent = nullptr);

private:
    AppModel& model_;
};

}  // namespace vt
