#include "core/pc/system_memory_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(SystemMemoryWin32, TotalPhysicalMemoryIsPlausible) {
    const auto mib = quillarene::totalPhysicalMemoryMiBWin32();
    ASSERT_TRUE(mib.has_value());
    EXPECT_GT(*mib, 0u);
    // Below 1 PiB: a unit mix-up (bytes or KiB instead of MiB) would land far above.
    EXPECT_LT(*mib, 1ull << 30);
}

TEST(SystemMemoryWin32, MatchesGlobalMemoryStatus) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_EQ(quillarene::totalPhysicalMemoryMiBWin32(), status.ullTotalPhys / (1024 * 1024));
}

TEST(SystemMemoryWin32, AtLeastOneLogicalProcessor) {
    const unsigned count = quillarene::logicalProcessorCountWin32();
    EXPECT_GE(count, 1u);
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    // All processor groups together hold at least the caller's own group.
    EXPECT_GE(count, info.dwNumberOfProcessors);
}

}  // namespace
