/*
 * Accepts offers and appends further pages of submissions, with the service called on a worker and
 * the model changed after the wait. Both coroutines raise a busy mark in the model first, keep an
 * exception until the wait is over, and check that the model still exists before they touch it
 * again. A page is also tied to the account epoch it was asked in, so a late reply cannot fill
 * another account's list.
 */
#include "model/OfferOperations.h"

#include "model/Background.h"
#include "model/DemoAccount.h"
#include "model/ModelTexts.h"

#include "service/APIClient.h"

#include <QPointer>

#include <limits>

namespace vt {

OfferOperations::OfferOperations(AppModel& model) : model_(model), epoch_(model) {}

OfferOperations::~OfferOperations() = default;

// Works on a copy of the set and stores it whole; each offer has its own entry, so several can be
// busy at once.
void OfferOperations::setAccepting(const std::string& id, bool on) {
    auto ids = model_.accepting();
    if (on) {
        ids.insert(id);
    } else {
        ids.erase(id);
    }
    model_.setAccepting(std::move(ids));
}

QCoro::Task<> OfferOperations::accept(Summary::Offer offer) {
    const std::string id = offer.trajectory_id;
    // Taken before the offer is moved away below. With no payout_cents and offered_cents of 1200
    // the toast names 1200 cents; a payout_cents of 1500 would win over it.
    const int64_t amount = offer.payout_cents.value_or(offer.offered_cents);
    setAccepting(id, true);
    // model_ is a plain reference, so only this pointer can tell after a wait whether the model is
    // gone.
    QPointer<AppModel> alive(&model_);

    std::exception_ptr failure;
    if (model_.demo()) {
        co_await model_.demoAccount().acceptInDemo(std::move(offer));
    } else {
        try {
            auto api = model_.api();
            auto work = [api, id] { api->accept(id); };
            co_await onWorker(work);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) co_return;
        // The button stays busy until the reloaded dashboard no longer lists the offer.
        if (!failure) co_await model_.loadDashboard();
    }
    if (!alive) co_return;
    if (failure) {
        model_.report(failure, QStringLiteral("Couldn't accept the offer"));
    } else {
        model_.show(QStringLiteral("Offer accepted. ") + QString::fromStdString(model_.display().format(amount)) +
                        QStringLiteral(" added to your balance."),
                    QString::fromLatin1(ModelTexts::successSymbol));
    }
    setAccepting(id, false);
}

QCoro::Task<> OfferOperations::loadMoreSubmissions() {
    if (!model_.submissionsHasMore() || model_.loadingMoreSubmissions()) co_return;
    if (model_.submissionsPage() == std::numeric_limits<int64_t>::max()) {
        // No page can follow the largest page number: the list ends here.
        model_.setSubmissionsHasMore(false);
        co_return;
    }
    model_.setLoadingMoreSubmissions(true);
    QPointer<AppModel> alive(&model_);
    const uint64_t epoch = epoch_.current();
    // The check above keeps this sum from overflowing. After page 3 it asks for page 4.
    const int64_t next = model_.submissionsPage() + 1;

    std::exception_ptr failure;
    std::optional<SubmissionsPage> page;
    try {
        auto api = model_.api();
        auto work = [api, next] { return api->submissions(next); };
        page = co_await onWorker(work);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    // After a sign-out the list belongs to nobody: neither the page nor its error is shown.
    if (epoch == epoch_.current()) {
        if (page) {
            auto submissions = model_.submissions();
            submissions.insert(submissions.end(), page->submissions.begin(), page->submissions.end());
            model_.setSubmissions(std::move(submissions));
            // The number comes from the reply, not from `next`, so the following request counts on
            // from what the service returned.
            model_.setSubmissionsPage(page->page);
            model_.setSubmissionsHasMore(page->has_more);
        } else if (failure) {
            // The page number and the has-more flag stay as they were here, so another call asks
            // for the same page.
            model_.report(failure, QStringLiteral("Couldn't load more submissions"));
        }
    }
    // Cleared even when the epoch has changed, or the check at the top would turn away every later
    // call.
    model_.setLoadingMoreSubmissions(false);
}

}  // namespace vt
