#pragma once

#include "model/AppModel.h"

#include "service/TokenStore.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vt {

// Sign-in completion, demo sign-in, sign-out and the dashboard and account loads.
//
// Each operation notes a generation number when it starts; when it resumes
// after a wait and a newer one of its kind has started, or the user signed
// out meanwhile, it leaves the model as it is.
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
    // At quit: a sign-out whose revoke is still out would leave its token on
    // disk (a task suspended at quit never resumes), so the file goes now.
    void finishSignOutBeforeQuit();

private:
    // Sign-in completion after the code is known; the caller routes its errors.
    QCoro::Task<> redeemAndSave(std::string code, std::string verifier, uint64_t generation);
    QCoro::Task<> loadAfterDemoSignIn();
    static QCoro::Task<> revokeInBackground(std::string baseURL, std::shared_ptr<const HttpClient> http,
                                            TokenStore tokens, std::shared_ptr<int> running);

    AppModel& model_;
    uint64_t signIns_ = 0;     // finishSignIn calls started
    uint64_t dashboards_ = 0;  // loadDashboard calls started
    uint64_t accounts_ = 0;    // loadAccount calls started
    // Sign-outs whose revoke and token deletion have not ended (GUI thread;
    // shared with the detached revokes, which may outlive this object).
    std::shared_ptr<int> revokesRunning_ = std::make_shared<int>(0);
};

}  // namespace vt
