#include "service/SystemClock.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <time.h>

namespace vt {

Clock::TimePoint SystemClock::now() const {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return TimePoint(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

bool SystemClock::sleep(Duration duration, std::stop_token stop) {
    // The condition variable waits on the steady clock, which stops during
    // suspend; waking at least once a second re-reads the boot-time clock.
    const TimePoint deadline = now() + duration;
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    for (;;) {
        if (stop.stop_requested()) return false;
        const Duration left = deadline - now();
        if (left <= Duration::zero()) return true;
        const Duration slice = std::min<Duration>(left, std::chrono::seconds(1));
        wake.wait_for(lock, stop, slice, [] { return false; });
    }
}

std::shared_ptr<Clock> Clock::system() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace vt
