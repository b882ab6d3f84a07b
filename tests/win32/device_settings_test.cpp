#include "core/platform/device_settings_win32.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

using quillarene::DeviceValuesWin32;
using quillarene::MouseCallsWin32;

// One SystemParametersInfoW call as it would reach Windows: what the pointer carried is kept
// as values (the speed travels in its place, the mouse triple behind it).
struct SpiCall {
    unsigned action;
    unsigned param;
    std::vector<int> values;
    unsigned flags;
    bool operator==(const SpiCall&) const = default;
};

void PrintTo(const SpiCall& c, std::ostream* os) {
    *os << "{" << c.action << ", " << c.param << ", [";
    for (int v : c.values) *os << v << " ";
    *os << "], " << c.flags << "}";
}

// Answers the getters from its own state and records every call.
class RecordingMouse final : public MouseCallsWin32 {
public:
    bool systemParametersInfo(unsigned action, unsigned param, void* pv, unsigned flags) override {
        SpiCall call{action, param, {}, flags};
        if (action == SPI_GETMOUSESPEED) {
            if (!getsWork) return record(call, false);
            *static_cast<int*>(pv) = speed;
        } else if (action == SPI_GETMOUSE) {
            if (!getsWork) return record(call, false);
            auto* t = static_cast<int*>(pv);
            for (int i = 0; i < 3; ++i) t[i] = triple[i];
        } else if (action == SPI_SETMOUSESPEED) {
            call.values = {static_cast<int>(reinterpret_cast<std::intptr_t>(pv))};
        } else if (action == SPI_SETMOUSE) {
            const auto* t = static_cast<const int*>(pv);
            call.values = {t[0], t[1], t[2]};
        } else if (pv != nullptr) {
            call.values = {-1};  // a pointer where none belongs
        }
        return record(call, !refusedSets.contains(action));
    }
    int systemMetric(int index) override {
        metrics.push_back(index);
        return swapped ? 1 : 0;
    }
    unsigned doubleClickTime() override { return doubleClick; }

    bool record(const SpiCall& call, bool ok) {
        calls.push_back(call);
        return ok;
    }

    std::vector<SpiCall> calls;
    std::vector<int> metrics;
    bool getsWork = true;
    std::set<unsigned> refusedSets;  // setters Windows refuses
    int speed = 14;
    int triple[3] = {6, 10, 1};
    bool swapped = true;
    unsigned doubleClick = 640;
};

// Sets an environment variable for one test and removes it after.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
        SetEnvironmentVariableW(name, value);
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_, nullptr); }

private:
    const wchar_t* name_;
};

DeviceValuesWin32 mouseOnly() { return DeviceValuesWin32{}; }

TEST(DeviceSettingsWin32, ReadsTheMouseFromWindows) {
    ScopedVariable noAudio(L"DS_SKIP_COM", L"1");
    const DeviceValuesWin32 v = quillarene::readDeviceValuesWin32();
    EXPECT_FALSE(v.speakerVolume);
    EXPECT_FALSE(v.micMuted);
    int speed = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETMOUSESPEED, 0, &speed, 0));
    EXPECT_EQ(v.mouseSpeed, speed);
    EXPECT_GE(*v.mouseSpeed, 1);
    EXPECT_LE(*v.mouseSpeed, 20);
    int triple[3] = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETMOUSE, 0, triple, 0));
    EXPECT_EQ(v.mouseAcceleration, triple[2] != 0);
    EXPECT_EQ(v.swapButtons, GetSystemMetrics(SM_SWAPBUTTON) != 0);
    EXPECT_EQ(v.doubleClickMs, static_cast<int>(GetDoubleClickTime()));
}

