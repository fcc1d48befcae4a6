// Large values freed on a few threads of their own: the caller waits for the
// free, or for its stop, whichever comes first, and never for a value handed
// over before its own.

#include "text/ReleaseElsewhere.h"

#include "core/FreeingThreadsHeld.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <future>
#include <memory>
#include <mutex>
#include <semaphore>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Allocations on a thread fail while this is set: the hand-over must then
// free the value where it is given, never throw. New and delete are
// replaced together (malloc and free), so that a sanitizer sees them match.
thread_local bool failAllocations = false;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (failAllocations) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return failAllocations ? nullptr : std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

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

// Waits (boundedly) until nothing handed over is left to free.
bool drained() {
    for (auto until = std::chrono::steady_clock::now() + kNever; std::chrono::steady_clock::now() < until;) {
        if (ReleaseElsewhere::pending() == 0) return true;
        std::this_thread::yield();
    }
    return false;
}

size_t threadCount() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

struct Flagged {
    std::shared_ptr<std::atomic<bool>> freed = std::make_shared<std::atomic<bool>>(false);
    Flagged() = default;
    Flagged(Flagged&& other) noexcept = default;
    ~Flagged() {
        if (freed) freed->store(true);
    }
};

// Values handed over while the freeing is slow queue up for a few threads:
// the process gains at most that many, however many wait, and each is freed.
TEST(ReleaseElsewhere, ManyValuesWaitForAFewThreads) {
    const size_t threadsBefore = threadCount();
    std::vector<std::shared_ptr<std::binary_semaphore>> mayEnd;
    std::vector<std::shared_ptr<std::atomic<bool>>> freed;
    for (int i = 0; i < 40; ++i) {
        SlowToFree value;
        mayEnd.push_back(value.mayEnd);
        freed.push_back(value.freed);
        ReleaseElsewhere::now(std::move(value));
    }
    EXPECT_LE(threadCount(), threadsBefore + ReleaseElsewhere::kThreads);
    EXPECT_GE(ReleaseElsewhere::pending(), 40u);
    for (const auto& end : mayEnd) end->release();
    ASSERT_TRUE(drained());
    for (const auto& flag : freed) EXPECT_TRUE(flag->load());
    EXPECT_LE(threadCount(), threadsBefore + ReleaseElsewhere::kThreads);
}

// Values waiting for a thread are taken up in the order given: with every
// thread held and one let go, that one frees them first to last.
TEST(ReleaseElsewhere, ValuesAreTakenUpInTheOrderGiven) {
    testing::FreeingThreadsHeld busy;
    ASSERT_TRUE(busy.held());
    struct Ordered {
        std::vector<int>* order;
        std::mutex* mutex;
        int number;
        Ordered(std::vector<int>* o, std::mutex* m, int n) : order(o), mutex(m), number(n) {}
        Ordered(Ordered&& other) noexcept : order(std::exchange(other.order, nullptr)), mutex(other.mutex), number(other.number) {}
        ~Ordered() {
            if (!order) return;  // moved from
            const std::lock_guard lock(*mutex);
            order->push_back(number);
        }
    };
    std::vector<int> order;
    std::mutex mutex;
    for (int number = 1; number <= 5; ++number) ReleaseElsewhere::now(Ordered(&order, &mutex, number));
    const auto allFreed = [&] {
        const std::lock_guard lock(mutex);
        return order.size() == 5;
    };
    EXPECT_FALSE(allFreed()) << "freed while every thread was held";
    busy.letGo();
    for (auto until = std::chrono::steady_clock::now() + kNever; !allFreed() && std::chrono::steady_clock::now() < until;) {
        std::this_thread::yield();
    }
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
    }
    busy.letGo(ReleaseElsewhere::kThreads);
    EXPECT_TRUE(drained());
}

