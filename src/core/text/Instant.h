#pragma once

#include <chrono>

namespace vt {

// A point in time on the system clock, to the microsecond. Nanosecond
// system_clock time points cannot reach back to year 1, which the distant-past
// stand-in for "unknown" needs.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// 0001-01-01T00:00:00Z: the time given when a real one could not be read; it
// sorts before every real time.
inline constexpr Instant distantPast =
    Instant{std::chrono::sys_days{std::chrono::year{1} / std::chrono::January / 1}};

}  // namespace vt
