#include "model/PayoutOperations.h"

namespace vt {

PayoutOperations::PayoutOperations(AppModel& model) : model_(model) {}

PayoutOperations::~PayoutOperations() = default;

QCoro::Task<> PayoutOperations::loadPayouts() {
    co_return;
}

QCoro::Task<bool> PayoutOperations::savePayoutName(QString /*name*/) {
    co_return false;
}

QCoro::Task<> PayoutOperations::setPayoutThreshold(int64_t /*cents*/) {
    co_return;
}

QCoro::Task<> PayoutOperations::redeem() {
    co_return;
}

}  // namespace vt
