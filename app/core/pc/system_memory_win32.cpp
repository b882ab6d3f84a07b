#include "core/pc/system_memory_win32.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <psapi.h>

namespace quillarene {

std::optional<std::uint64_t> totalPhysicalMemoryMiBWin32() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.ullTotalPhys) / (1024ull * 1024ull);
}

std::optional<std::uint64_t> processWorkingSetMiBWin32() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    // kernel32's own export (Windows 7 on), so psapi.dll need not be linked.
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(counters.WorkingSetSize) / (1024ull * 1024ull);
}

unsigned logicalProcessorCountWin32() {
    // GetSystemInfo only sees the caller's processor group (at most 64 processors).
    const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    if (count > 0) {
        return static_cast<unsigned>(count);
    }
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1u;
}

}  // namespace quillarene
