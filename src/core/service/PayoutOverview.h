#pragma once

#include "text/JsonValue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// The payouts screen's data: threshold and its choices, gift-card name,
// amounts, and the payout history.
struct PayoutOverview {
    // One payout of the history; identified by id, compared and hashed by all fields.
    struct Record {
        std::string id;
        int64_t amount_cents = 0;
        std::string currency;
        std::string status;
        std::string label;
        std::string color;
        std::string detail;
        bool in_progress = false;
        std::string created_at;
        std::optional<std::string> delivered_at;

        static Record decode(const JsonValue& value);
        std::size_t hashValue() const;
        friend bool operator==(const Record&, const Record&) = default;
    };

    int64_t threshold_cents = 0;
    std::vector<int64_t> thresholds_cents;
    std::optional<std::string> recipient_name;
    int64_t redeemable_cents = 0;
    int64_t owed_cents = 0;
    int64_t referral_credit_cents = 0;
    int64_t retry_cents = 0;
    bool can_redeem = false;
    bool test_account = false;
    std::optional<std::string> nearest_deadline;
    std::vector<Record> history;

    // Throws DecodingError when the value is not a payout overview.
    static PayoutOverview decode(const JsonValue& value);
    friend bool operator==(const PayoutOverview&, const PayoutOverview&) = default;
};

}  // namespace vt

template <>
struct std::hash<vt::PayoutOverview::Record> {
    std::size_t operator()(const vt::PayoutOverview::Record& record) const { return record.hashValue(); }
};
