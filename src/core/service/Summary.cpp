/*
 * Decodes the summary's totals from JSON and, through Offer::decode, its list of offers. Each
 * decoder fills a local object and returns it last, so a throw gives the caller no partial result.
 */
#include "service/Summary.h"

#include "service/WireReader.h"

namespace vt {

Summary::Offer Summary::Offer::decode(const JsonValue& value) {
    const WireReader reader(value, "Summary.Offer");
    Offer offer;
    offer.trajectory_id = reader.text("trajectory_id");
    offer.source = reader.text("source");
    offer.title = reader.text("title");
    offer.offered_cents = reader.integer("offered_cents");
    // Kept optional so that an absent payout stays distinct from one of 0 and offered_cents can be
    // shown instead.
    offer.payout_cents = reader.optionalInteger("payout_cents");
    offer.respond_by = reader.optionalText("respond_by");
    offer.on_hold = reader.optionalBoolean("on_hold");
    return offer;
}

Summary Summary::decode(const JsonValue& value) {
    const WireReader reader(value, "Summary");
    Summary summary;
    summary.balance_cents = reader.integer("balance_cents");
    summary.paid_cents = reader.integer("paid_cents");
    summary.threshold_cents = reader.integer("threshold_cents");
    summary.in_review_cents = reader.integer("in_review_cents");
    summary.in_review_count = reader.integer("in_review_count");
    summary.offers = reader.list("offers", &Offer::decode);
    return summary;
}

}  // namespace vt
