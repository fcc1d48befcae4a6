/*
 * Groups the coroutines that change a model's offers and submissions, held by reference beside its
 * account epoch.
 */
#pragma once

#include "model/AccountEpoch.h"
#include "model/AppModel.h"

namespace vt {

// Accepting offers and loading further pages of submissions.
class OfferOperations {
public:
    explicit OfferOperations(AppModel& model);
    ~OfferOperations();
    OfferOperations(const OfferOperations&) = delete;
    OfferOperations& operator=(const OfferOperations&) = delete;

    QCoro::Task<> accept(Summary::Offer offer);
    // Does nothing while a page is loading or when no more are left.
    QCoro::Task<> loadMoreSubmissions();

private:
    void setAccepting(const std::string& id, bool on);

    AppModel& model_;
    AccountEpoch epoch_;
};

}  // namespace vt
