#pragma once

#include "service/Clock.h"

namespace vt {

// CLOCK_BOOTTIME: monotonic and counting through suspend, so a long wait ends
// on time after the machine wakes.
class SystemClock final : public Clock {
public:
    TimePoint now() const override;
    bool sleep(Duration duration, std::stop_token stop = {}) override;
};

}  // namespace vt
