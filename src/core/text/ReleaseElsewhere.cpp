#include "text/ReleaseElsewhere.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vt {

namespace {

// The queue and the threads that empty it. Made in static storage and never
// destroyed: the threads may still wait on it while the process exits.
struct Worker {
    std::mutex mutex;
    std::condition_variable queued;  // idle threads wait here for values
    std::condition_variable freed;   // awaiting callers wait here for theirs
    ReleaseElsewhere::Held* head = nullptr;
    ReleaseElsewhere::Held* tail = nullptr;
    uint64_t handed = 0;  // values queued so far; each one's number is its place
    uint64_t taken = 0;   // the place of the latest value a thread took up: all before it were taken too
    std::array<uint64_t, ReleaseElsewhere::kThreads> freeing{};  // each thread's value being freed, or 0
    size_t threads = 0;     // threads made
    size_t idle = 0;        // of them, those waiting for a value
    size_t waiting = 0;     // values queued and not yet taken up
    size_t unreturned = 0;  // values queued whose memory is not yet given back

    // Whether the value at `place` is freed: taken up, and by no thread now.
    bool isFreed(uint64_t place) const {
        if (taken < place) return false;
        for (const uint64_t busy : freeing) {
            if (busy == place) return false;
        }
        return true;
    }
};

Worker& worker() noexcept {
    alignas(Worker) static unsigned char storage[sizeof(Worker)];
    static Worker* const made = new (storage) Worker;
    return *made;
}

thread_local bool onFreeingThread = false;

// A value freed is a tree of small blocks, which the allocator keeps for
// reuse by the thread that made them: a read's worker that may not read
// again for long, or never. Given back, the process returns to its size
// before the read, whichever way the read ended.
void giveBack() noexcept {
// ThreadSanitizer brings its own allocator, whose blocks glibc's trim must
// not walk.
#if defined(__GLIBC__) && !defined(__SANITIZE_THREAD__)
    ::malloc_trim(0);
#endif
}

void drain(size_t slot) noexcept {
    onFreeingThread = true;
    Worker& w = worker();
    std::unique_lock lock(w.mutex);
    for (;;) {
        ++w.idle;
        w.queued.wait(lock, [&w] { return w.head != nullptr; });
        --w.idle;
        ReleaseElsewhere::Held* held = w.head;
        w.head = held->next;
        if (!w.head) w.tail = nullptr;
        --w.waiting;
        w.taken = held->place;
        w.freeing[slot] = held->place;
        lock.unlock();
        delete held;
        lock.lock();
        w.freeing[slot] = 0;
        w.freed.notify_all();
        lock.unlock();
        giveBack();
        lock.lock();
        --w.unreturned;
    }
}

// Makes one more thread; false where none can be made (the system is out of
// threads, or of memory for a stack), in which case a later call tries again.
bool addThread(Worker& w) noexcept {
    try {
        std::thread thread(drain, w.threads);
        thread.detach();
        ++w.threads;
        return true;
    } catch (...) {
        return false;
    }
}

// Whether a thread takes up a value queued now without waiting for one in
// flight to be freed: an idle one, or one made for it.
bool threadFreeFor(Worker& w) noexcept {
    return w.waiting < w.idle || (w.threads < ReleaseElsewhere::kThreads && addThread(w));
}

}  // namespace

size_t ReleaseElsewhere::pending() noexcept {
    Worker& w = worker();
    const std::lock_guard lock(w.mutex);
    return w.unreturned;
}

void ReleaseElsewhere::start(Held* held, const std::stop_token* stop) noexcept {
    Worker& w = worker();
    uint64_t place = 0;
    {
        const std::lock_guard lock(w.mutex);
        // A freeing thread never waits for what it or another has yet to
        // free. A caller that would wait for its value behind earlier ones
        // frees it itself instead, which takes no longer; one that will not
        // wait (its stop was requested) leaves it in the queue.
        const bool waits = stop && !stop->stop_requested();
        const bool queue = !(stop && onFreeingThread) && (threadFreeFor(w) || (w.threads > 0 && !waits));
        if (queue) {
            held->place = ++w.handed;
            (w.tail ? w.tail->next : w.head) = held;
            w.tail = held;
            ++w.waiting;
            ++w.unreturned;
            w.queued.notify_one();
            place = held->place;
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
    w.freed.wait(lock, [&] { return w.isFreed(place) || stop->stop_requested(); });
}

}  // namespace vt
