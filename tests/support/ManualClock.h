#pragma once

#include "service/Clock.h"

#include <mutex>
#include <vector>

namespace vt::test {

// A clock that only moves when slept on: every wait passes at once, is
// recorded, and advances "now" by its length.
class ManualClock final : public Clock {
public:
    TimePoint now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    bool sleep(Duration duration, std::stop_token stop = {}) override {
        std::lock_guard lock(mutex_);
        if (stop.stop_requested()) return false;
        sleeps_.push_back(duration);
        now_ += duration;
        return true;
    }
    std::vector<Duration> sleeps() const {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }

private:
    mutable std::mutex mutex_;
    TimePoint now_{};
    std::vector<Duration> sleeps_;
};

}  // namespace vt::test