TEST(DeviceSettingsWin32, ReadsTheRecordedMouseWithFlagsZero) {
    RecordingMouse mouse;
    ScopedVariable noAudio(L"DS_SKIP_COM", L"1");
    const DeviceValuesWin32 v = quillarene::readDeviceValuesWin32(mouse);
    EXPECT_EQ(v.mouseSpeed, 14);
    EXPECT_EQ(v.mouseAcceleration, true);
    EXPECT_EQ(v.swapButtons, true);
    EXPECT_EQ(v.doubleClickMs, 640);
    EXPECT_EQ(mouse.calls,
              (std::vector<SpiCall>{{SPI_GETMOUSESPEED, 0, {}, 0}, {SPI_GETMOUSE, 0, {}, 0}}));
    EXPECT_EQ(mouse.metrics, (std::vector<int>{SM_SWAPBUTTON}));

    // Getters that fail leave their values out; the other two are always there.
    RecordingMouse refusing;
    refusing.getsWork = false;
    const DeviceValuesWin32 r = quillarene::readDeviceValuesWin32(refusing);
    EXPECT_FALSE(r.mouseSpeed);
    EXPECT_FALSE(r.mouseAcceleration);
    EXPECT_TRUE(r.swapButtons);
    EXPECT_TRUE(r.doubleClickMs);
}

TEST(DeviceSettingsWin32, SkipVariablesCountByPresenceAndOnlyForReading) {
    EXPECT_FALSE(quillarene::environmentVariableExistsWin32(L"DS_SKIP_SPI"));
    ScopedVariable empty(L"DS_SKIP_SPI", L"");
    ScopedVariable noAudio(L"DS_SKIP_COM", L"0");
    EXPECT_TRUE(quillarene::environmentVariableExistsWin32(L"DS_SKIP_SPI"));
    RecordingMouse mouse;
    const DeviceValuesWin32 v = quillarene::readDeviceValuesWin32(mouse);
    EXPECT_FALSE(v.mouseSpeed || v.mouseAcceleration || v.swapButtons || v.doubleClickMs);
    EXPECT_FALSE(v.speakerVolume || v.speakerMuted || v.micVolume || v.micMuted);
    EXPECT_TRUE(mouse.calls.empty());

    DeviceValuesWin32 speed;
    speed.mouseSpeed = 7;
    quillarene::applyDeviceValuesWin32(speed, true, mouse);
    EXPECT_EQ(mouse.calls, (std::vector<SpiCall>{{SPI_SETMOUSESPEED, 0, {7}, 0}}));
}

// The calls each snapshot makes, as a customer's change (held to the screen's limits) and as
// the session's start put back (exactly as read).
TEST(DeviceSettingsWin32, RecordedCallsPerSnapshot) {
    struct Row {
        const char* name;
        DeviceValuesWin32 values;
        bool clamp;
        std::vector<SpiCall> calls;
    };
    auto with = [](auto field, auto value) {
        DeviceValuesWin32 v;
        v.*field = value;
        return v;
    };
    const std::vector<Row> rows = {
        {"speed 25",
         with(&DeviceValuesWin32::mouseSpeed, 25),
         true,
         {{SPI_SETMOUSESPEED, 0, {20}, 0}}},
        {"speed 0",
         with(&DeviceValuesWin32::mouseSpeed, 0),
         true,
         {{SPI_SETMOUSESPEED, 0, {1}, 0}}},
        {"double-click 100",
         with(&DeviceValuesWin32::doubleClickMs, 100),
         true,
         {{SPI_SETDOUBLECLICKTIME, 200, {}, 0}}},
        {"double-click 1500",
         with(&DeviceValuesWin32::doubleClickMs, 1500),
         true,
         {{SPI_SETDOUBLECLICKTIME, 900, {}, 0}}},
        {"restored double-click 1200",
         with(&DeviceValuesWin32::doubleClickMs, 1200),
         false,
         {{SPI_SETDOUBLECLICKTIME, 1200, {}, 0}}},
        {"acceleration off",
         with(&DeviceValuesWin32::mouseAcceleration, false),
         true,
         {{SPI_GETMOUSE, 0, {}, 0}, {SPI_SETMOUSE, 0, {0, 0, 0}, 0}}},
        {"acceleration on",
         with(&DeviceValuesWin32::mouseAcceleration, true),
         true,
         {{SPI_GETMOUSE, 0, {}, 0}, {SPI_SETMOUSE, 0, {6, 10, 1}, 0}}},
        {"buttons swapped",
         with(&DeviceValuesWin32::swapButtons, true),
         true,
         {{SPI_SETMOUSEBUTTONSWAP, 1, {}, 0}}},
        {"buttons normal",
         with(&DeviceValuesWin32::swapButtons, false),
         true,
         {{SPI_SETMOUSEBUTTONSWAP, 0, {}, 0}}},
        {"all four, in order",
         DeviceValuesWin32{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 12, true, false,
                           450},
         true,
         {{SPI_SETMOUSESPEED, 0, {12}, 0},
          {SPI_GETMOUSE, 0, {}, 0},
          {SPI_SETMOUSE, 0, {6, 10, 1}, 0},
          {SPI_SETMOUSEBUTTONSWAP, 0, {}, 0},
          {SPI_SETDOUBLECLICKTIME, 450, {}, 0}}},
        {"nothing present", mouseOnly(), true, {}},
    };
    ScopedVariable noAudio(L"DS_SKIP_COM", L"1");  // applying ignores it: no audio field is set
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingMouse mouse;
        EXPECT_TRUE(quillarene::applyDeviceValuesWin32(row.values, row.clamp, mouse));
        EXPECT_EQ(mouse.calls, row.calls);
    }

    // A triple that cannot be read is not written, and the change is reported as not made.
    RecordingMouse refusing;
    refusing.getsWork = false;
    EXPECT_FALSE(quillarene::applyDeviceValuesWin32(
        with(&DeviceValuesWin32::mouseAcceleration, true), true, refusing));
    EXPECT_EQ(refusing.calls, (std::vector<SpiCall>{{SPI_GETMOUSE, 0, {}, 0}}));
}

