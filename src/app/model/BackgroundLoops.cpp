/*
 * Runs the model's recurring and one-off background work as coroutines: slow calls go to a worker
 * through onWorker, and their results are written to the model after the await. start launches the
 * rolled-back-update report and two loops, which end on the shared stop source or once the model
 * is gone. After an await the code tests its QPointer before touching the model again. Looped and
 * requested update checks share fetchUpdate, and the release they store is what installUpdate
 * later reads.
 */
#include "model/BackgroundLoops.h"

#include "model/Background.h"
#include "model/ErrorSentence.h"
#include "model/ModelTexts.h"

#include "money/FXClient.h"
#include "service/APIError.h"
#include "service/AppInfo.h"
#include "service/HttpClient.h"
#include "update/InstallError.h"
#include "update/UpdateInstaller.h"
#include "update/Updates.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <stdexcept>

namespace vt {

namespace {

const QString warningSymbol = QString::fromUtf8(ModelTexts::errorSymbol);

}  // namespace

BackgroundLoops::BackgroundLoops(AppModel& model) : model_(model) {}

BackgroundLoops::~BackgroundLoops() {
    stop_.request_stop();
}

std::shared_ptr<const HttpClient> BackgroundLoops::transfer() {
    // Prefers the setup's transfer client, then its general one. A default is built only when
    // neither is set, and it is kept so that later calls share it.
    const AppModelSetup& setup = model_.setup();
    if (setup.transfer) return setup.transfer;
    if (setup.http) return setup.http;
    if (!defaultClient_) defaultClient_ = std::make_shared<const HttpClient>();
    return defaultClient_;
}

void BackgroundLoops::start() {
    // A repeated call returns here, so the loops are not launched twice.
    if (started_) return;
    started_ = true;
    if (model_.rows().empty()) model_.refresh();
    launch(reportRolledBackUpdate());
    launch(dashboardLoop(stop_.get_token()));
    launch(updateLoop(stop_.get_token()));
}

QCoro::Task<> BackgroundLoops::reportRolledBackUpdate() {
    QPointer<AppModel> alive(&model_);
    // Reading the note removes it, so the failure is told once.
    auto read = [report = model_.setup().updateFailureReport] { return UpdateInstaller::previousFailure(report); };
    // The worker has only its own copy of the report setting, so it does not reach into the model,
    // which may be gone when the answer arrives.
    const std::optional<InstallError> failure = co_await onWorker(read);
    if (!alive || !failure) co_return;
    model_.show(QString::fromUtf8(failure->what()), warningSymbol);
}

// Loads currency, dashboard and account once, in that order, then reloads just the dashboard. The
// 600 seconds count from the end of the previous load, so a slow load pushes the next one back and
// this loop's loads do not overlap.
QCoro::Task<> BackgroundLoops::dashboardLoop(std::stop_token stop) {
    QPointer<AppModel> alive(&model_);
    co_await model_.loadCurrency();
    if (!alive || stop.stop_requested()) co_return;
    co_await model_.loadDashboard();
    if (!alive || stop.stop_requested()) co_return;
    co_await model_.loadAccount();
    while (alive && !stop.stop_requested()) {
        // The model's clock counts through suspend; an interrupted wait still reloads.
        QCoro::Task<bool> waiting = sleepOn(model_.clock(), dashboardEvery, stop);
        co_await std::move(waiting);
        if (!alive || stop.stop_requested()) co_return;
        co_await model_.loadDashboard();
    }
}

QCoro::Task<> BackgroundLoops::updateLoop(std::stop_token stop) {
    QPointer<AppModel> alive(&model_);
    // Checks first and waits afterwards, so the first check happens right at start. An empty
    // result is stored too, which withdraws an update offered earlier.
    while (alive && !stop.stop_requested()) {
        try {
            QCoro::Task<std::optional<ReleaseInfo>> checking = fetchUpdate();
            std::optional<ReleaseInfo> release = co_await std::move(checking);
            if (!alive) co_return;
            model_.setAvailableUpdate(std::move(release));
        } catch (...) {
            // A failed check in the loop shows nothing; the next one follows a day later.
            // A build without a manifest has nothing to report.
            if (alive && alive->setup().updates) logFailure("The update check", std::current_exception());
        }
        if (!alive || stop.stop_requested()) co_return;
        QCoro::Task<bool> waiting = sleepOn(model_.clock(), updateCheckEvery, stop);
        co_await std::move(waiting);
    }
}

QCoro::Task<std::optional<ReleaseInfo>> BackgroundLoops::fetchUpdate() {
    const std::optional<Updates::Source>& source = model_.setup().updates;
    // Thrown inside the coroutine, so the caller meets it at its co_await, in the same catch as a
    // failed download.
    if (!source) throw std::runtime_error("no update manifest configured");
    // Client and source are captured by value, so the worker can finish after the model is gone.
    // No member is used after the await; testing for the model is left to the callers.
    auto check = [http = transfer(), source = *source] { return Updates::check(AppInfo::version(), *http, source); };
    co_return co_await onWorker(check);
}

QCoro::Task<> BackgroundLoops::loadCurrency() {
    QPointer<AppModel> alive(&model_);
    model_.setLoadingCurrency(true);
    // Stays empty when the fetch throws. The choice after the await rests on that, so the catch
    // only has to log.
    std::optional<DisplayCurrency> fetched;
    try {
        auto fetch = [http = transfer(), origin = model_.setup().serviceOrigin] {
            return FXClient::fetch(origin, *http).display();
        };
        fetched = co_await onWorker(fetch);
    } catch (...) {
        logFailure("The exchange rate", std::current_exception());
    }
    if (!alive) co_return;
    if (fetched) {
        model_.setLocalCurrency(std::move(fetched));
        model_.setCurrencyError(std::nullopt);
    } else {
        // A rate already held stays in use.
        model_.setCurrencyError(QString::fromUtf8(model_.localCurrency() ? rateKeptMessage : noRateMessage));
    }
    // Reached after success and failure alike, so the loading flag does not stay on.
    model_.setLoadingCurrency(false);
}

QCoro::Task<> BackgroundLoops::checkForUpdates(bool manual) {
    QPointer<AppModel> alive(&model_);
    std::optional<ReleaseInfo> release;
    bool failed = false;
    try {
        QCoro::Task<std::optional<ReleaseInfo>> checking = fetchUpdate();
        release = co_await std::move(checking);
    } catch (...) {
        failed = true;
        if (!manual) logFailure("The update check", std::current_exception());
    }
    if (!alive) co_return;
    // Returning here leaves an update found earlier in place, because setAvailableUpdate is not
    // reached.
    if (failed) {
        if (manual) model_.show(QString::fromUtf8(checkFailedMessage), warningSymbol);
        co_return;
    }
    model_.setAvailableUpdate(release);
    // An automatic check ends silently with the result stored; only a manual one tells the user
    // what was found.
    if (!manual) co_return;
    if (release) {
        model_.show(QStringLiteral("Vellumtide ") + QString::fromStdString(release->version) +
                        QStringLiteral(" is available."),
                    QString::fromUtf8(ModelTexts::updateSymbol));
    } else {
        model_.show(QStringLiteral("You're on the latest version (") + QString::fromStdString(AppInfo::version()) +
                        QStringLiteral(")."),
                    QString::fromUtf8(ModelTexts::successSymbol));
    }
}

QCoro::Task<> BackgroundLoops::installUpdate() {
    if (!model_.availableUpdate() || model_.updatePhase() || installing_) co_return;
    if (model_.uploading() || model_.chatSending()) {
        model_.show(QString::fromUtf8(busySendingMessage), warningSymbol);
        co_return;
    }
    QPointer<AppModel> alive(&model_);
    // Guards a second call before the first phase has hopped over from the worker.
    installing_ = true;
    // A copy, because a check that finishes during the install may replace the model's available
    // update.
    const ReleaseInfo release = *model_.availableUpdate();
    std::exception_ptr failure;
    try {
        auto install = [&installer = model_.installer(), release, alive] {
            // Phases are reported on the worker. Each is queued to the application object's
            // thread, and the model is tested and changed only there. The model itself cannot be
            // the receiver, as it may be gone by then.
            installer.install(release, [alive](const UpdateInstaller::Phase& phase) {
                QCoreApplication* application = QCoreApplication::instance();
                if (!application) return;
                QMetaObject::invokeMethod(
                    application,
                    [alive, phase] {
                        if (alive) alive->setUpdatePhase(phase);
                    },
                    Qt::QueuedConnection);
            });
        };
        co_await onWorker(install);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    installing_ = false;
    if (!failure) co_return;  // relaunching, or the release page was opened
    // With installing_ already reset, clearing the phase lifts the last guard, so a failed install
    // can be started again.
    model_.setUpdatePhase(std::nullopt);
    // The installer's and the service's sentences; file-system and other
    // low-level errors carry none for the user.
    model_.show(ErrorSentence::of(failure), warningSymbol);
}

}  // namespace vt
