#include "core/pc/system_memory_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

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

TEST(SystemMemoryWin32, ThisProcesssWorkingSetGrowsWithTheMemoryItTouches) {
    const auto before = quillarene::processWorkingSetMiBWin32();
    ASSERT_TRUE(before.has_value());
    EXPECT_GT(*before, 0u);  // the test program itself
    EXPECT_LT(*before, 1ull << 20);
    // 96 MiB written is held in RAM while it lives.
    std::vector<char> block(96u << 20);
    volatile char* pages = block.data();  // written page by page, never left out
    for (std::size_t at = 0; at < block.size(); at += 4096) pages[at] = 0x5a;
    const auto after = quillarene::processWorkingSetMiBWin32();
    ASSERT_TRUE(after.has_value());
    EXPECT_GE(*after, *before + 64) << "before " << *before << " MiB";
    EXPECT_EQ(pages[block.size() / 2], 0x5a);
}

}  // namespace
