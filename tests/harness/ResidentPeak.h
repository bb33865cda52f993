#pragma once

// The peak resident size of the test process over one step: a transient
// block (an array's old copy while it grows) shows in the peak, not in the
// heap the step leaves behind. Linux: /proc/self/clear_refs and VmHWM.

#include <cstdint>
#include <fstream>
#include <string>

namespace harness {

// Sets the peak to what the process holds now; false where the kernel
// refuses, and a test then has no peak to judge.
inline bool ResetResidentPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// VmHWM (peak) or VmRSS (now) of /proc/self/status in bytes, -1 if absent.
inline int64_t ResidentFigure(const std::string& label)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(label + ":", 0) == 0)
            return std::stoll(line.substr(label.size() + 1)) * 1024;
    return -1;
}

inline int64_t ResidentPeakBytes()
{
    return ResidentFigure("VmHWM");
}

inline int64_t ResidentBytes()
{
    return ResidentFigure("VmRSS");
}

} // namespace harness
