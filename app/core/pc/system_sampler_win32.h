#pragma once

#include <optional>
#include <string>

#include "core/pc/system_figures.h"

namespace quillarene {

// Reads memory, the system drive, the processor times and the uptime through kernel32. Keeps
// only the CPU baseline between two readings; one owner each, so each has its own baseline.
class SystemSamplerWin32 {
public:
    // Nothing when the memory or the disk cannot be read (the CPU baseline then stays).
    std::optional<SystemFigures> sample();
    bool hasCpuBaseline() const { return cpu_.hasBaseline(); }

private:
    CpuMeter cpu_;
};

// The value of SystemDrive, or "C:" when it is not set.
std::wstring systemDriveWin32();

// Milliseconds since Windows started: GetTickCount64, looked up once, else GetTickCount.
std::uint64_t tickCountMsWin32();
// Whether kernel32 has GetTickCount64 (so the count does not wrap after 49.7 days).
bool hasTickCount64Win32();

}  // namespace quillarene
