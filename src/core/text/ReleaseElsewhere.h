#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace vt {

// Frees large values on threads of their own, so that a reader need not wait
// while a tree of hundreds of MB is freed: a read whose stop was requested
// ends at once, and the freeing goes on beside it. A few long-lived threads
// free the values handed over, each taken up in the order given, so that a
// value handed over later is never held up behind an earlier one that takes
// seconds to free; each thread gives the memory it freed back to the system
// before it counts the value done, since a freed tree of small blocks would
// otherwise stay with the process. Neither way of handing a value over
// throws: both are called from destructors and catch blocks, where a throw
// ends the process or replaces what is in flight. Where no thread can be
// made, or no room found for the hand-over, the value is freed where it is
// given.
class ReleaseElsewhere {
public:
    // The most threads that ever free values at once.
    static constexpr size_t kThreads = 4;

    // Frees `value` elsewhere; returns at once.
    template <class T>
    static void now(T&& value) noexcept {
        hand(std::forward<T>(value), nullptr);
    }
    // Frees `value` elsewhere and waits until it is freed, so that what the
    // caller reads next never lives beside it; the wait ends early once
    // `stop` is requested. Values handed over earlier are not waited for:
    // where every thread is busy with them, the value is freed here instead,
    // unless the stop was requested already.
    template <class T>
    static void awaiting(T&& value, const std::stop_token& stop) noexcept {
        hand(std::forward<T>(value), &stop);
    }

    // The values handed over whose memory is not yet given back.
    static size_t pending() noexcept;

    // A value handed over, linked into the queue without allocating again.
    struct Held {
        virtual ~Held() = default;
        Held* next = nullptr;
        uint64_t place = 0;  // its number in the order given
    };

private:
    template <class V>
    struct HeldValue final : Held {
        explicit HeldValue(V&& v) noexcept : value(std::move(v)) {}
        V value;
    };

    template <class T>
    static void hand(T&& value, const std::stop_token* stop) noexcept {
        static_assert(!std::is_lvalue_reference_v<T>, "the value is given up, not copied");
        using V = std::decay_t<T>;
        static_assert(std::is_nothrow_move_constructible_v<V>);
        Held* held = new (std::nothrow) HeldValue<V>(std::move(value));
        if (!held) {
            const V dropped(std::move(value));  // freed here, as it leaves this scope
            return;
        }
        start(held, stop);
    }

    // Queues `held` (taking it over), or frees it here where no thread can
    // free it; with `stop`, waits as awaiting() says.
    static void start(Held* held, const std::stop_token* stop) noexcept;
};

}  // namespace vt
