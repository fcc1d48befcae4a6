#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

namespace vt::bench {

// The most memory this process has held so far, in MB.
inline long peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Starts a new peak at what the process holds now, after handing freed memory
// back, so that peakSinceResetMb() gives one step's peak; peakRssMb() then
// counts from here too (Linux keeps one peak for both).
inline void resetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The most memory held since the last resetPeak() (since the start without
// one), in MB; 0 where /proc does not say.
inline long peakSinceResetMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    }
    return 0;
}

}  // namespace vt::bench
