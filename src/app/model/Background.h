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

}  // namespace background

template <class F>
auto onWorker(F work, QThreadPool* pool = nullptr) -> QCoro::Task<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    using O = background::Outcome<R>;
    QThreadPool* target = pool ? pool : &background::workers();
    O outcome = co_await QtConcurrent::run(target, [work = std::move(work)]() mutable {
        O result;
        try {
            if constexpr (std::is_void_v<R>) {
                work();
            } else {
                result.value.emplace(work());
            }
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    });
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<R>) co_return std::move(*outcome.value);
}

// Waits on the model's clock without blocking the GUI thread; false when `stop` ended it early.
QCoro::Task<bool> sleepOn(Clock& clock, Clock::Duration duration, std::stop_token stop = {});

// Starts an operation that nobody awaits. Its exceptions are caught and logged
// (a dropped task would swallow them silently).
void launch(QCoro::Task<> task);

}  // namespace vt
