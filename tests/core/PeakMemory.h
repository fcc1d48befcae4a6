#pragma once

#include <fstream>
#include <string>

namespace vt::testing {

// A line of /proc/self/status that counts kB (such as "VmRSS:"); -1 when unknown.
inline long statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    }
    return -1;
}

// The peak resident memory of this process so far (VmHWM), in KiB; -1 when unknown.
inline long peakKilobytes() { return statusKilobytes("VmHWM:"); }

// The resident memory of this process now (VmRSS), in KiB; -1 when unknown.
inline long residentKilobytes() { return statusKilobytes("VmRSS:"); }

// Starts the peak count again from the memory in use now.
inline void restartPeakCount() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace vt::testing
