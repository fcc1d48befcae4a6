#include "model/AccountOperations.h"

#include "model/Background.h"
#include "model/DemoAccount.h"
#include "model/DeviceName.h"
#include "model/ModelTexts.h"
#include "model/TokenFileQueue.h"

#include "service/APIClient.h"
#include "service/TokenStore.h"

#include <QPointer>

#include <atomic>

namespace vt {

namespace {

// How long quitting waits for the token file operations queued before it.
constexpr int quitWaitMs = 2000;

bool denied(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PKCE::CallbackError& callback) {
        return callback.reason() == PKCE::CallbackError::Reason::denied;
    } catch (...) {
        return false;
    }
}

}  // namespace

AccountOperations::AccountOperations(AppModel& model) : model_(model) {}

AccountOperations::~AccountOperations() = default;

QCoro::Task<> AccountOperations::finishSignIn(PKCE pkce, QString callback) {
    QPointer<AppModel> alive(&model_);
    const uint64_t generation = ++signIns_;
    model_.setSignInError(std::nullopt);
    std::exception_ptr failure;
    try {
        std::string code = pkce.code(callback.toStdString());
        std::string verifier = pkce.verifier;
        QCoro::Task<> completion = redeemAndSave(std::move(code), std::move(verifier), generation);
        co_await std::move(completion);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || generation != signIns_ || !failure) co_return;
    if (denied(failure)) {
        model_.setSignInError(QString::fromUtf8(ModelTexts::signInCancelled));
    } else {
        model_.handle(failure, &AppModel::setSignInError);
    }
}

QCoro::Task<> AccountOperations::redeemAndSave(std::string code, std::string verifier, uint64_t generation) {
    QPointer<AppModel> alive(&model_);
    const std::string configuredName = model_.setup().deviceName;
    auto api = model_.api();
    auto exchange = [api, code, verifier, configuredName] {
        const std::string deviceName = configuredName.empty() ? DeviceName::current() : configuredName;
        return api->redeem(code, verifier, deviceName);
    };
    const std::string token = co_await onWorker(exchange);
    if (!alive || generation != signIns_) co_return;

    const TokenStore tokens = model_.tokens();
    auto save = [tokens, token] { return tokens.save(token); };
    const bool saved = co_await onWorker(save, &tokenFileQueue());
    if (!alive || generation != signIns_) co_return;
    if (!saved) {
        model_.setSignInError(QString::fromUtf8(ModelTexts::couldNotSaveSignIn));
        co_return;
    }
    model_.setSignedIn(true);
    model_.refresh();
    co_await loadDashboard();
    if (!alive || generation != signIns_) co_return;
    co_await loadAccount();
}

void AccountOperations::demoSignIn() {
    if (!model_.demo()) return;
    model_.setSignedIn(true);
    launch(loadAfterDemoSignIn());
}

QCoro::Task<> AccountOperations::loadAfterDemoSignIn() {
    QPointer<AppModel> alive(&model_);
    co_await loadDashboard();
    if (!alive) co_return;
    co_await loadAccount();
}

QCoro::Task<> AccountOperations::signOut() {
    // Completions of sign-ins and loads started before this one are stale now.
    ++signIns_;
    ++dashboards_;
    ++accounts_;
    if (!model_.demo()) {
        // The user never waits on the network: the revoke and the deletion of
        // the token file it needs happen behind the signed-out screen.
        const auto api = model_.api();  // makes the model's HTTP client when it has none yet
        ++*revokesRunning_;
        launch(revokeInBackground(api->baseURL(), model_.setup().http, model_.tokens(), revokesRunning_));
    }
    model_.setSignedIn(false);
    model_.setAccountEmail(std::nullopt);
    model_.setPayouts(std::nullopt);
    model_.setSummary(std::nullopt);
    model_.setSubmissions({});
    model_.setDashboardError(std::nullopt);
    model_.setDashboardLoading(true);
    co_return;
}

