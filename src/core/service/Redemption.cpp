/*
 * Reads the outcome, amount and email of a redemption from JSON; none of the three is read as
 * optional.
 */
#include "service/Redemption.h"

#include "service/WireReader.h"

namespace vt {

Redemption Redemption::decode(const JsonValue& value) {
    const WireReader reader(value, "Redemption");
    Redemption redemption;
    redemption.sent = reader.boolean("sent");
    redemption.amount_cents = reader.integer("amount_cents");
    redemption.email = reader.text("email");
    return redemption;
}

}  // namespace vt
