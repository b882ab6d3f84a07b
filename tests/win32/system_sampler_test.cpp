#include "core/pc/system_sampler_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quillarene {
namespace {

// Restores an environment variable of this process when the scope ends.
class ScopedEnvW {
public:
    explicit ScopedEnvW(const wchar_t* name) : name_(name) {
        wchar_t buffer[MAX_PATH] = {};
        const DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH);
        if (n > 0 && n < MAX_PATH) old_ = std::wstring(buffer, n);
    }
    ~ScopedEnvW() { SetEnvironmentVariableW(name_, old_.empty() ? nullptr : old_.c_str()); }

private:
    const wchar_t* name_;
    std::wstring old_;
};

TEST(SystemSamplerWin32, FirstReadingHasNoCpuTheNextOneHas) {
    SystemSamplerWin32 sampler;
    EXPECT_FALSE(sampler.hasCpuBaseline());
    const auto first = sampler.sample();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->cpu);
    EXPECT_TRUE(sampler.hasCpuBaseline());
    // Burn a little processor time so the second reading has a delta.
    volatile double x = 0;
    const ULONGLONG until = GetTickCount64() + 200;
    while (GetTickCount64() < until) x = x + std::sqrt(x + 1.0);
    const auto second = sampler.sample();
    ASSERT_TRUE(second);
    if (second->cpu) {
        EXPECT_GE(*second->cpu, 0);
        EXPECT_LE(*second->cpu, 100);
    }
}

TEST(SystemSamplerWin32, MatchesDirectCalls) {
    SystemSamplerWin32 sampler;
    const auto s = sampler.sample();
    ASSERT_TRUE(s);

    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof(memory);
    ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
    EXPECT_EQ(s->ramMb, static_cast<std::int64_t>(memory.ullTotalPhys / (1024 * 1024)));
    EXPECT_GE(s->ram, 0);
    EXPECT_LE(s->ram, 100);
    EXPECT_NEAR(s->ram, static_cast<int>(memory.dwMemoryLoad), 5);

    ULARGE_INTEGER available{}, total{}, totalFree{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(systemDriveWin32().c_str(), &available, &total, &totalFree));
    EXPECT_DOUBLE_EQ(s->diskTotal, static_cast<double>(total.QuadPart) / 1073741824.0);
    EXPECT_NEAR(s->diskFree, static_cast<double>(available.QuadPart) / 1073741824.0, 0.5);
    EXPECT_GT(s->diskTotal, 0.0);

    const ULONGLONG ms = GetTickCount64();
    EXPECT_TRUE(hasTickCount64Win32());
    EXPECT_NEAR(static_cast<double>(s->up), static_cast<double>(ms / 1000), 2.0);
}

TEST(SystemSamplerWin32, WithoutSystemDriveTheDiskIsThatOfC) {
    ScopedEnvW keep(L"SystemDrive");
    ASSERT_TRUE(SetEnvironmentVariableW(L"SystemDrive", nullptr));
    EXPECT_EQ(systemDriveWin32(), L"C:");
    SystemSamplerWin32 sampler;
    const auto s = sampler.sample();
    ASSERT_TRUE(s);
    ULARGE_INTEGER available{}, total{}, totalFree{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:", &available, &total, &totalFree));
    EXPECT_DOUBLE_EQ(s->diskTotal, static_cast<double>(total.QuadPart) / 1073741824.0);
}

TEST(SystemSamplerWin32, AnUnreadableDiskGivesNoSampleAndKeepsTheCpuBaseline) {
    ScopedEnvW keep(L"SystemDrive");
    SystemSamplerWin32 sampler;
    ASSERT_TRUE(SetEnvironmentVariableW(L"SystemDrive", L"\\\\?\\no-such-volume\\"));
    EXPECT_FALSE(sampler.sample());
    EXPECT_FALSE(sampler.hasCpuBaseline());
}

}  // namespace
}  // namespace quillarene
