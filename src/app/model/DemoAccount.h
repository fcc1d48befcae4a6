#pragma once

#include "model/AppModel.h"

namespace vt {

// The built-in sample account of demo mode and its simulations.
class DemoAccount {
public:
    explicit DemoAccount(AppModel& model);
    ~DemoAccount();
    DemoAccount(const DemoAccount&) = delete;
    DemoAccount& operator=(const DemoAccount&) = delete;

    // The demo dashboard for the model's demo scenario.
    QCoro::Task<> loadDemoDashboard();

private:
    AppModel& model_;
};

}  // namespace vt
