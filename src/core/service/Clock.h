#pragma once

#include <chrono>
#include <memory>
#include <stop_token>

namespace vt {

// Time as the background work sees it: a monotonic "now" and waits that a stop
// request ends early. Production waits keep counting while the machine is
// suspended; tests drive a manual clock so that waits take no real time.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::time_point<Clock, Duration>;

    virtual ~Clock() = default;

    virtual TimePoint now() const = 0;
    // Waits `duration`; false when `stop` was requested before it passed.
    virtual bool sleep(Duration duration, std::stop_token stop = {}) = 0;

    // The process-wide clock on CLOCK_BOOTTIME.
    static std::shared_ptr<Clock> system();
};

}  // namespace vt