// A setter Windows refuses makes the whole apply report failure; the values after it are set
// all the same.
TEST(DeviceSettingsWin32, ASetterWindowsRefusesIsReportedAndTheRestStillSet) {
    ScopedVariable noAudio(L"DS_SKIP_COM", L"1");
    const DeviceValuesWin32 all{std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                12,           true,         false,        450};
    for (const unsigned refused :
         {unsigned(SPI_SETMOUSESPEED), unsigned(SPI_SETMOUSE), unsigned(SPI_SETMOUSEBUTTONSWAP),
          unsigned(SPI_SETDOUBLECLICKTIME)}) {
        SCOPED_TRACE(refused);
        RecordingMouse mouse;
        mouse.refusedSets = {refused};
        EXPECT_FALSE(quillarene::applyDeviceValuesWin32(all, true, mouse));
        EXPECT_EQ(mouse.calls.size(), 5u);
    }
}

// Wine without a sound server has no default endpoint: the audio values are absent and setting
// them does nothing. With one (PulseAudio's null sink), the speaker reads in range and takes a
// new volume.
TEST(DeviceSettingsWin32, AudioEndpointsWhereThereAreAny) {
    const auto speaker = quillarene::EndpointVolumeWin32::open(0);
    RecordingMouse mouse;
    const DeviceValuesWin32 v = quillarene::readDeviceValuesWin32(mouse);
    if (!speaker) {
        EXPECT_FALSE(v.speakerVolume);
        EXPECT_FALSE(v.speakerMuted);
        DeviceValuesWin32 louder;
        louder.speakerVolume = 0.9;
        louder.micMuted = true;
        // Skipped without a device, and reported as not done.
        EXPECT_FALSE(quillarene::applyDeviceValuesWin32(louder, true, mouse));
        EXPECT_EQ(mouse.calls.size(), 2u);  // the read's own two
        RecordProperty("audio", "no default endpoint: the absent-device path");
        return;
    }
    ASSERT_TRUE(v.speakerVolume);
    EXPECT_GE(*v.speakerVolume, 0.0);
    EXPECT_LE(*v.speakerVolume, 1.0);
    const double before = *speaker->volume();
    speaker->setVolume(1.7);  // held to 1.0
    EXPECT_DOUBLE_EQ(*speaker->volume(), 1.0);
    speaker->setVolume(before);
}

}  // namespace
