#include "model/AccountOperations.h"

namespace vt {

AccountOperations::AccountOperations(AppModel& model) : model_(model) {}

AccountOperations::~AccountOperations() = default;

QCoro::Task<> AccountOperations::finishSignIn(PKCE /*pkce*/, QString /*callback*/) {
    co_return;
}

void AccountOperations::demoSignIn() {}

QCoro::Task<> AccountOperations::signOut() {
    co_return;
}

QCoro::Task<> AccountOperations::loadDashboard() {
    co_return;
}

QCoro::Task<> AccountOperations::loadAccount() {
    co_return;
}

}  // namespace vt
