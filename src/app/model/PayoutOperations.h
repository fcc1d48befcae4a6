#pragma once

#include "model/AppModel.h"

namespace vt {

// The payouts record, the name on the gift card, the threshold and redeeming.
class PayoutOperations {
public:
    explicit PayoutOperations(AppModel& model);
    ~PayoutOperations();
    PayoutOperations(const PayoutOperations&) = delete;
    PayoutOperations& operator=(const PayoutOperations&) = delete;

    QCoro::Task<> loadPayouts();
    QCoro::Task<bool> savePayoutName(QString name);
    QCoro::Task<> setPayoutThreshold(int64_t cents);
    QCoro::Task<> redeem();

private:
    AppModel& model_;
};

}  // namespace vt
