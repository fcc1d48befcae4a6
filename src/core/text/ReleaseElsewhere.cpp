#include "text/ReleaseElsewhere.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

namespace vt {

namespace {

// The queue and the one thread that empties it. Made in static storage and
// never destroyed: the thread may still wait on it while the process exits.
struct Worker {
    std::mutex mutex;
    std::condition_variable queued;  // the thread waits here for values
    std::condition_variable freed;   // awaiting callers wait here for theirs
    ReleaseElsewhere::Held* head = nullptr;
    ReleaseElsewhere::Held* tail = nullptr;
    uint64_t handed = 0;  // values queued so far; each one's number is its place
    uint64_t done = 0;    // values freed so far, in the order queued
    bool running = false;
    std::thread::id thread;
};

Worker& worker() noexcept {
    alignas(Worker) static unsigned char storage[sizeof(Worker)];
    static Worker* const made = new (storage) Worker;
    return *made;
}

void drain() noexcept {
    Worker& w = worker();
    std::unique_lock lock(w.mutex);
    for (;;) {
        w.queued.wait(lock, [&w] { return w.head != nullptr; });
        ReleaseElsewhere::Held* held = w.head;
        w.head = held->next;
        if (!w.head) w.tail = nullptr;
        lock.unlock();
        delete held;
        lock.lock();
        ++w.done;
        w.freed.notify_all();
    }
}

// Starts the thread once; false where none can be made (the system is out of
// threads, or of memory for a stack), in which case a later call tries again.
bool ensureRunning(Worker& w) noexcept {
    if (w.running) return true;
    try {
        std::thread thread(drain);
        w.thread = thread.get_id();
        thread.detach();
        w.running = true;
    } catch (...) {
    }
    return w.running;
}

}  // namespace

size_t ReleaseElsewhere::pending() noexcept {
    Worker& w = worker();
    const std::lock_guard lock(w.mutex);
    return static_cast<size_t>(w.handed - w.done);
}

void ReleaseElsewhere::start(Held* held, const std::stop_token* stop) noexcept {
    Worker& w = worker();
    uint64_t place = 0;
    {
        const std::lock_guard lock(w.mutex);
        // The thread itself never waits for what it has yet to free.
        const bool queue = ensureRunning(w) && !(stop && std::this_thread::get_id() == w.thread);
        if (queue) {
            (w.tail ? w.tail->next : w.head) = held;
            w.tail = held;
            place = ++w.handed;
            w.queued.notify_one();
        }
    }
    if (place == 0) {
        delete held;
        return;
    }
    if (!stop) return;
    // Registered before the lock is taken: it runs at once when the stop
    // was already requested, and it takes the lock itself.
    const std::stop_callback wake(*stop, [&w] {
        const std::lock_guard lock(w.mutex);
        w.freed.notify_all();
    });
    std::unique_lock lock(w.mutex);
    w.freed.wait(lock, [&] { return w.done >= place || stop->stop_requested(); });
}

}  // namespace vt
