#pragma once

#include "app/support/ModelHarness.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace vt::test {

namespace driven_detail {

inline QCoro::Task<> markDone(QCoro::Task<> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}

}  // namespace driven_detail

// Runs an operation that pauses on the model's clock to its end, moving the
// stepped clock on in small steps whenever something waits on it. False when
// the operation never ended.
inline bool finishDriven(ModelHarness& harness, QCoro::Task<> task,
                         std::chrono::milliseconds step = std::chrono::milliseconds(10)) {
    auto done = std::make_shared<bool>(false);
    auto wrapper = driven_detail::markDone(std::move(task), done);
    return ModelHarness::waitUntil([&] {
        if (*done) return true;
        if (harness.clock().waiting() > 0) harness.clock().advance(step);
        return false;
    });
}

}  // namespace vt::test
