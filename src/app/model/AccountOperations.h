#pragma once

#include "model/AppModel.h"

namespace vt {

// Sign-in completion, demo sign-in, sign-out and the dashboard and account loads.
class AccountOperations {
public:
    explicit AccountOperations(AppModel& model);
    ~AccountOperations();
    AccountOperations(const AccountOperations&) = delete;
    AccountOperations& operator=(const AccountOperations&) = delete;

    QCoro::Task<> finishSignIn(PKCE pkce, QString callback);
    void demoSignIn();
    QCoro::Task<> signOut();
    QCoro::Task<> loadDashboard();
    QCoro::Task<> loadAccount();

private:
    AppModel& model_;
};

}  // namespace vt
