#include "service/SystemClock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace vt {
namespace {

TEST(SystemClock, SleepsForTheTimeAndStopsEarlyWhenAsked) {
    SystemClock clock;
    const auto start = clock.now();
    EXPECT_TRUE(clock.sleep(30ms));
    EXPECT_GE(clock.now() - start, 30ms);

    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms);
        stop.request_stop();
    });
    const auto waited = clock.now();
    // An hour's sleep, ended by the stop: far sooner, however loaded the machine.
    EXPECT_FALSE(clock.sleep(1h, stop.get_token()));
    EXPECT_LT(clock.now() - waited, 5min);
    stopper.join();
    EXPECT_FALSE(clock.sleep(1ms, stop.get_token())) << "an earlier stop ends the wait at once";
}

}  // namespace
}  // namespace vt
