/*
 * Compares the processor time of two pieces of work by dividing the quickest run of one by the
 * quickest run of the other.
 */
#include "support/CostRatio.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace vt::test {

double CostRatio::threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double CostRatio::of(const std::function<void()>& work, const std::function<void()>& baseline, int rounds) {
    const auto seconds = [](const std::function<void()>& run) {
        const double start = threadSeconds();
        run();
        return threadSeconds() - start;
    };
    double best = std::numeric_limits<double>::infinity();
    double bestBaseline = best;
    // Needs at least one round: with none, both times stay infinite and the quotient is not a
    // number.
    for (int round = 0; round < rounds; ++round) {
        best = std::min(best, seconds(work));
        bestBaseline = std::min(bestBaseline, seconds(baseline));
    }
    // The floor of one microsecond avoids dividing by zero.
    return best / std::max(bestBaseline, 1e-6);
}

}  // namespace vt::test
