/*
 * Formats cents through the display currency and subtracts a balance from its threshold with a
 * check for overflow.
 */
#include "earnings/EarningsMoney.h"

#include <limits>

namespace vt::EarningsMoney {

QString amount(const DisplayCurrency& display, int64_t cents) {
    return QString::fromStdString(display.format(cents));
}

int64_t shortfall(int64_t threshold, int64_t have) {
    int64_t out = 0;
    if (__builtin_sub_overflow(threshold, have, &out)) return std::numeric_limits<int64_t>::max();
    // Negative once the balance has passed the threshold: 2000 less 2500 gives -500.
    return out;
}

}  // namespace vt::EarningsMoney
