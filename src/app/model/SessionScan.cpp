#include "model/SessionScan.h"

namespace vt {

SessionScan::SessionScan(AppModel& model) : model_(model) {}

SessionScan::~SessionScan() = default;

void SessionScan::refresh() {}

QCoro::Task<> SessionScan::loadEstimates() {
    co_return;
}

void SessionScan::apply() {}

const std::map<std::string, ValueEstimate>& SessionScan::estimateCache() const {
    static const std::map<std::string, ValueEstimate> empty;
    return empty;
}

}  // namespace vt
