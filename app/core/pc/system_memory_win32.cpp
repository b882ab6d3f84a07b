#include "core/pc/system_memory_win32.h"

#include <windows.h>

namespace quillarene {

std::optional<std::uint64_t> totalPhysicalMemoryMiBWin32() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.ullTotalPhys) / (1024ull * 1024ull);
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
