// Large values freed on a thread of their own: the caller waits for the free,
// or for its stop, whichever comes first.

#include "text/ReleaseElsewhere.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <semaphore>
#include <stop_token>
#include <thread>
#include <utility>

namespace vt {
namespace {

// A value whose freeing waits until the test lets it end, and says when it did.
struct SlowToFree {
    std::shared_ptr<std::binary_semaphore> mayEnd = std::make_shared<std::binary_semaphore>(0);
    std::shared_ptr<std::atomic<bool>> freed = std::make_shared<std::atomic<bool>>(false);

    SlowToFree() = default;
    SlowToFree(SlowToFree&& other) noexcept : mayEnd(std::move(other.mayEnd)), freed(std::move(other.freed)) {}
    SlowToFree& operator=(SlowToFree&&) = delete;
    ~SlowToFree() {
        if (!mayEnd) return;  // moved from
        mayEnd->acquire();
        freed->store(true);
    }
};

// Generous: only a wait that never ends fails here, never a slow machine.
constexpr auto kNever = std::chrono::minutes(2);

TEST(ReleaseElsewhere, TheWaitEndsOnceTheValueIsFreed) {
    SlowToFree value;
    const auto freed = value.freed;
    value.mayEnd->release();
    ReleaseElsewhere::awaiting(std::move(value), std::stop_token());
    EXPECT_TRUE(freed->load());
}

// A stop requested while a value is freed ends the wait at once; the freeing
// goes on alone and ends when it can.
TEST(ReleaseElsewhere, AStopEndsTheWaitWhileTheValueIsStillFreed) {
    SlowToFree value;
    const auto mayEnd = value.mayEnd;
    const auto freed = value.freed;
    std::stop_source stop;
    std::future<void> waited = std::async(std::launch::async, [&value, token = stop.get_token()] {
        ReleaseElsewhere::awaiting(std::move(value), token);
    });
    stop.request_stop();
    const bool ended = waited.wait_for(kNever) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the wait did not see the stop";
    EXPECT_FALSE(freed->load());
    mayEnd->release();
    for (auto until = std::chrono::steady_clock::now() + kNever; !freed->load() && std::chrono::steady_clock::now() < until;) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(freed->load());
}

}  // namespace
}  // namespace vt
