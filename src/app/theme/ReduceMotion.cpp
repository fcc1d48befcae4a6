/*
 * Keeps the reduced-motion switch in one process-wide atomic flag, set first from the environment
 * and later through the setters.
 */
#include "theme/ReduceMotion.h"

#include <atomic>

namespace vt {

namespace {
std::atomic<bool> reduceNow{false};
}

ReduceMotion::ReduceMotion() {
    const QByteArray env = qgetenv("VT_REDUCE_MOTION").trimmed();
    if (!env.isEmpty()) {
        forcedByEnvironment_ = true;
        // A value of 0 also counts as forced: motion stays on whatever the desktop wishes.
        reduceNow = env != "0";
    }
}

ReduceMotion& ReduceMotion::instance() {
    static ReduceMotion* reduceMotion = new ReduceMotion;  // lives as long as the process
    return *reduceMotion;
}

bool ReduceMotion::isOn() {
    // Makes sure the environment has been read before the flag is.
    instance();
    return reduceNow.load(std::memory_order_relaxed);
}

void ReduceMotion::setOn(bool on) {
    // exchange returns the old value, so setting the same state again emits nothing.
    if (reduceNow.exchange(on) != on)
        emit changed(on);
}

void ReduceMotion::setFromDesktop(bool on) {
    if (!forcedByEnvironment_)
        setOn(on);
}

int ReduceMotion::duration(int milliseconds) {
    return isOn() ? 0 : milliseconds;
}

} // namespace vt
