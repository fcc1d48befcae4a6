#pragma once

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
    QCoro::Task<> loadMoreSubmissions();

private:
    AppModel& model_;
};

}  // namespace vt
