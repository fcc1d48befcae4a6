#include "model/OfferOperations.h"

namespace vt {

OfferOperations::OfferOperations(AppModel& model) : model_(model) {}

OfferOperations::~OfferOperations() = default;

QCoro::Task<> OfferOperations::accept(Summary::Offer /*offer*/) {
    co_return;
}

QCoro::Task<> OfferOperations::loadMoreSubmissions() {
    co_return;
}

}  // namespace vt
