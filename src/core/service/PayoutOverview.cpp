/*
 * Turns a JSON value into the payout data and hashes single history records. The outer decode
 * reads its own keys through a WireReader and hands Record::decode to the reader for the elements
 * of the history. Both decoders fill a local object and return it last, so a throw leaves the
 * caller with no half-filled result.
 */
#include "service/PayoutOverview.h"

#include "service/WireHash.h"
#include "service/WireReader.h"

namespace vt {

PayoutOverview::Record PayoutOverview::Record::decode(const JsonValue& value) {
    const WireReader reader(value, "PayoutOverview.Record");
    Record record;
    record.id = reader.text("id");
    record.amount_cents = reader.integer("amount_cents");
    record.currency = reader.text("currency");
    record.status = reader.text("status");
    record.label = reader.text("label");
    record.color = reader.text("color");
    record.detail = reader.text("detail");
    record.in_progress = reader.boolean("in_progress");
    record.created_at = reader.text("created_at");
    // Optional, unlike the other keys of a record, so a payout can be decoded without a delivery
    // time.
    record.delivered_at = reader.optionalText("delivered_at");
    return record;
}

// Feeds the ten members that the defaulted operator== compares, so equal records hash alike;
// std::hash forwards here.
std::size_t PayoutOverview::Record::hashValue() const {
    return WireHash()
        .add(id)
        .add(amount_cents)
        .add(currency)
        .add(status)
        .add(label)
        .add(color)
        .add(detail)
        .add(in_progress)
        .add(created_at)
        .add(delivered_at)
        .value();
}

PayoutOverview PayoutOverview::decode(const JsonValue& value) {
    const WireReader reader(value, "PayoutOverview");
    PayoutOverview overview;
    overview.threshold_cents = reader.integer("threshold_cents");
    overview.thresholds_cents = reader.integers("thresholds_cents");
    overview.recipient_name = reader.optionalText("recipient_name");
    overview.redeemable_cents = reader.integer("redeemable_cents");
    overview.owed_cents = reader.integer("owed_cents");
    overview.referral_credit_cents = reader.integer("referral_credit_cents");
    overview.retry_cents = reader.integer("retry_cents");
    overview.can_redeem = reader.boolean("can_redeem");
    overview.test_account = reader.boolean("test_account");
    overview.nearest_deadline = reader.optionalText("nearest_deadline");
    overview.history = reader.list("history", &Record::decode);
    return overview;
}

}  // namespace vt
