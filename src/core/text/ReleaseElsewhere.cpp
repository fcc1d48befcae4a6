#include "text/ReleaseElsewhere.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace vt {

void ReleaseElsewhere::start(std::shared_ptr<void> held, const std::stop_token* stop) {
    struct Freed {
        std::mutex mutex;
        std::condition_variable_any changed;
        bool done = false;
    };
    const auto freed = std::make_shared<Freed>();
    try {
        std::thread([held = std::move(held), freed]() mutable {
            held.reset();
            const std::lock_guard lock(freed->mutex);
            freed->done = true;
            freed->changed.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had (the system is out of them, or of memory for
        // their stacks): the value went with the task that was never started,
        // freed here, and there is nothing to wait for.
        return;
    }
    if (!stop) return;
    std::unique_lock lock(freed->mutex);
    freed->changed.wait(lock, *stop, [&freed] { return freed->done; });
}

}  // namespace vt
