#pragma once

#include <sys/resource.h>

namespace vt::bench {

// The most memory this process has held so far, in MB.
inline long peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace vt::bench
