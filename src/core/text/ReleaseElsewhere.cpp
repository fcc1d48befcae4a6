#include "text/ReleaseElsewhere.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vt {

void ReleaseElsewhere::start(std::shared_ptr<void> held, const std::stop_token* stop) {
    struct Freed {
        std::mutex mutex;
        std::condition_variable_any changed;
        bool done = false;
    };
    const auto freed = std::make_shared<Freed>();
    std::thread([held = std::move(held), freed]() mutable {
        held.reset();
        const std::lock_guard lock(freed->mutex);
        freed->done = true;
        freed->changed.notify_all();
    }).detach();
    if (!stop) return;
    std::unique_lock lock(freed->mutex);
    freed->changed.wait(lock, *stop, [&freed] { return freed->done; });
}

}  // namespace vt
