#pragma once

#include "service/Clock.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace vt::test {

// A clock whose time moves only when the test says so: a sleep blocks its
// thread until advance() has moved "now" past its end (true), or its stop
// token fires or release() was called (false). The test can see how many
// sleeps are waiting, so it moves time only once a wait has begun.
class SteppedClock final : public Clock {
public:
    TimePoint now() const override;
    bool sleep(Duration duration, std::stop_token stop = {}) override;

    void advance(Duration duration);
    // Ends every wait now and every later one at once (false): for teardown.
    void release();

    // Sleeps blocked right now.
    int waiting() const;
    // Every sleep asked for, in order.
    std::vector<Duration> sleeps() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable_any moved_;
    TimePoint now_{};
    int waiting_ = 0;
    bool released_ = false;
    std::vector<Duration> sleeps_;
};

}  // namespace vt::test
