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

void logFailure(const char* doing, std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
        qWarning("%s failed", doing);
    } catch (const QUnhandledException& wrapped) {
        if (wrapped.exception()) {
            logFailure(doing, wrapped.exception());
        } else {
            qWarning("%s failed", doing);
        }
    } catch (const std::exception& failure) {
        qWarning("%s failed: %s", doing, failure.what());
    } catch (...) {
        qWarning("%s failed", doing);
    }
}

namespace {

QCoro::Task<> guarded(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        logFailure("Background operation", std::current_exception());
    }
}

}  // namespace

void launch(QCoro::Task<> task) {
    // The pools are leaked on purpose: a thread still waiting at exit must not
    // make the process wait for it.
    guarded(std::move(task));
}

}  // namespace vt
