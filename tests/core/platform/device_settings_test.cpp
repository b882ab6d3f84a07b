/*
 * Checks that partly filled device snapshots merge field by field, and that the in-memory settings
 * apply and restore them. A DeviceSnapshot holds optional fields, where an empty one means "leave
 * this alone"; apply() changes only the filled fields. Results arrive through callbacks, so the
 * tests wait for each one before reading the settings again.
 */
#include "core/platform/device_settings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/wait.h"

namespace quillarene {
namespace {

std::optional<DeviceSnapshot> readOf(DeviceSettings& settings) {
    std::optional<DeviceSnapshot> out;
    // Kept apart from the result, because nullopt is itself a possible answer and must end the
    // wait.
    bool done = false;
    settings.read(qApp, [&](std::optional<DeviceSnapshot> s) {
        out = s;
        done = true;
    });
    EXPECT_TRUE(test::waitUntil([&] { return done; }));
    return out;
}

TEST(DeviceSnapshot, OverlayKeepsItsOwnFieldsAndTakesTheOthersElsewhere) {
    DeviceSnapshot mine;
    mine.speakerVolume = 0.2;
    // A field set to false counts as filled, so it must win over the true in the other snapshot.
    mine.swapButtons = false;
    const DeviceSnapshot other{0.9, true, 0.5, false, 12, true, true, 300};
    const DeviceSnapshot merged = mine.overlay(other);
    EXPECT_EQ(merged, (DeviceSnapshot{0.2, true, 0.5, false, 12, true, false, 300}));
    EXPECT_TRUE(DeviceSnapshot{}.isEmpty());
    EXPECT_FALSE(mine.isEmpty());
    EXPECT_EQ(DeviceSnapshot{}.overlay(DeviceSnapshot{}), DeviceSnapshot{});
}

// Developer mode (and Linux): nothing on the PC changes, the settings live in memory.
TEST(MemoryDeviceSettings, ApplyingOneFieldChangesThatFieldAlone) {
    const std::unique_ptr<DeviceSettings> settings = makeDeviceSettings(true);
    EXPECT_EQ(readOf(*settings), (DeviceSnapshot{0.6, false, 0.8, false, 10, true, false, 500}));
    DeviceSnapshot mute;
    mute.speakerMuted = true;
    bool applied = false;
    // The flag rises only on success, so a refused change fails the wait.
    settings->apply(mute, qApp, [&](bool ok) { applied = ok; });
    EXPECT_TRUE(test::waitUntil([&] { return applied; }));
    EXPECT_EQ(readOf(*settings), (DeviceSnapshot{0.6, true, 0.8, false, 10, true, false, 500}));

    // What was read comes back as it was, with no limits of the settings screen applied.
    const DeviceSnapshot odd{0.6, false, 0.8, false, 10, true, false, 1500};
    bool restored = false;
    settings->restore(odd, qApp, [&](bool ok) { restored = ok; });
    EXPECT_TRUE(test::waitUntil([&] { return restored; }));
    EXPECT_EQ(readOf(*settings), odd);
}

}  // namespace
}  // namespace quillarene
