#pragma once

#include "text/ReleaseElsewhere.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <semaphore>
#include <utility>

namespace vt::testing {

// Values handed over to be freed whose freeing holds a freeing thread until
// the test lets it go: with ReleaseElsewhere::kThreads of them, every
// freeing thread is busy, and what is handed over next waits in the queue.
class FreeingThreadsHeld {
public:
    // Hands `count` values over, and returns once each holds a thread (false
    // from held() where one never did).
    explicit FreeingThreadsHeld(size_t count = ReleaseElsewhere::kThreads) : count_(count) {
        for (size_t i = 0; i < count; ++i) ReleaseElsewhere::now(Holder{state_});
        for (size_t i = 0; i < count && held_; ++i) held_ = state_->holding.try_acquire_for(std::chrono::minutes(2));
    }
    ~FreeingThreadsHeld() { letGo(count_); }
    FreeingThreadsHeld(const FreeingThreadsHeld&) = delete;
    FreeingThreadsHeld& operator=(const FreeingThreadsHeld&) = delete;

    bool held() const { return held_; }
    // Lets `count` more of the threads go on.
    void letGo(size_t count = 1) {
        for (; count > 0 && let_ < count_; --count, ++let_) state_->mayEnd.release();
    }

private:
    struct State {
        std::counting_semaphore<> holding{0};
        std::counting_semaphore<> mayEnd{0};
    };
    struct Holder {
        std::shared_ptr<State> state;
        explicit Holder(std::shared_ptr<State> shared) : state(std::move(shared)) {}
        Holder(Holder&&) noexcept = default;
        ~Holder() {
            if (!state) return;  // moved from
            state->holding.release();
            state->mayEnd.acquire();
        }
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
    size_t count_;
    size_t let_ = 0;
    bool held_ = true;
};

}  // namespace vt::testing
