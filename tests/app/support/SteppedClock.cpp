/*
 * Time here is a plain value behind one mutex: sleepers block on a shared condition variable until
 * advance() or release() changes the state and wakes them.
 */
#include "app/support/SteppedClock.h"

namespace vt::test {

Clock::TimePoint SteppedClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool SteppedClock::sleep(Duration duration, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    sleeps_.push_back(duration);
    const TimePoint deadline = now_ + duration;
    ++waiting_;
    moved_.notify_all();
    // The wait returns its predicate's value, so a stop before the deadline gives false; the last
    // check makes a release false even past the deadline.
    const bool passed = moved_.wait(lock, stop, [&] { return released_ || now_ >= deadline; }) && !released_;
    --waiting_;
    moved_.notify_all();
    return passed;
}

void SteppedClock::advance(Duration duration) {
    {
        std::lock_guard lock(mutex_);
        now_ += duration;
    }
    moved_.notify_all();
}

void SteppedClock::release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    moved_.notify_all();
}

int SteppedClock::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

std::vector<Clock::Duration> SteppedClock::sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

}  // namespace vt::test
