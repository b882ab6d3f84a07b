// The cost of one system reading under the Windows lane; the dashboard takes one a second.
#include <windows.h>

#include <cstdio>

#include "core/pc/system_sampler_win32.h"

int main() {
    quillarene::SystemSamplerWin32 sampler;
    sampler.sample();  // first use: looks up GetTickCount64
    constexpr int kRuns = 2000;
    LARGE_INTEGER frequency{}, start{}, end{};
    QueryPerformanceFrequency(&frequency);
    int failed = 0;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < kRuns; ++i)
        if (!sampler.sample()) ++failed;
    QueryPerformanceCounter(&end);
    const double meanMs =
        double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart) / kRuns;
    // The floor: the five kernel32 calls made directly.
    QueryPerformanceCounter(&start);
    for (int i = 0; i < kRuns; ++i) {
        MEMORYSTATUSEX m{};
        m.dwLength = sizeof(m);
        GlobalMemoryStatusEx(&m);
        ULARGE_INTEGER a{}, t{}, f{};
        GetDiskFreeSpaceExW(L"C:", &a, &t, &f);
        FILETIME idle{}, kernel{}, user{};
        GetSystemTimes(&idle, &kernel, &user);
        GetTickCount64();
    }
    QueryPerformanceCounter(&end);
    const double floorMs =
        double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart) / kRuns;
    std::printf(
        "sampler sample(): mean %.4f ms over %d readings (%d failed); direct calls %.4f ms;"
        " ratio %.2f; %s the 1 ms budget\n",
        meanMs, kRuns, failed, floorMs, floorMs > 0 ? meanMs / floorMs : 0.0,
        meanMs < 1.0 ? "within" : "OVER");
    return failed == 0 ? 0 : 1;
}
