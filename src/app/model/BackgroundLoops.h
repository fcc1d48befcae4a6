#pragma once

#include "model/AppModel.h"

namespace vt {

// Start-up, the dashboard and update loops, the exchange rate and self-update.
class BackgroundLoops {
public:
    explicit BackgroundLoops(AppModel& model);
    ~BackgroundLoops();
    BackgroundLoops(const BackgroundLoops&) = delete;
    BackgroundLoops& operator=(const BackgroundLoops&) = delete;

    void start();
    QCoro::Task<> loadCurrency();
    QCoro::Task<> checkForUpdates(bool manual);
    QCoro::Task<> installUpdate();

private:
    AppModel& model_;
};

}  // namespace vt
