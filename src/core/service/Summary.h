#pragma once

#include "text/JsonValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// The dashboard summary: balance, paid and in-review amounts, and the offers
// waiting for the user's answer.
struct Summary {
    // One offer waiting for acceptance; identified by trajectory_id.
    struct Offer {
        std::string trajectory_id;
        std::string source;
        std::string title;
        int64_t offered_cents = 0;
        std::optional<int64_t> payout_cents;  // shown in place of offered_cents when present
        std::optional<std::string> respond_by;
        std::optional<bool> on_hold;

        const std::string& id() const { return trajectory_id; }
        static Offer decode(const JsonValue& value);
        friend bool operator==(const Offer&, const Offer&) = default;
    };

    int64_t balance_cents = 0;
    int64_t paid_cents = 0;
    int64_t threshold_cents = 0;
    int64_t in_review_cents = 0;
    int64_t in_review_count = 0;
    std::vector<Offer> offers;

    // Throws DecodingError when the value is not a summary.
    static Summary decode(const JsonValue& value);
    friend bool operator==(const Summary&, const Summary&) = default;
};

}  // namespace vt
