#pragma once

// The peak resident size of the test process over one step: a transient
// block (an array's old copy while it grows) shows in the peak, not in the
// heap the step leaves behind. Linux: /proc/self/clear_refs and VmHWM.

#include <cstdint>
#include <fstream>
#include <malloc.h>
#include <string>

namespace harness {

// glibc maps a block above a threshold on its own, and a realloc then moves
// its pages instead of copying them; freeing such a block raises the
// threshold (up to 32 MB). A test of growth in place sets it back to where
// a fresh run starts, so earlier tests in the process do not change the peak.
inline void MapLargeBlocksAsAFreshRun()
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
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

// Starts a step whose peak a test judges: the allocator's threshold as a
// fresh run has it, the peak set to what the process holds now, and that in
// residentBefore. False where the kernel refuses or shows no figures, and the
// test then has no peak to judge.
inline bool BeginPeakStep(int64_t& residentBefore)
{
    MapLargeBlocksAsAFreshRun();
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    residentBefore = ResidentBytes();
    return static_cast<bool>(clear) && residentBefore > 0 && ResidentPeakBytes() > 0;
}

}  // namespace harness
