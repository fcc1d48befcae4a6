#pragma once

#include <fstream>
#include <string>

namespace vt::testing {

// The peak resident memory of this process so far (VmHWM), in KiB; -1 when unknown.
inline long peakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Starts the peak count again from the memory in use now.
inline void restartPeakCount() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace vt::testing