// A value handed over is freed while one handed over before it still is
// (a stopped read's millions of rows): by another thread, or, where every
// thread is busy and the caller would wait for it, by the caller itself.
// Only a stopped caller, which waits for nothing, leaves it in the queue.
TEST(ReleaseElsewhere, ALaterValueIsFreedWhileAnEarlierOneStillIs) {
    struct Case {
        const char* name;
        size_t held;    // earlier values whose freeing holds a thread
        bool awaiting;  // how the later value is handed over
    };
    const Case cases[] = {
        {"behind one, awaiting", 1, true},
        {"behind one, now", 1, false},
        {"with every thread busy, awaiting", ReleaseElsewhere::kThreads, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FreeingThreadsHeld earlier(c.held);
        ASSERT_TRUE(earlier.held());
        Flagged later;
        const auto freed = later.freed;
        std::future<void> handed = std::async(std::launch::async, [&later, awaiting = c.awaiting] {
            if (awaiting) ReleaseElsewhere::awaiting(std::move(later), std::stop_token());
            else ReleaseElsewhere::now(std::move(later));
        });
        EXPECT_EQ(handed.wait_for(kNever), std::future_status::ready);
        for (auto until = std::chrono::steady_clock::now() + kNever; !freed->load() && std::chrono::steady_clock::now() < until;) {
            std::this_thread::yield();
        }
        EXPECT_TRUE(freed->load());
        earlier.letGo(c.held);
        EXPECT_TRUE(drained());
    }
    // Every thread busy and the stop requested: the caller returns at once,
    // and the value is freed once a thread is let go.
    testing::FreeingThreadsHeld earlier;
    ASSERT_TRUE(earlier.held());
    std::stop_source stop;
    stop.request_stop();
    Flagged later;
    const auto freed = later.freed;
    ReleaseElsewhere::awaiting(std::move(later), stop.get_token());
    EXPECT_FALSE(freed->load()) << "freed by the stopped caller";
    earlier.letGo(ReleaseElsewhere::kThreads);
    EXPECT_TRUE(drained());
    EXPECT_TRUE(freed->load());
}


// Handing a value over from a destructor: where no memory is left for the
// hand-over, the value is freed at once where it is given, and nothing is
// thrown (which would end the process here).
TEST(ReleaseElsewhere, WithoutRoomForTheHandOverTheValueIsFreedWhereItIsGiven) {
    struct HandsOverWhenFreed {
        Flagged value;
        bool awaiting;
        ~HandsOverWhenFreed() {
            failAllocations = true;
            if (awaiting) ReleaseElsewhere::awaiting(std::move(value), std::stop_token());
            else ReleaseElsewhere::now(std::move(value));
            failAllocations = false;
        }
    };
    for (const bool awaiting : {false, true}) {
        SCOPED_TRACE(awaiting ? "awaiting" : "now");
        std::shared_ptr<std::atomic<bool>> freed;
        {
            HandsOverWhenFreed owner{Flagged(), awaiting};
            freed = owner.value.freed;
        }
        EXPECT_TRUE(freed->load());
    }
}

// The memory this process has mapped, from /proc/self/status.
uint64_t mappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

// Frees a value with no room left in the address space for another thread's
// stack, and ends the process: 0 once the value is freed, 1 when it is not
// (in time), 2 when freeing threw, 3 when no limit could be set.
[[noreturn]] void freeWithoutRoomForAThread(bool awaiting) {
    auto freed = std::make_shared<std::atomic<bool>>(false);
    struct Flags {
        std::shared_ptr<std::atomic<bool>> freed;
        explicit Flags(std::shared_ptr<std::atomic<bool>> flag) : freed(std::move(flag)) {}
        Flags(Flags&& other) noexcept = default;
        ~Flags() {
            if (freed) freed->store(true);
        }
    } value(freed);
    const rlimit room{mappedBytes() + (uint64_t{1} << 20), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &room) != 0) ::_exit(3);
    try {
        if (awaiting) ReleaseElsewhere::awaiting(std::move(value), std::stop_token());
        else ReleaseElsewhere::now(std::move(value));
    } catch (...) {
        ::_exit(2);
    }
    for (auto until = std::chrono::steady_clock::now() + kNever; !freed->load() && std::chrono::steady_clock::now() < until;) {
        std::this_thread::yield();
    }
    ::_exit(freed->load() ? 0 : 1);
}

// Where no thread can be made (the system is out of them, or of memory for
// their stacks), the value is freed where it is given, and neither way of
// freeing throws: a reader's tree is freed in a destructor, where a throw
// ends the process. Each case runs in a process of its own, started afresh
// so that no stack of an earlier thread is there to be reused.
TEST(ReleaseElsewhere, WithoutAThreadTheValueIsFreedWhereItIsGiven) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer maps far more than a limit on the address space allows";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(freeWithoutRoomForAThread(false), ::testing::ExitedWithCode(0), "") << "now";
    EXPECT_EXIT(freeWithoutRoomForAThread(true), ::testing::ExitedWithCode(0), "") << "awaiting";
}

}  // namespace
}  // namespace vt
