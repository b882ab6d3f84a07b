/*
 * Builds one reading of memory, system drive space, CPU share and uptime from Win32 calls. A
 * failed memory or disk call ends the sample, while the CPU share may be missing, as on the first
 * reading, which only sets the baseline in cpu_.
 */
#include "core/pc/system_sampler_win32.h"

#include <windows.h>

#include <new>
#include <vector>

namespace quillarene {
namespace {

using TickCount64Fn = ULONGLONG(WINAPI*)();

// Looked up at first use and never again.
TickCount64Fn tick64() {
    // Looking the function up at run time lets the program load where kernel32 lacks it.
    static const TickCount64Fn fn = [] {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        return kernel ? reinterpret_cast<TickCount64Fn>(
                            reinterpret_cast<void*>(GetProcAddress(kernel, "GetTickCount64")))
                      : nullptr;
    }();
    return fn;
}

std::uint64_t fileTime(const FILETIME& t) {
    return (std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace

std::wstring systemDriveWin32() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"SystemDrive", buffer, MAX_PATH);
    // When the buffer is too small the call returns the size needed, so such an n is not a text
    // length.
    if (n == 0 || n >= MAX_PATH) return L"C:";
    return std::wstring(buffer, n);
}

std::uint64_t tickCountMsWin32() {
    if (const TickCount64Fn fn = tick64()) return fn();
    // This 32-bit count starts again from zero after about 49.7 days.
    return GetTickCount();
}

bool hasTickCount64Win32() { return tick64() != nullptr; }

std::optional<SystemFigures> SystemSamplerWin32::sample() {
    try {
        SystemFigures f;

        MEMORYSTATUSEX memory{};
        memory.dwLength = sizeof(memory);
        if (!GlobalMemoryStatusEx(&memory)) return std::nullopt;
        f.ram = clampedMemoryLoad(memory.dwMemoryLoad);
        f.ramMb = mebibytes(memory.ullTotalPhys);

        const std::wstring drive = systemDriveWin32();
        ULARGE_INTEGER available{}, total{}, totalFree{};
        if (!GetDiskFreeSpaceExW(drive.c_str(), &available, &total, &totalFree))
            return std::nullopt;
        f.diskFree = gibibytes(available.QuadPart);
        f.diskTotal = gibibytes(total.QuadPart);

        FILETIME idle{}, kernel{}, user{};
        // A failed call leaves the baseline alone, so the next share covers the longer interval.
        if (GetSystemTimes(&idle, &kernel, &user))
            f.cpu = cpu_.update(fileTime(idle), fileTime(kernel), fileTime(user));

        f.up = static_cast<std::int64_t>(tickCountMsWin32() / 1000);
        return f;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace quillarene
