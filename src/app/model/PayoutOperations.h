#pragma once

#include "model/AccountEpoch.h"
#include "model/AppModel.h"

#include <cstdint>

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

    // The toast of a threshold saved: "Payout threshold set to $50."
    static QString thresholdSaved(int64_t cents);

private:
    // Whether a load may still write: it is the newest and no sign-out came between.
    bool current(uint64_t load, uint64_t epoch) const;
    void beginSave();
    void endSave();

    AppModel& model_;
    AccountEpoch epoch_;
    uint64_t lastLoad_ = 0;
    int savesRunning_ = 0;
};

}  // namespace vt
