#include "model/DemoAccount.h"

namespace vt {

DemoAccount::DemoAccount(AppModel& model) : model_(model) {}

DemoAccount::~DemoAccount() = default;

QCoro::Task<> DemoAccount::loadDemoDashboard() {
    co_return;
}

}  // namespace vt
