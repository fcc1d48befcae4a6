#pragma once

#include <QMetaObject>

#include <cstdint>

namespace vt {

class AppModel;

// Counts the sign-outs of one model. An operation notes the count before it
// waits and compares it afterwards: a reply that arrives after the user signed
// out (and maybe into another account) belongs to nobody and must not be shown.
class AccountEpoch {
public:
    explicit AccountEpoch(AppModel& model);
    ~AccountEpoch();
    AccountEpoch(const AccountEpoch&) = delete;
    AccountEpoch& operator=(const AccountEpoch&) = delete;

    uint64_t current() const { return signOuts_; }

private:
    uint64_t signOuts_ = 0;
    QMetaObject::Connection connection_;
};

}  // namespace vt
