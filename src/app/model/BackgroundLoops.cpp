#include "model/BackgroundLoops.h"

namespace vt {

BackgroundLoops::BackgroundLoops(AppModel& model) : model_(model) {}

BackgroundLoops::~BackgroundLoops() = default;

void BackgroundLoops::start() {}

QCoro::Task<> BackgroundLoops::loadCurrency() {
    co_return;
}

QCoro::Task<> BackgroundLoops::checkForUpdates(bool /*manual*/) {
    co_return;
}

QCoro::Task<> BackgroundLoops::installUpdate() {
    co_return;
}

}  // namespace vt
