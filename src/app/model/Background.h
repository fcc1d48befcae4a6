#pragma once

#include "service/Clock.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace vt {

// Runs blocking core work off the GUI thread. `co_await onWorker(...)` resumes
// on the awaiting (GUI) thread with the work's result; an exception thrown by
// the work is rethrown there unchanged.
//
// GCC 12 destroys a lambda that is made inside a co_await expression twice
// (a double free once it captures a string, a path or a shared_ptr). So work
// that owns anything is named first and handed over by name (it is moved from):
//     auto work = [files = std::move(files)] { return read(files); };
//     auto result = co_await onWorker(work);
// A lambda written inside the call compiles only while it captures nothing
// that needs destroying (pointers, numbers).
namespace background {

// The pool for short blocking calls (files, network).
QThreadPool& workers();
// A separate pool for long waits on the clock, so that waiting never starves reads.
QThreadPool& sleepers();

template <class R>
struct Outcome {
    std::optional<R> value;
    std::exception_ptr error;
};
template <>
struct Outcome<void> {
    std::exception_ptr error;
};

// Resumes on the awaiting thread with the outcome of work already running.
// The outcome is moved out of the future: awaiting the future itself would
// copy it on the awaiting thread (a listing of thousands of rows, say).
template <class R>
QCoro::Task<R> awaitOutcome(QFuture<Outcome<R>> future) {
    QFuture<void> finished(future);
    co_await finished;
    Outcome<R> outcome = future.takeResult();
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<R>) co_return std::move(*outcome.value);
}

}  // namespace background

// Not a coroutine itself: the work is handed to the pool before this returns,
// so no coroutine frame holds a copy of the callable.
template <class F>
auto onWorker(F& work, QThreadPool* pool = nullptr) -> QCoro::Task<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    using O = background::Outcome<R>;
    QThreadPool* target = pool ? pool : &background::workers();
    QFuture<O> future = QtConcurrent::run(target, [task = std::move(work)]() mutable {
        O result;
        try {
            if constexpr (std::is_void_v<R>) {
                task();
            } else {
                result.value.emplace(task());
            }
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    });
    return background::awaitOutcome<R>(std::move(future));
}

// Work that owns nothing may be written in place.
template <class F>
    requires(!std::is_lvalue_reference_v<F>)
auto onWorker(F&& work, QThreadPool* pool = nullptr) -> QCoro::Task<std::invoke_result_t<F&>> {
    static_assert(std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                  "Name this work first and pass it by name: auto work = [...] { ... }; co_await onWorker(work); "
                  "(GCC 12 destroys a capturing lambda made inside co_await twice; see Background.h)");
    F named = std::move(work);
    return onWorker(named, pool);
}

// Waits on the model's clock without blocking the GUI thread; false when `stop` ended it early.
QCoro::Task<bool> sleepOn(Clock& clock, Clock::Duration duration, std::stop_token stop = {});

// Logs a failure that nothing shows to the user, with the message of the
// exception inside (unwrapped when Qt wrapped a worker's exception).
void logFailure(const char* doing, std::exception_ptr error);

// Starts an operation that nobody awaits. Its exceptions are caught and logged
// (a dropped task would swallow them silently).
void launch(QCoro::Task<> task);

}  // namespace vt
