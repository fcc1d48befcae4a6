#pragma once

#include <time.h>

namespace vt::bench {

// The CPU time the process has used, in seconds: a read's own cost, whatever
// else the machine runs, with any thread the read hands work to (a large
// tree is freed on one). A bench runs nothing else beside a read it times.
inline double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace vt::bench
