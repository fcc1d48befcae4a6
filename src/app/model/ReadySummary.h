#pragma once

#include <cstdint>

namespace vt {

// Sessions ready and eligible to send, with the summed ends of their estimates (US cents).
struct ReadySummary {
    int64_t count = 0;
    int64_t low = 0;
    int64_t high = 0;

    friend bool operator==(const ReadySummary&, const ReadySummary&) = default;
};

}  // namespace vt
