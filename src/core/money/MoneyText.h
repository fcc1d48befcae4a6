#pragma once

#include <cstdint>
#include <string>

namespace vt {

// Money text that is always in US dollars but follows the user's own locale.
class MoneyText {
public:
    // Whole dollars without fraction digits, anything else with exactly two:
    // $25, $25.50, $0 in en_US. The payout settings card and the confirmation
    // after a payout threshold is saved both write thresholds with it.
    static std::string dollars(int64_t cents);
};

}  // namespace vt
