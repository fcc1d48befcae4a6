/*
 * Builds the estimates a session row shows: one shared placeholder for rows still waiting, and a
 * fresh copy of each server answer.
 */
#include "sessions/ValueEstimate.h"

namespace vt {

ValueEstimate::ValueEstimate(bool isEligible, std::optional<std::string> reason, int64_t low, int64_t high,
                             std::vector<std::string> reasonTexts, std::vector<std::string> tipTexts, bool isKnown)
    : eligible(isEligible),
      ineligibleReason(std::move(reason)),
      lowCents(low),
      highCents(high),
      reasons(std::move(reasonTexts)),
      tips(std::move(tipTexts)),
      known(isKnown) {}

const ValueEstimate& ValueEstimate::pending() {
    // The last argument, known, is what tells this placeholder from a server answer that is also
    // eligible with a range of 0 to 0.
    static const ValueEstimate value(true, std::nullopt, 0, 0, {}, {}, false);
    return value;
}

ValueEstimate ValueEstimate::fromServer(const ServerEstimate& estimate) {
    return ValueEstimate(estimate.eligible, estimate.ineligible_reason, estimate.low_cents, estimate.high_cents,
                         estimate.reasons, estimate.tips, true);
}

}  // namespace vt
