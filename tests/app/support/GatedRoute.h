#pragma once

#include "app/support/ModelHarness.h"
#include "app/support/ReplyGate.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace vt::test {

// A route on the harness's fake service that answers reply(call), counting
// calls from 1; the first call waits for `gate` (when one is given) before it
// answers. Later routes win over the built-in ones.
inline void gatedRoute(ModelHarness& harness, const std::string& method, const std::string& path,
                       std::shared_ptr<ReplyGate> gate, std::function<FakeReply(int call)> reply) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    harness.service().route(method, path, [gate, reply, calls](const RecordedRequest&, const auto&) {
        const int call = ++*calls;
        if (gate && call == 1) gate->pass();
        return reply(call);
    });
}

}  // namespace vt::test
