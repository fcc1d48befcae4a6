#pragma once

#include "sessions/ServerEstimate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// The estimate a session row shows: from the service (known), or pending.
struct ValueEstimate {
    bool eligible = true;
    std::optional<std::string> ineligibleReason;
    int64_t lowCents = 0;
    int64_t highCents = 0;
    std::vector<std::string> reasons;
    std::vector<std::string> tips;
    bool known = false;

    ValueEstimate() = default;
    ValueEstimate(bool isEligible, std::optional<std::string> reason, int64_t low, int64_t high,
                  std::vector<std::string> reasonTexts, std::vector<std::string> tipTexts, bool isKnown);

    // Not yet answered: eligible, no range, not known.
    static const ValueEstimate& pending();
    // The service's answer, marked known.
    static ValueEstimate fromServer(const ServerEstimate& estimate);

    bool hasRange() const { return eligible && highCents > 0; }

    friend bool operator==(const ValueEstimate&, const ValueEstimate&) = default;
};

}  // namespace vt
