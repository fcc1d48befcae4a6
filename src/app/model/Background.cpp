#include "model/Background.h"

#include <QDebug>
#include <QUnhandledException>

#include <thread>

namespace vt {

namespace background {

QThreadPool& workers() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        // Blocking file and network calls: more threads than cores, since most wait on I/O.
        made->setMaxThreadCount(std::max(8, 2 * static_cast<int>(std::thread::hardware_concurrency())));
        made->setExpiryTimeout(30000);
        return made;
    }();
    return *pool;
}

QThreadPool& sleepers() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        // Every toast and loop holds one thread while it waits.
        made->setMaxThreadCount(64);
        made->setExpiryTimeout(30000);
        return made;
    }();
    return *pool;
}

}  // namespace background

QCoro::Task<bool> sleepOn(Clock& clock, Clock::Duration duration, std::stop_token stop) {
    auto wait = [&clock, duration, stop] { return clock.sleep(duration, stop); };
    co_return co_await onWorker(wait, &background::sleepers());
}

namespace {

QCoro::Task<> guarded(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (const QUnhandledException& wrapped) {
        try {
            if (wrapped.exception()) std::rethrow_exception(wrapped.exception());
            qWarning("Background operation failed");
        } catch (const std::exception& error) {
            qWarning("Background operation failed: %s", error.what());
        } catch (...) {
            qWarning("Background operation failed");
        }
    } catch (const std::exception& error) {
        qWarning("Background operation failed: %s", error.what());
    } catch (...) {
        qWarning("Background operation failed");
    }
}

}  // namespace

void launch(QCoro::Task<> task) {
    // The pools are leaked on purpose: a thread still waiting at exit must not
    // make the process wait for it.
    guarded(std::move(task));
}

}  // namespace vt
