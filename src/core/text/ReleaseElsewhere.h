#pragma once

#include <cstddef>
#include <new>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace vt {

// Frees large values on a thread of its own, so that a reader need not wait
// while a tree of hundreds of MB is freed: a read whose stop was requested
// ends at once, and the freeing goes on beside it. One long-lived thread
// frees every value handed over, in the order given. Neither way of handing
// a value over throws: both are called from destructors and catch blocks,
// where a throw ends the process or replaces what is in flight. Where no
// thread can be made, or no room found for the hand-over, the value is freed
// where it is given.
class ReleaseElsewhere {
public:
    // Frees `value` elsewhere; returns at once.
    template <class T>
    static void now(T&& value) noexcept {
        hand(std::forward<T>(value), nullptr);
    }
    // Frees `value` elsewhere and waits until it is freed (with whatever was
    // handed over before it), so that what the caller reads next never lives
    // beside it; the wait ends early once `stop` is requested.
    template <class T>
    static void awaiting(T&& value, const std::stop_token& stop) noexcept {
        hand(std::forward<T>(value), &stop);
    }

    // The values handed over and not yet freed.
    static size_t pending() noexcept;

    // A value handed over, linked into the queue without allocating again.
    struct Held {
        virtual ~Held() = default;
        Held* next = nullptr;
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
