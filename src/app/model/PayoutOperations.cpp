/*
 * Loads the payouts record, saves the payout name and threshold, and redeems the balance. Service
 * calls run on a worker, and their results are written to the model after a check that it still
 * exists. Loads are numbered, so that only the newest one for the current account writes its
 * result. A successful save or redemption reloads the payouts before its busy flag drops, and the
 * demo account takes a shorter path without the service.
 */
#include "model/PayoutOperations.h"

#include "model/Background.h"
#include "model/DemoAccount.h"
#include "model/ModelTexts.h"

#include "money/MoneyText.h"
#include "service/APIClient.h"

#include <QPointer>

namespace vt {

namespace {

const QString kSaved = QString::fromLatin1(ModelTexts::successSymbol);
const QString kGift = QString::fromLatin1(ModelTexts::giftCardSymbol);

}  // namespace

PayoutOperations::PayoutOperations(AppModel& model) : model_(model), epoch_(model) {}

PayoutOperations::~PayoutOperations() = default;

// With loads 1 and 2 both running, lastLoad_ is 2, so the reply to load 1 is dropped whenever it
// arrives.
bool PayoutOperations::current(uint64_t load, uint64_t epoch) const {
    return load == lastLoad_ && epoch == epoch_.current();
}

// The two saves share one busy flag; it stays set until the last of them is done.
void PayoutOperations::beginSave() {
    ++savesRunning_;
    model_.setSavingPayoutSettings(true);
}

void PayoutOperations::endSave() {
    // When two saves overlap the count is 2: the first to end leaves 1 and the flag stays set, the
    // second leaves 0 and clears it. Every path that still has a model must therefore call
    // endSave() once.
    if (--savesRunning_ <= 0) {
        savesRunning_ = 0;
        model_.setSavingPayoutSettings(false);
    }
}

QCoro::Task<> PayoutOperations::loadPayouts() {
    if (!model_.signedIn()) co_return;
    QPointer<AppModel> alive(&model_);
    const uint64_t load = ++lastLoad_;
    const uint64_t epoch = epoch_.current();
    model_.setPayoutsLoading(true);

    if (model_.demo()) {
        co_await sleepOn(model_.clock(), DemoAccount::payoutsPause, model_.lifetime());
        if (!alive) co_return;
        // The pause is long enough for a newer load or a sign-out to come between, so the demo
        // needs the same check.
        if (current(load, epoch)) model_.demoAccount().applyPayoutsScenario();
    } else {
        std::exception_ptr failure;
        std::optional<PayoutOverview> overview;
        try {
            auto api = model_.api();
            auto work = [api] { return api->payouts(); };
            overview = co_await onWorker(work);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) co_return;
        // An older load, or one for an account since signed out of, changes nothing.
        if (current(load, epoch)) {
            if (overview) {
                // Only a success replaces the overview and clears an earlier error.
                model_.setPayouts(std::move(overview));
                model_.setPayoutsError(std::nullopt);
            } else if (failure) {
                model_.handle(failure, &AppModel::setPayoutsError);
            }
        }
    }
    // The epoch is left out on purpose of the flag: after a sign-out the newest load must still
    // clear it, while an older load leaves it to the newer one.
    if (load == lastLoad_) model_.setPayoutsLoading(false);
}

QCoro::Task<bool> PayoutOperations::savePayoutName(QString name) {
    beginSave();
    if (model_.demo()) {
        model_.demoAccount().demoPayoutChange(name.toStdString(), std::nullopt);
        model_.show(QStringLiteral("Payout name saved."), kSaved);
        endSave();
        co_return true;
    }
    QPointer<AppModel> alive(&model_);
    std::exception_ptr failure;
    try {
        auto api = model_.api();
        // The text is converted before the worker starts, so the worker has its own copy and
        // shares no QString.
        auto work = [api, text = name.toStdString()] { api->setPayoutName(text); };
        co_await onWorker(work);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return false;
    if (failure) {
        model_.report(failure, QStringLiteral("Couldn't save your payout name"));
        endSave();
        co_return false;
    }
    // A failed reload is dealt with inside loadPayouts(), so the save is still announced and the
    // flag still cleared.
    co_await loadPayouts();
    // The service has stored the name by now, so the answer is true even without a model.
    if (!alive) co_return true;
    model_.show(QStringLiteral("Payout name saved."), kSaved);
    endSave();
    co_return true;
}

QString PayoutOperations::thresholdSaved(int64_t cents) {
    return QStringLiteral("Payout threshold set to ") + QString::fromStdString(MoneyText::dollars(cents)) +
           QStringLiteral(".");
}

QCoro::Task<> PayoutOperations::setPayoutThreshold(int64_t cents) {
    beginSave();
    if (model_.demo()) {
        model_.demoAccount().demoPayoutChange(std::nullopt, cents);
        model_.show(thresholdSaved(cents), kSaved);
        endSave();
        co_return;
    }
    QPointer<AppModel> alive(&model_);
    std::exception_ptr failure;
    try {
        auto api = model_.api();
        auto work = [api, cents] { api->setPayoutThreshold(cents); };
        co_await onWorker(work);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (failure) {
        model_.report(failure, QStringLiteral("Couldn't change your payout threshold"));
        endSave();
        co_return;
    }
    co_await loadPayouts();
    if (!alive) co_return;
    co_await model_.loadDashboard();
    // Each reload is a wait in which the model can go away, so the check is repeated after both.
    if (!alive) co_return;
    model_.show(thresholdSaved(cents), kSaved);
    endSave();
}

QCoro::Task<> PayoutOperations::redeem() {
    // No wait lies between this check and setting the flag, so a second call during a redemption
    // ends here without asking the service again.
    if (model_.redeeming()) co_return;
    model_.setRedeeming(true);
    QPointer<AppModel> alive(&model_);
    if (model_.demo()) {
        co_await model_.demoAccount().redeemInDemo();
        if (alive) model_.setRedeeming(false);
        co_return;
    }
    std::exception_ptr failure;
    std::optional<Redemption> redemption;
    try {
        auto api = model_.api();
        auto work = [api] { return api->redeem(); };
        redemption = co_await onWorker(work);
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch block, and the failure
        // path below awaits a reload.
        failure = std::current_exception();
    }
    if (!alive) co_return;
    // Either the reply or the exception is set by now, so the else branch has a failure to report.
    if (redemption) {
        // Said whatever the reply's `sent` flag holds: the service has taken the redemption.
        model_.show(QString::fromStdString(model_.display().format(redemption->amount_cents)) +
                        QStringLiteral(" is on its way to ") + QString::fromStdString(redemption->email) +
                        QStringLiteral(". Watch for an email from Tremendous."),
                    kGift);
        co_await loadPayouts();
        if (!alive) co_return;
        co_await model_.loadDashboard();
    } else {
        model_.report(failure, QStringLiteral("Couldn't redeem"));
        // An error does not tell whether the service acted on the request, so the record is read
        // again here too.
        co_await loadPayouts();
    }
    if (alive) model_.setRedeeming(false);
}

}  // namespace vt