QCoro::Task<> AccountOperations::revokeInBackground(std::string baseURL, std::shared_ptr<const HttpClient> http,
                                                     TokenStore tokens, std::shared_ptr<int> running) {
    // Counts down however this ends; the frame is destroyed on the GUI thread.
    const std::unique_ptr<int, void (*)(int*)> done(running.get(), [](int* count) { --*count; });
    // The token of this sign-out, read in order with any save; the revoke uses
    // it and the file is deleted only while it still holds it, so a sign-in
    // made meanwhile keeps its new token.
    auto read = [tokens] { return tokens.read(); };
    const std::optional<std::string> token = co_await onWorker(read, &tokenFileQueue());
    if (!token) co_return;
    auto client = std::make_shared<APIClient>(std::move(baseURL), std::move(http), [token] { return token; });
    auto revoke = [client] { client->revoke(); };
    co_await onWorker(revoke);
    auto forget = [tokens, token] {
        if (tokens.read() == token) tokens.deleteToken();
    };
    co_await onWorker(forget, &tokenFileQueue());
}

void AccountOperations::finishSignOutBeforeQuit() {
    // Signed in again since: the file holds the new account's token.
    if (*revokesRunning_ == 0 || model_.signedIn() || model_.demo()) return;
    const TokenStore tokens = model_.tokens();
    // Behind any read or save already queued, so the order of file operations holds.
    tokenFileQueue().start([tokens] { tokens.deleteToken(); });
    tokenFileQueue().waitForDone(quitWaitMs);
}

QCoro::Task<> AccountOperations::loadDashboard() {
    if (!model_.signedIn()) co_return;
    QPointer<AppModel> alive(&model_);
    if (model_.demo()) {
        co_await model_.demoAccount().loadDemoDashboard();
        co_return;
    }
    const uint64_t generation = ++dashboards_;
    const auto current = [&] { return alive && generation == dashboards_ && model_.signedIn(); };
    // The newest load's end, also where its reply is not taken: whoever
    // waits for the loads to settle (Refresh) waits no longer.
    const auto ended = [&] {
        if (alive && generation == dashboards_) model_.setDashboardReloading(false);
    };
    model_.setDashboardReloading(true);

    model_.setDashboardError(std::nullopt);
    if (!model_.summary()) model_.setDashboardLoading(true);

    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto api = model_.api();
    auto pageApi = model_.api();
    // Both requests start now and run side by side.
    auto loadSummary = [api] { return api->summary(); };
    auto loadFirstPage = [pageApi, cancelled] { return pageApi->cancellable(cancelled.get()).submissions(1); };
    QCoro::Task<Summary> summaryRequest = onWorker(loadSummary);
    QCoro::Task<SubmissionsPage> pageRequest = onWorker(loadFirstPage);

    std::optional<Summary> summary;
    std::exception_ptr failure;
    try {
        summary = co_await std::move(summaryRequest);
    } catch (...) {
        failure = std::current_exception();
    }
    std::optional<SubmissionsPage> page;
    if (failure) cancelled->store(true);
    try {
        page = co_await std::move(pageRequest);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (!current()) {
        ended();
        co_return;
    }
    if (failure) {
        model_.handle(failure, &AppModel::setDashboardError);
        model_.setDashboardLoading(false);
        ended();
        co_return;
    }
    model_.setSummary(std::move(summary));
    model_.setSubmissions(std::move(page->submissions));
    model_.setSubmissionsPage(1);
    model_.setSubmissionsHasMore(page->has_more);
    model_.setDashboardLoading(false);
    ended();
}

QCoro::Task<> AccountOperations::loadAccount() {
    if (!model_.signedIn()) co_return;
    if (model_.demo()) {
        model_.setAccountEmail(QString::fromUtf8(ModelTexts::demoEmail));
        co_return;
    }
    QPointer<AppModel> alive(&model_);
    const uint64_t generation = ++accounts_;
    auto api = model_.api();
    std::optional<QString> email;
    try {
        auto whoami = [api] { return api->whoami(); };
        const std::string address = co_await onWorker(whoami);
        email = QString::fromStdString(address);
    } catch (...) {
        // Not routed: a failed address load never signs the user out.
        logFailure("The account address", std::current_exception());
    }
    if (!alive || generation != accounts_ || !model_.signedIn()) co_return;
    model_.setAccountEmail(std::move(email));
}

}  // namespace vt
