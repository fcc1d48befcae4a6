#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vt::test {

// Holds fake-service replies back until the test opens it, so a test can act
// while a request is in flight. Shared by the test and the service's routes.
class ReplyGate {
public:
    // Called by a route: counts the arrival and blocks until open (or a safety limit).
    void pass() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int arrived() const {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int arrived_ = 0;
};

}  // namespace vt::test
