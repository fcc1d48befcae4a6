#pragma once

#include <memory>
#include <stop_token>
#include <utility>

namespace vt {

// Frees large values on a thread of their own, so that a reader need not wait
// while a tree of hundreds of MB is freed: a read whose stop was requested
// ends at once, and the freeing goes on beside it. Where no thread can be
// made, the value is freed where it is given; neither way throws but for the
// memory to hold the value.
class ReleaseElsewhere {
public:
    // Frees `value` on a thread of its own; returns at once.
    template <class T>
    static void now(T&& value) {
        start(std::make_shared<std::decay_t<T>>(std::forward<T>(value)), nullptr);
    }
    // Frees `value` on a thread of its own and waits until it is freed, so
    // that what the caller reads next never lives beside it; the wait ends
    // early once `stop` is requested.
    template <class T>
    static void awaiting(T&& value, const std::stop_token& stop) {
        start(std::make_shared<std::decay_t<T>>(std::forward<T>(value)), &stop);
    }

private:
    static void start(std::shared_ptr<void> held, const std::stop_token* stop);
};

}  // namespace vt
