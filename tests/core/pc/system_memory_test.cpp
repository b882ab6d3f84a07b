// This process's memory as the hub's telemetry reports it ("rss", in MiB).
#include "core/pc/system_memory_posix.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "core/controller/controller.h"

namespace quillarene {
namespace {

TEST(SystemMemoryPosix, ThisProcesssResidentSetGrowsWithTheMemoryItTouches) {
    const auto before = processResidentMiBPosix();
    ASSERT_TRUE(before.has_value());
    EXPECT_GT(*before, 0u);
    EXPECT_LT(*before, 1ull << 20);
    std::vector<char> block(96u << 20);
    volatile char* pages = block.data();  // written page by page, never left out
    for (std::size_t at = 0; at < block.size(); at += 4096) pages[at] = 0x5a;
    const auto after = processResidentMiBPosix();
    ASSERT_TRUE(after.has_value());
    EXPECT_GE(*after, *before + 64) << "before " << *before << " MiB";
    // The controller reports the same figure.
    const qint64 reported = AgentController::currentRssMb();
    EXPECT_GE(reported, qint64(*after) - 8);
    EXPECT_LE(reported, qint64(*after) + 8);
    EXPECT_EQ(pages[block.size() / 2], 0x5a);
}

}  // namespace
}  // namespace quillarene
