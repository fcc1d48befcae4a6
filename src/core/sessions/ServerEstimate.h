#pragma once

#include "text/JsonValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// The service's estimate for one pricing record, decoded from its answer.
struct ServerEstimate {
    bool eligible = false;
    int64_t low_cents = 0;
    int64_t high_cents = 0;
    std::vector<std::string> reasons;
    std::vector<std::string> tips;
    std::optional<std::string> ineligible_reason;  // absent or null means none

    // The estimate, or nullopt when a required member is missing or any member
    // has the wrong type (then `error`, when given, says which). Other members
    // are ignored.
    static std::optional<ServerEstimate> decode(const JsonValue& value, std::string* error = nullptr);

    friend bool operator==(const ServerEstimate&, const ServerEstimate&) = default;
};

}  // namespace vt
